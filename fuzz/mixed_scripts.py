#!/usr/bin/env python3
"""Writes a fixed-seed corpus of mixed host call scripts for the fuzzers' seeds.

The idea of the DOS test's generator (tests/dos/run_dos.py), widened: every
one of the 52 operations appears, and beside values inside the driver's
contract some come from the edges of the word range, so that the seeds
reach the operations, their clipping and their refusals rather than the
parser alone. Each script is short (the differential fuzzer runs at most 32
calls of an input), opens the display and sets a clip window first.

    fuzz/mixed_scripts.py OUTDIR [--count N] [--calls N] [--seed N]
"""

import argparse
import os
import random

EDGES = [0, 1, -1, 2, 7, 8, 15, 16, 255, 256, 319, 399, 400, 639, 640, 1279, 1280, 4095,
         16383, 32767, -32768, -32767, -640, -400, 0x7FFE, -2]


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def r(self, lo, hi):
        return self.rng.randint(lo, hi)

    def edge(self):
        return self.rng.choice(EDGES)

    # Mostly on or near the screen, now and then an edge of the word range.
    def x(self):
        return self.edge() if self.r(0, 9) == 0 else self.r(-100, 740)

    def y(self):
        return self.edge() if self.r(0, 9) == 0 else self.r(-100, 500)

    def d(self):
        return self.edge() if self.r(0, 11) == 0 else self.r(-200, 200)

    def small(self, hi):
        return self.edge() if self.r(0, 11) == 0 else self.r(0, hi)

    def rect(self):
        return f"{self.x()} {self.y()} {self.x()} {self.y()}"

    def text(self):
        return self.rng.choice(['"A_A"', '"Hello, world"', '"\\xC1\\xFF bar"', '""', '"0123456789 !?"',
                                '"' + "W" * self.r(20, 120) + '"', "bytes(41 42 43)"])

    def counted(self):
        return self.rng.choice(['"AA A"', '"Ab9"', '""', "bytes(00 FF)", "bytes(05 41 42)",
                                '"' + "x" * self.r(10, 80) + '"'])

    def hex_bytes(self, n):
        return "bytes(" + " ".join(f"{self.r(0, 255):02X}" for _ in range(n)) + ")"

    def window(self):
        if self.r(0, 3) == 0:
            z = self.r(2, 4)
            return [f"SetZoom {z}", "SetOrigin 0 0", f"SetClipWindow 0 0 {640 * z - 1} {400 * z - 1}"]
        x1, y1 = self.r(0, 300), self.r(0, 200)
        return ["SetZoom 1", f"SetOrigin {x1} {y1}",
                f"SetClipWindow 0 0 {self.r(150, 639 - x1)} {self.r(100, 399 - y1)}"]

    def call(self):
        x, y, d, r, s = self.x, self.y, self.d, self.r, self.small
        choices = [
            lambda: [f"Close", f"Open {r(0, 8)}"] + self.window(),
            lambda: [f"AllocateBuffers {r(0, 8)}"],
            lambda: ["ReleaseBuffers"],
            lambda: ["GetScratchBuffer"],
            lambda: ["ShowBanner"],
            lambda: ["GetScreenExtent"],
            lambda: ["GetColor"],
            lambda: [f"SetColor {r(0, 17) if r(0, 3) == 0 else r(1, 15)}"],
            lambda: ["GetZoom"],
            lambda: self.window(),
            lambda: [f"SetClipWindow {self.rect()}"],
            lambda: [f"SetOrigin {d()} {d()}"],
            lambda: [f"DrawCursor {r(0, 1)} {x()} {y()}"],
            lambda: [f"SetCursorShape {r(0, 2)} {s(40)}"],
            lambda: ["SaveState"],
            lambda: ["RestoreState"],
            lambda: [f"DrawArc {x()} {y()} {x()} {y()} {x()} {y()} {s(150)} {s(30)}"],
            lambda: [f"NullOperation {d()} {d()} {d()}"],
            lambda: [f"ThickLine {self.rect()}"],
            lambda: [f"ThickLineBy {d()} {d()}"],
            lambda: [f"Ellipse {x()} {y()} {s(150)} {s(150)} {r(0, 1)}"],
            lambda: [f"EllipseBy {d()} {d()} {s(100)} {s(100)} {r(0, 1)}"],
            lambda: [f"DashedLine {self.rect()}"],
            lambda: [f"DashedLineBy {d()} {d()}"],
            lambda: [f"DrawGrid {s(40)}"],
            lambda: [f"DrawGridOffset {s(40)} {d()} {d()}"],
            lambda: [f"DrawDotList {r(1, 4)} [" + ", ".join(f"{d()} {d()}" for _ in range(r(1, 4))) + "]"],
            lambda: [f"Line {self.rect()}"],
            lambda: [f"LineBy {d()} {d()}"],
            lambda: [f"MoveTo {x()} {y()}"],
            lambda: [f"MoveBy {d()} {d()}"],
            lambda: self.bitmap(),
            lambda: [f"TextAt {s(60)} {self.text()} {x()} {y()}"],
            lambda: [f"TextBy {s(60)} {self.text()} {d()} {d()}"],
            lambda: [f"ScaledTextAt {s(60)} {self.text()} {x()} {y()} {s(6)}"],
            lambda: [f"ScaledTextBy {s(60)} {self.text()} {d()} {d()} {s(6)}"],
            lambda: [f"GlyphStringAt {self.counted()} {x()} {y()}"],
            lambda: [f"GlyphStringBy {self.counted()} {d()} {d()}"],
            lambda: [f"StrokeStringAt {self.counted()} {x()} {y()} {s(6)}"],
            lambda: [f"StrokeStringBy {self.counted()} {d()} {d()} {s(6)}"],
            lambda: [f"WideLine {self.rect()} {s(30)} {r(0, 2)}"],
            lambda: [f"WideLineBy {d()} {d()} {s(20)} {r(0, 2)}"],
            lambda: [f"ClearRect {self.rect()}"],
            lambda: [f"FillRect {self.rect()}"],
            lambda: [f"InvertRect {self.rect()}"],
            lambda: ["SetHighlightMode"],
            lambda: ["SetNormalMode"],
            lambda: ["SetXorMode"],
            lambda: [f"SaveRect {self.rect()}"],
            lambda: ["RestoreRect"],
            lambda: [f"ReadRows {s(420)} {s(30)}"],
        ]
        return self.rng.choice(choices)()

    def bitmap(self):
        h, w = self.r(1, 12), self.r(1, 3)
        return [f"DrawBitmap {self.hex_bytes(h * w)} {h} {w} {self.x()} {self.y()} {self.r(0, 3)} "
                f"{self.r(0, 3)} {self.r(0, 7)}"]

    def script(self, calls):
        lines = [f"Open {self.r(0, 8)}"] + self.window()
        while len(lines) < calls:
            lines += self.call()
        return "\n".join(lines[:calls]) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("outdir")
    p.add_argument("--count", type=int, default=48)
    p.add_argument("--calls", type=int, default=30)
    p.add_argument("--seed", type=int, default=640)
    a = p.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    for i in range(a.count):
        with open(os.path.join(a.outdir, f"mixed-{i:03d}.calls"), "w") as f:
            f.write(Generator(a.seed * 1000 + i).script(a.calls))


if __name__ == "__main__":
    main()
