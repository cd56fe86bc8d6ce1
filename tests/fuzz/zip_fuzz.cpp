// libFuzzer target for the ZIP package reader (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/zip_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_zip_fuzz_one(data, size);
}
