// libFuzzer target for the theme package check (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/theme_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_theme_fuzz_one(data, size);
}
