// libFuzzer target for font files (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/font_file_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_font_file_fuzz_one(data, size);
}
