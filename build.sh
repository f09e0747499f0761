#!/usr/bin/env bash
# Set-up and build in one step on a fresh Debian machine. Each command
# installs only the packages it needs that are missing (apt-get, without
# recommended packages) and builds only what it needs:
#   ./build.sh demo    the program; renders examples/demo.calls to build/demo.png
#   ./build.sh test    the program, the library, the real-mode image and the
#                      tests in build/; runs them
#   ./build.sh bench   the benchmarks and their peer libraries in build-bench/;
#                      prints the side-by-side table
#   ./build.sh web     the playground (WebAssembly) in build-web/; serves it on
#                      localhost (PORT, default 8640)
#   ./build.sh deps [demo|test|bench|web ...]   only installs (default: the
#                      first three)
# EXTRA_PACKAGES adds packages to what is installed (CI adds clang with it).
set -euo pipefail
cd "$(dirname "$0")"

# The program needs a C++20 compiler, CMake with Ninja and libpng.
demo_packages=(cmake ninja-build g++ libpng-dev)
# The tests add GoogleTest, pkg-config (which finds the emulator and serves
# the pkg-config consumer test), the Unicorn CPU emulator that runs the
# real-mode image, binutils' objdump for its instruction check, and DOSBox
# (driven by python3) for the DOS conformance test.
test_packages=("${demo_packages[@]}" pkg-config libgtest-dev libunicorn-dev binutils dosbox python3)
# The benchmarks add Google Benchmark and the peers: SDL2_gfx, pixman,
# Allegro 4 and libgd.
bench_packages=("${demo_packages[@]}" pkg-config libbenchmark-dev libsdl2-gfx-dev libpixman-1-dev
                liballegro4-dev libgd-dev)
# The playground needs only emscripten, CMake with Ninja and Python's web server.
web_packages=(cmake ninja-build emscripten python3)

install_missing() {
  local missing=() p
  for p in "$@" ${EXTRA_PACKAGES:-}; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "build.sh: installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs="$(nproc)"
command="${1:-test}"
case "$command" in
  demo)
    install_missing "${demo_packages[@]}"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCR640_TESTS=OFF -DNCR640_BENCH=OFF >/dev/null
    cmake --build build -j "$jobs" --target ncr640
    ./build/ncr640 run examples/demo.calls --png build/demo.png
    echo "wrote build/demo.png" ;;
  test)
    install_missing "${test_packages[@]}"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCR640_TESTS=ON -DNCR640_BENCH=OFF >/dev/null
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs" ;;
  bench)
    install_missing "${bench_packages[@]}"
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCR640_TESTS=OFF -DNCR640_BENCH=ON >/dev/null
    cmake --build build-bench -j "$jobs" --target ncr640_bench
    ./build-bench/bench/ncr640_bench --table ;;
  web)
    install_missing "${web_packages[@]}"
    [ -f build-web/CMakeCache.txt ] || emcmake cmake -S web -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-web -j "$jobs"
    echo "the playground: http://localhost:${PORT:-8640}/ (Ctrl-C stops the server)"
    exec python3 -m http.server "${PORT:-8640}" --bind 127.0.0.1 --directory build-web/site ;;
  deps)
    shift
    [ $# -gt 0 ] || set -- demo test bench
    wanted=()
    for w in "$@"; do
      case "$w" in
        demo) wanted+=("${demo_packages[@]}") ;;
        test) wanted+=("${test_packages[@]}") ;;
        bench) wanted+=("${bench_packages[@]}") ;;
        web) wanted+=("${web_packages[@]}") ;;
        *) echo "usage: ./build.sh deps [demo|test|bench|web ...]" >&2; exit 2 ;;
      esac
    done
    install_missing $(printf '%s\n' "${wanted[@]}" | sort -u) ;;
  *) echo "usage: ./build.sh demo|test|bench|web|deps" >&2; exit 2 ;;
esac
