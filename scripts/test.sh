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

# The readers: chunks, documents, stored parameters and keys, the bundle, scene text
# and stored scenes, images, MP3; then every kept fuzz finding.
readers=(engine_chunk_chunk_loader_test engine_document_document_reader_test
         animation_params_param_records_test animation_keys_controller_chunks_test
         bundle_resource_bundle_test wzr_block_reader_test wzr_text_test wzr_scene_file_test
         wzr_robustness_test wzr_corpus_test wzr_importer_test
         modules_image_decoders_test modules_image_tga_bmp_test modules_image_importer_test
         modules_fmod_mp3_decoder_test modules_fmod_music_stream_test)
cmake --build "$build" --target korv_fuzz_replay "${readers[@]}"
failed=()
for test in "${readers[@]}"; do
  echo "== $test"
  (cd "$build" && "$build/tests/$test" --gtest_brief=1) || failed+=("$test")
done
for folder in "$root"/tests/fuzz-regressions/*/ "$root"/fuzz/seeds/bundle/ "$root"/fuzz/seeds/tga/; do
  target=$(basename "$folder")
  echo "== fuzz replay: $target ($folder)"
  "$build/bin/korv_fuzz_replay" "$target" "$folder" >/dev/null || failed+=("replay $folder")
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "failed under the sanitizers: ${failed[*]}" >&2
  exit 1
fi
echo "all reader tests and fuzz regressions passed under the sanitizers"
