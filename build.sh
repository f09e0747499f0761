#!/usr/bin/env bash
# Set-up and build in one step on a fresh Debian machine.
#   ./build.sh demo   install what is missing, build, render examples/demo.calls to build/demo.png
#   ./build.sh test   install what is missing, build, run the tests
#   ./build.sh deps   only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

# The emulator (libunicorn-dev) runs the real-mode image in the tests, and
# DOSBox (with python3 driving it) runs it under DOS; the benchmarks want
# Google Benchmark and, for their peers, SDL2_gfx, pixman, Allegro 4 and libgd.
packages=(cmake ninja-build g++ binutils pkg-config libgtest-dev libpng-dev
          libunicorn-dev dosbox python3 libbenchmark-dev libsdl2-gfx-dev libpixman-1-dev
          liballegro4-dev libgd-dev ${EXTRA_PACKAGES:-})
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

[ "${1:-}" = deps ] && exit 0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

case "${1:-test}" in
  demo) ./build/ncr640 run examples/demo.calls --png build/demo.png
        echo "wrote build/demo.png" ;;
  test) ctest --test-dir build --output-on-failure -j "$(nproc)" ;;
  *) echo "usage: ./build.sh demo|test|deps" >&2; exit 2 ;;
esac
