// libFuzzer target for the layout engine (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/layout_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_layout_fuzz_one(data, size);
}
