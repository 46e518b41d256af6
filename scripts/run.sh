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
echo "No production can be played yet. Benchmarks of what exists:"
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2
done
