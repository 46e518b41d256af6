#!/usr/bin/env bash
# Installs what is missing, builds, and shows what the project has so far.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
build=${KORV_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
echo
echo "Built in $build:"
ls -1 "$build/bin" "$build/bench" 2>/dev/null | sed 's/^/  /'
echo
# The sample scene until the default production can be played: in a window when there
# is a display, otherwise its frames are rendered to files.
scene="$root/content/sample_scene.wzr"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Playing $scene (Escape ends it)"
  "$build/bin/korv" view "$scene"
else
  frames="$build/sample_frames"
  echo "No display: rendering $scene to $frames"
  "$build/bin/korv" view "$scene" --render "$frames" --fps 10
  echo "Frames are in $frames (frame_NNNNNN.png)"
fi
