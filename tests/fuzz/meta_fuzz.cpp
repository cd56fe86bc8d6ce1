// libFuzzer target over the engine's tag and picture reading.
#include "tests/fuzz/meta_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_meta_fuzz_one(data, size);
}
