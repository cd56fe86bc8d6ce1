// libFuzzer program for the PNG decoder (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/image_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_png_fuzz_one(data, size);
}
