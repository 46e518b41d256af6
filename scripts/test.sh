#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test headless.
#   scripts/test.sh                     the normal build in build/, every test
#   scripts/test.sh --sanitize          the whole suite built with AddressSanitizer and
#                                       UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --sanitize-readers  under the sanitizers too, only what reads outside
#                                       bytes: the readers' tests and the fuzz regressions
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-all}
case "$mode" in
  all|--sanitize|--sanitize-readers) ;;
  *) echo "usage: $0 [--sanitize | --sanitize-readers]" >&2; exit 2 ;;
esac
"$root/scripts/install-packages.sh"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

if [ "$mode" = all ]; then
  build=${KORV_BUILD_DIR:-$root/build}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build"
  mkdir -p "$build/xdg" && export XDG_RUNTIME_DIR="$build/xdg"
  cd "$build" && exec ctest --output-on-failure -j "$(nproc)"
fi

build=${KORV_ASAN_BUILD_DIR:-$root/build-asan}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORV_SANITIZE=ON -DKORV_BUILD_BENCH=OFF
mkdir -p "$build/xdg" && export XDG_RUNTIME_DIR="$build/xdg"
# Leaks that system libraries keep for the whole process are suppressed, each with its
# reason in the file; every report stops the test that caused it.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ "$mode" = --sanitize ]; then
  cmake --build "$build"
  cd "$build" && exec ctest --output-on-failure -j "$(nproc)"
fi

# The readers of outside bytes and every kept fuzz finding: the tests labelled reader
# (tests/CMakeLists.txt says what the labels mean).
cmake --build "$build" --target korv_tests_reader
cd "$build"
if ! ctest --output-on-failure -j "$(nproc)" -L reader; then
  echo "failed under the sanitizers: see the tests above" >&2
  exit 1
fi
echo "all reader tests and fuzz regressions passed under the sanitizers"
