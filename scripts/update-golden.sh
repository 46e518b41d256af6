#!/usr/bin/env bash
# Draws Kelp4's golden frames again into tests/e2e/golden/kelp4, for when the production
# changed on purpose: builds korv, the modules and the golden-frame test, and runs the
# test in its update mode (it replaces the committed frames with the frames it draws, then
# compares as usual). Look at the new frames before committing them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORV_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target e2e_kelp4_golden_test
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$build/xdg" && export XDG_RUNTIME_DIR="$build/xdg"
KORV_UPDATE_GOLDEN=1 "$build/tests/e2e_kelp4_golden_test" --gtest_filter='Kelp4GoldenFrames.*'
git -C "$root" status --short -- tests/e2e/golden/kelp4
