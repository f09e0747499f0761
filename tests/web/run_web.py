#!/usr/bin/env python3
"""Builds the playground and runs its browser tests (CTest label web).

  run_web.py build --source DIR --out DIR
      configures web/ with emcmake into DIR and builds it: the site is DIR/site
  run_web.py test CASE --source DIR --out DIR --tool NCR640
      runs one case of playground.test.mjs in headless Chromium against it

Exits with status 77 (skipped), saying what to install, where emscripten,
node, Chromium or playwright-core (npm ci in web/) is missing; with
NCR640_WEB_REQUIRED=1 (CI, which installs them) that is a failure.
"""

import argparse
import os
import shutil
import subprocess
import sys

SKIPPED = 77


def skip(message):
    if os.environ.get("NCR640_WEB_REQUIRED") == "1":
        print(f"{message}, and NCR640_WEB_REQUIRED=1: web test failed")
        return 1
    print(f"{message}: web test skipped")
    return SKIPPED


def chromium():
    """Chromium from NCR640_CHROMIUM, else the first on PATH."""
    chosen = os.environ.get("NCR640_CHROMIUM")
    if chosen:
        return shutil.which(chosen)
    for name in ("chromium", "chromium-browser", "google-chrome"):
        if shutil.which(name):
            return shutil.which(name)
    return None


def build(args):
    for tool in ("emcmake", "em++"):
        if not shutil.which(tool):
            return skip(f"{tool} is not installed (apt-get install emscripten)")
    configure = ["emcmake", "cmake", "-S", os.path.join(args.source, "web"), "-B", args.out,
                 "-DCMAKE_BUILD_TYPE=Release"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    if not os.path.exists(os.path.join(args.out, "CMakeCache.txt")):
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", args.out], check=True)
    return 0


def test(args):
    # Without the compiler the site would be what an older build left.
    if not shutil.which("emcmake"):
        return skip("emcmake is not installed (apt-get install emscripten)")
    if not shutil.which("node"):
        return skip("node is not installed (apt-get install nodejs npm)")
    browser = chromium()
    if not browser:
        return skip("chromium is not installed (apt-get install chromium, or set NCR640_CHROMIUM)")
    if not os.path.isdir(os.path.join(args.source, "web", "node_modules", "playwright-core")):
        return skip("playwright-core is not installed (run npm ci in web/)")
    site = os.path.join(args.out, "site")
    if not os.path.exists(os.path.join(site, "ncr640.wasm")):
        return skip(f"the playground is not built in {site} (emscripten missing?)")
    work = os.path.join(args.out, "test-" + args.case)
    shutil.rmtree(work, ignore_errors=True)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "playground.test.mjs")
    return subprocess.run(["node", script, args.case, "--site", site, "--tool", os.path.abspath(args.tool),
                           "--source", args.source, "--work", work, "--chromium", browser]).returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("what", choices=["build", "test"])
    ap.add_argument("case", nargs="?")
    ap.add_argument("--source", required=True, help="the source tree")
    ap.add_argument("--out", required=True, help="the playground's build folder")
    ap.add_argument("--tool", help="the ncr640 program")
    args = ap.parse_args()
    args.source = os.path.abspath(args.source)
    args.out = os.path.abspath(args.out)
    if args.what == "build":
        return build(args)
    if not args.case or not args.tool:
        ap.error("test needs a CASE and --tool")
    return test(args)


if __name__ == "__main__":
    sys.exit(main())
