// The libFuzzer entry point of one target; KORV_FUZZ_TARGET names its function.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return KORV_FUZZ_TARGET(data, size);
}
