#!/usr/bin/env bash
# Installs what is missing, builds the default production Kelp4 (not the tests), and
# plays it: build/bin/kelp4 with its setup dialog when there is a display, otherwise
# its frames rendered to PNG files at 30 frames per second and 640 x 480
# (and, with ffmpeg, a video of them with the music). Either way with 4 samples per
# pixel, as the packed player draws.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
build=${KORV_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kelp4 korv
document="$build/content/kelp4.dmo"
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ -x "$build/bin/kelp4" ]; then
    echo "Playing $build/bin/kelp4 (Escape ends it)"
    "$build/bin/kelp4"
  else
    echo "Playing $document with korv (the packed player needs every module built)"
    "$build/bin/korv" play "$document" --music "$root/content/kelp4/kelp4.mp3" --msaa 4
  fi
else
  frames="$build/kelp4_frames"
  echo "No display: rendering Kelp4 to $frames at 30 frames per second, 640 x 480"
  rm -rf "$frames"
  video=()
  if command -v ffmpeg >/dev/null; then
    video=(--video "$build/kelp4.mp4" --music "$root/content/kelp4/kelp4.mp3")
  fi
  SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp} \
    "$build/bin/korv" render "$document" --out "$frames" --fps 30 --size 640x480 --msaa 4 "${video[@]}"
  echo "Frames are in $frames (frame_NNNNNN.png, 30 per second; the music is content/kelp4/kelp4.mp3)"
  if [ ${#video[@]} -gt 0 ]; then
    echo "The same frames with the music: $build/kelp4.mp4"
  fi
fi
