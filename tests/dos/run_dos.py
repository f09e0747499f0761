#!/usr/bin/env python3
"""Runs the real-mode driver image under DOSBox, a DOS nobody here wrote.

The DOS host program (examples/doshost) loads build/ncr640.drv with DOS's
load-overlay function, links it and replays call files that `ncr640 run
--dos-calls` writes from parsed scripts: the examples, a script that calls
every one of the 52 operations, and a corpus of generated scripts. The
banks it dumps must equal those of the native build byte for byte, and its
result lines must equal the native ones with the segments DOS chose masked.
The host program's self-test of its convention check runs first, and a run
with a missing driver must fail with a message and a non-zero exit status.

All runs share one DOSBox start, which costs more than most scripts. Exit
status 77 (skipped) when dosbox is not installed.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from mixed_script import ScriptGenerator  # noqa: E402

SKIPPED = 77
SLOTS = 52


# ---- The call file (host/call_file_format.h) ------------------------------------

def read_call_file(path):
    """The operation name and slot of every call, in order."""
    data = open(path, "rb").read()
    if data[:8] != b"NCRCALLS":
        raise ValueError(f"{path}: not a call file")
    _version, _magic, count = struct.unpack_from("<HHI", data, 8)
    at, calls = 16, []
    for _ in range(count):
        _line, slot, _argbytes, _result, name_length = struct.unpack_from("<IBBBB", data, at)
        at += 8
        name = data[at:at + name_length].decode()
        at += name_length
        params = data[at]
        at += 1
        for _ in range(params):
            kind = data[at]
            at += 1
            if kind == 0:
                at += 2
            elif 1 <= kind <= 4:
                (length,) = struct.unpack_from("<H", data, at)
                at += 2 + length
        calls.append((name, slot))
    if at != len(data):
        raise ValueError(f"{path}: {len(data) - at} bytes after the last call")
    return calls


# DOS places the driver's blocks elsewhere than the emulated PC: segments
# are masked (a zero segment, no buffer, stays as it is).
def masked(lines):
    out = []
    for line in lines:
        line = re.sub(r"scratchSegment=0x[0-9A-F]{4}", "scratchSegment=SEG", line)
        line = re.sub(r"(DX:AX=|data=)0x(?!0000)[0-9A-F]{4}:", r"\1SEG:", line)
        out.append(line)
    return out


def dosbox_config(mount_dir):
    # core=normal and cputype=386: an instruction the 80386 does not have is
    # an invalid opcode, which the host program reports. Nothing to set up
    # for video: the default svga_s3 has B800 and BC00 in video memory and
    # A800 and AC00 in plain RAM, four distinct banks.
    return f"""[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
[dos]
xms=false
ems=false
umb=false
[autoexec]
@echo off
mount c "{mount_dir}"
c:
cd \\RUN
call RUN.BAT
exit
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True, help="the ncr640 program")
    ap.add_argument("--host", required=True, help="doshost.exe")
    ap.add_argument("--driver", required=True, help="ncr640.drv")
    ap.add_argument("--examples", required=True, help="directory of the example scripts")
    ap.add_argument("--every-slot", required=True, help="the script that calls every operation")
    ap.add_argument("--work", required=True, help="scratch directory, mounted as C: (emptied)")
    ap.add_argument("--corpus", type=int, default=40, help="number of generated scripts")
    ap.add_argument("--calls", type=int, default=100, help="calls per generated script")
    ap.add_argument("--timeout", type=float, default=300)
    args = ap.parse_args()

    dosbox = shutil.which("dosbox")
    if not dosbox:
        print("dosbox is not installed (apt-get install dosbox): DOS test skipped")
        return SKIPPED

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    run_dir = os.path.join(work, "RUN")
    os.makedirs(run_dir)
    shutil.copyfile(args.host, os.path.join(work, "DOSHOST.EXE"))
    shutil.copyfile(args.driver, os.path.join(work, "NCR640.DRV"))

    scripts = []  # (DOS name, description, script path)
    for i, name in enumerate(sorted(f for f in os.listdir(args.examples) if f.endswith(".calls"))):
        scripts.append((f"E{i:02d}", f"examples/{name}", os.path.join(args.examples, name)))
    scripts.append(("SLOTS", "every slot", args.every_slot))
    for seed in range(1, args.corpus + 1):
        path = os.path.join(work, f"corpus-{seed}.calls")
        with open(path, "w") as f:
            f.write(ScriptGenerator(seed).script(args.calls))
        scripts.append((f"G{seed:02d}", f"corpus seed {seed} ({path})", path))

    # The native build: banks, result lines and the call file of each script.
    expected = {}
    for dos_name, what, path in scripts:
        base = os.path.join(run_dir, dos_name)
        native = subprocess.run([args.tool, "run", path, "--banks", base + ".NAT",
                                 "--dos-calls", base + ".CLS"], capture_output=True, text=True)
        if native.returncode != 0:
            print(f"FAIL {what}: ncr640 run exited {native.returncode}: {native.stderr.strip()}")
            return 1
        expected[dos_name] = native.stdout.splitlines()

    slots = {slot for _, slot in read_call_file(os.path.join(run_dir, "SLOTS.CLS"))}
    if slots != set(range(SLOTS)):
        print(f"FAIL every slot: the script misses slots {sorted(set(range(SLOTS)) - slots)}")
        return 1

    # One batch file for all runs; a run that fails leaves a non-empty .ERR.
    batch = ["@echo off", "C:\\DOSHOST.EXE /T SELFTEST.TXT", "if errorlevel 1 echo failed>SELFTEST.ERR",
             "C:\\DOSHOST.EXE C:\\NOSUCH.DRV SLOTS.CLS NOSUCH.BNK NOSUCH.TXT",
             "if errorlevel 1 echo failed>NOSUCH.ERR"]
    for dos_name, _, _ in scripts:
        batch.append(f"C:\\DOSHOST.EXE C:\\NCR640.DRV {dos_name}.CLS {dos_name}.BNK {dos_name}.TXT")
        batch.append(f"if errorlevel 1 echo failed>{dos_name}.ERR")
    with open(os.path.join(run_dir, "RUN.BAT"), "w", newline="\r\n") as f:
        f.write("\n".join(batch) + "\n")
    config = os.path.join(work, "dosbox.conf")
    with open(config, "w") as f:
        f.write(dosbox_config(work))

    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    started = time.monotonic()
    try:
        # DOSBox hangs rather than fails when the program inside goes wrong.
        subprocess.run([dosbox, "-conf", config], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.STDOUT, timeout=args.timeout, check=False)
    except subprocess.TimeoutExpired:
        print(f"FAIL: DOSBox did not finish within {args.timeout:.0f} s")
        return 1
    seconds = time.monotonic() - started

    def text(name):
        path = os.path.join(run_dir, name)
        return open(path, encoding="latin-1").read() if os.path.exists(path) else None

    def failed(dos_name):
        return bool(text(dos_name + ".ERR"))

    problems = []
    selftest = (text("SELFTEST.TXT") or "").splitlines()
    if failed("SELFTEST") or len(selftest) != 11 or \
            not all(l.endswith(": kept") or ": caught: " in l for l in selftest):
        problems.append("the self-test of the convention check:\n  " + "\n  ".join(selftest or ["no output"]))
    nosuch = text("NOSUCH.TXT") or ""
    if not failed("NOSUCH") or "error: cannot open the driver image" not in nosuch:
        problems.append(f"a missing driver gave exit {'non-zero' if failed('NOSUCH') else 0} and {nosuch!r}")

    compared_banks = 0
    for dos_name, what, _ in scripts:
        got = text(dos_name + ".TXT")
        if got is None:
            problems.append(f"{what}: the host program wrote no results")
            continue
        lines = got.splitlines()
        errors = [l for l in lines if l.startswith("error:")]
        if failed(dos_name) or errors:
            problems.append(f"{what}: {errors[0] if errors else 'non-zero exit status'}")
            continue
        if masked(lines) != masked(expected[dos_name]):
            problems.append(f"{what}: result lines differ\n  DOS:    {lines}\n  native: {expected[dos_name]}")
        dos_banks = open(os.path.join(run_dir, dos_name + ".BNK"), "rb").read()
        native_banks = open(os.path.join(run_dir, dos_name + ".NAT"), "rb").read()
        if dos_banks != native_banks:
            first = next((i for i in range(min(len(dos_banks), len(native_banks)))
                          if dos_banks[i] != native_banks[i]), min(len(dos_banks), len(native_banks)))
            problems.append(f"{what}: banks differ, first at byte {first} (bank {first // 16384}, "
                            f"offset 0x{first % 16384:04X}); {len(dos_banks)} bytes from DOS")
            continue
        compared_banks += 1

    # The comparison says little about scripts that leave the screen nearly
    # empty; those that end with Close leave the BIOS's blank text screen.
    generated = [dos_name for dos_name, _, _ in scripts if dos_name.startswith("G")]
    closing = [n for n in generated if read_call_file(os.path.join(run_dir, n + ".CLS"))[-1][0] == "Close"]
    drawing = [n for n in generated if n not in closing]
    busy = sum(1 for n in drawing if sum(1 for b in open(os.path.join(run_dir, n + ".NAT"), "rb").read() if b) > 1000)
    if busy < len(drawing) * 3 // 4:
        problems.append(f"only {busy} of {len(drawing)} generated scripts draw enough to compare")
    if not closing:
        problems.append("no generated script ends with Close")

    print(f"DOSBox ran {len(scripts)} scripts and the self-test in {seconds:.1f} s; "
          f"banks identical for {compared_banks}; {busy} generated scripts drew over 1000 bytes, "
          f"{len(closing)} ended with Close")
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
