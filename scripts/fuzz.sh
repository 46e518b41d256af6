#!/usr/bin/env bash
# Builds and runs one libFuzzer target, or each in turn:
#   scripts/fuzz.sh TARGET SECONDS      (the targets of fuzz/fuzz_targets.h)
#   scripts/fuzz.sh all SECONDS
# The clang build lives in build-fuzz/ (KORV_FUZZ_BUILD_DIR). Each target keeps its
# growing corpus in build-fuzz/corpus/TARGET and what it finds in
# build-fuzz/findings/TARGET; seeds are gathered at run time from the test fixtures,
# content/ and ../shared/corpus (read in place, never copied into the project). A
# finding worth keeping goes, minimised, into tests/fuzz-regressions/TARGET/, which
# the test suite replays. One line per run is appended to build-fuzz/fuzz-runs.log,
# with the wall-clock and CPU seconds the fuzzer ran.
# Runs one fuzzing process (no -jobs: that forks workers logging into the current
# folder) at the lowest priority, with memory and time limits per input.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The targets' one list is in fuzz/fuzz_targets.h, one X(name) a line.
mapfile -t targets < <(sed -n 's/^  X(\([a-z0-9_]*\)).*/\1/p' "$root/fuzz/fuzz_targets.h")
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 TARGET|all SECONDS   (targets: ${targets[*]})" >&2
  exit 2
fi
which=$1 seconds=$2
if [ "$which" = all ]; then
  chosen=("${targets[@]}")
else
  case " ${targets[*]} " in
    *" $which "*) chosen=("$which") ;;
    *) echo "unknown target $which (targets: ${targets[*]})" >&2; exit 2 ;;
  esac
fi

"$root/scripts/install-packages.sh"
command -v clang++ >/dev/null || { echo "clang++ is needed (package clang)" >&2; exit 1; }
build=${KORV_FUZZ_BUILD_DIR:-$root/build-fuzz}
corpus_root=$root/../shared/corpus
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORV_FUZZ=ON -DKORV_BUILD_TESTS=OFF -DKORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${chosen[@]/#/fuzz_}"

# Links the files matching the patterns below a folder into a seed folder.
add_seeds() {
  local into=$1 from=$2; shift 2
  [ -d "$from" ] || return 0
  local pattern
  for pattern in "$@"; do
    find "$from" -type f -iname "$pattern" -print0 |
      while IFS= read -r -d '' file; do
        ln -sf "$file" "$into/$(echo "$file" | md5sum | cut -c1-12)-$(basename "$file")"
      done
  done
}

gather_seeds() {
  local target=$1 seeds=$2
  rm -rf "$seeds" && mkdir -p "$seeds"
  case "$target" in
    chunk|document)
      # Small documents built from fuzz/seeds/documents by any normal build's korv,
      # and the production itself (cut to the length limit by the fuzzer).
      local korv project
      for korv in "$root"/build/bin/korv "$root"/build-asan/bin/korv; do
        [ -x "$korv" ] || continue
        for project in "$root"/fuzz/seeds/documents/*.json; do
          "$korv" build "$project" -o "$seeds/$(basename "$project" .json).dmo" >/dev/null 2>&1 || true
        done
        break
      done
      for dir in "$root"/build*/content; do add_seeds "$seeds" "$dir" '*.dmo'; done ;;
    wzr_text|convert)
      add_seeds "$seeds" "$root/content" '*.wzr'
      add_seeds "$seeds" "$corpus_root/ase" '*.ase'
      add_seeds "$seeds" "$root/fuzz/seeds/convert" '*' ;;
    wzr_stored)
      local texts=$build/seeds/wzr_stored_texts
      gather_seeds wzr_text "$texts"
      cmake --build "$build" --target fuzz_wzr_text >/dev/null
      KORV_FUZZ_STORED_OUT=$seeds "$build/bin/fuzz_wzr_text" "$texts"/* >/dev/null 2>&1 || true ;;
    bundle)
      add_seeds "$seeds" "$root/fuzz/seeds/bundle" '*' ;;
    png)
      add_seeds "$seeds" "$root/content" '*.png'
      add_seeds "$seeds" "$corpus_root/img/png" '*.png' ;;
    jpg)
      add_seeds "$seeds" "$root/content" '*.jpg'
      add_seeds "$seeds" "$corpus_root/img/jpeg" '*.jpg' '*.jpeg'
      add_seeds "$seeds" "$corpus_root/img/jp2" '*.jp2' '*.j2k' '*.jpc' '*.jpx' '*.j2c' ;;
    tga)
      add_seeds "$seeds" "$root/fuzz/seeds/tga" '*.tga' '*.bmp' ;;
    sound)
      add_seeds "$seeds" "$root/tests/fixtures/sound" '*.mp3'
      add_seeds "$seeds" "$corpus_root/mp3" '*.mp3' '*.bit' ;;
    outside_scene)
      # Debian's assimp test models (package assimp-testmodels), read in place.
      add_seeds "$seeds" /usr/share/assimp/models/glTF2 '*.gltf' '*.glb'
      add_seeds "$seeds" /usr/share/assimp/models/OBJ '*.obj' ;;
  esac
  local regressions=$root/tests/fuzz-regressions/$target
  [ -d "$regressions" ] && add_seeds "$seeds" "$regressions" '*'
  return 0
}

max_len_of() {
  case "$1" in
    chunk|document|wzr_stored) echo 262144 ;;
    wzr_text|convert|png|jpg|outside_scene) echo 131072 ;;
    *) echo 65536 ;;
  esac
}

dict_of() {
  case "$1" in
    chunk|document|wzr_stored) echo document ;;
    convert) echo wzr_text ;;
    *) echo "$1" ;;
  esac
}

# CPU seconds used so far by this script's finished children (user + system). The
# fuzzer runs at the lowest priority, so on a busy machine its CPU time, not the wall
# clock, says how much fuzzing a run did.
children_cpu() {
  times >"$build/.times"  # in this shell: a subshell would not see its parent's children
  cpu_now=$(awk 'NR == 2 { t = 0; for (i = 1; i <= NF; ++i) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%d", t }' "$build/.times")
}

status=0
for target in "${chosen[@]}"; do
  corpus=$build/corpus/$target findings=$build/findings/$target seeds=$build/seeds/$target
  mkdir -p "$corpus" "$findings"
  gather_seeds "$target" "$seeds"
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=25
           -max_len="$(max_len_of "$target")" -print_final_stats=1
           -artifact_prefix="$findings/")
  dict=$root/fuzz/dict/$(dict_of "$target").dict
  [ -f "$dict" ] && options+=(-dict="$dict")
  log=$build/findings/$target.log
  echo "== fuzz_$target for ${seconds}s (seeds: $(find "$seeds" -maxdepth 1 -type l -o -maxdepth 1 -type f | wc -l))"
  children_cpu
  started=$(date +%s) cpu_before=$cpu_now
  cd "$build"
  set +e
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    nice -n 19 "$build/bin/fuzz_$target" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1
  result=$?
  set -e
  children_cpu
  ran=$(( $(date +%s) - started )) cpu=$(( cpu_now - cpu_before ))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  files=$(find "$corpus" -type f | wc -l)
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  line="$(date -u +%FT%TZ) $target seconds=$ran cpu=$cpu runs=${runs:-0} exec/s=$(( ${runs:-0} / (ran > 0 ? ran : 1) )) exec/cpu-s=$(( ${runs:-0} / (cpu > 0 ? cpu : 1) )) corpus=$files findings=$found exit=$result"
  echo "$line" | tee -a "$build/fuzz-runs.log"
  if [ "$result" -ne 0 ]; then
    echo "fuzz_$target stopped on a finding: see $log and $findings" >&2
    status=1
  fi
done
exit $status
