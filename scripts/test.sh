#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test headless.
#   scripts/test.sh              the normal build in build/
#   scripts/test.sh --sanitize   the whole suite built with AddressSanitizer and
#                                UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --sanitize -R REGEX   only the tests matching REGEX
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=1 ;;
    -R) ctest_args+=(-R "$2"); shift ;;
    *) echo "usage: $0 [--sanitize [-R REGEX]]" >&2; exit 2 ;;
  esac
  shift
done
"$root/scripts/install-packages.sh"
if [ "$sanitize" = 1 ]; then
  build=${KORV_BUILD_DIR:-$root/build-asan}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORV_SANITIZE=ON -DKORV_BUILD_BENCH=OFF
  # Third-party code we cannot fix: see the file for the reason of each entry.
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
  build=${KORV_BUILD_DIR:-$root/build}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$build/xdg" && export XDG_RUNTIME_DIR="$build/xdg"
cd "$build" && ctest --output-on-failure -j "$(nproc)" "${ctest_args[@]}"
