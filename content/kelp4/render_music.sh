#!/bin/sh
# Renders Kelp4's soundtrack: the score of make_music.py played by fluidsynth with
# Debian's General MIDI sound font (fluid-soundfont-gm), mastered with sox (a gentle
# compressor, a touch of low-end warmth, 5 dB into a fast soft limiter so the mix sits
# near -13 dBFS RMS like other productions without flat-topping, normalised to -1 dBFS,
# 80 seconds with a fade)
# and encoded by lame. The MP3 is committed: building the demo never needs this.
#   sh render_music.sh            (in content/kelp4; writes kelp4.mp3)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_music.py" "$work/kelp4.mid"
fluidsynth -ni -g 0.32 -r 44100 -F "$work/raw.wav" "$font" "$work/kelp4.mid" > /dev/null
sox "$work/raw.wav" "$work/master.wav" \
  trim 0 80 \
  compand 0.02,0.25 -60,-60,-30,-18,-12,-9,0,-6 -3 -90 0.05 \
  bass +2 100 \
  gain -n -1 gain +5 \
  compand 0.001,0.06 6:-10,-10,-3,-3,0,-1.5 0 -90 0.004 \
  fade t 0 80 4 \
  gain -n -1
lame --quiet -b 160 -q 2 --tt "Kelp4" --ta "Korvalin" "$work/master.wav" "$here/kelp4.mp3"
