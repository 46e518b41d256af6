#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
build=${KORV_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$build/xdg" && export XDG_RUNTIME_DIR="$build/xdg"
cd "$build" && ctest --output-on-failure -j "$(nproc)"
