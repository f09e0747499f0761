#!/usr/bin/env bash
# Set-up and build in one step on a fresh Debian machine.
#   ./build.sh demo   install what is missing, build, render examples/demo.calls to build/demo.png
#   ./build.sh test   install what is missing, build, run the tests
#   ./build.sh web    install emscripten, build the playground into build-web/,
#                     serve it on localhost (PORT, default 8640)
#   ./build.sh deps   only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

# The emulator (libunicorn-dev) runs the real-mode image in the tests, and
# DOSBox (with python3 driving it) runs it under DOS; the benchmarks want
# Google Benchmark and, for their peers, SDL2_gfx and pixman.
packages=(cmake ninja-build g++ binutils pkg-config libgtest-dev libpng-dev
          libunicorn-dev dosbox python3 libbenchmark-dev libsdl2-gfx-dev libpixman-1-dev
          ${EXTRA_PACKAGES:-})
# The playground needs only emscripten, CMake and Python's web server.
[ "${1:-}" = web ] && packages=(cmake ninja-build emscripten python3 ${EXTRA_PACKAGES:-})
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

if [ "${1:-}" = web ]; then
  [ -f build-web/CMakeCache.txt ] || emcmake cmake -S web -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-web -j "$(nproc)"
  echo "the playground: http://localhost:${PORT:-8640}/ (Ctrl-C stops the server)"
  exec python3 -m http.server "${PORT:-8640}" --bind 127.0.0.1 --directory build-web/site
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

case "${1:-test}" in
  demo) ./build/ncr640 run examples/demo.calls --png build/demo.png
        echo "wrote build/demo.png" ;;
  test) ctest --test-dir build --output-on-failure -j "$(nproc)" ;;
  *) echo "usage: ./build.sh demo|test|web|deps" >&2; exit 2 ;;
esac
