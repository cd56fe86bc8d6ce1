// libFuzzer target for the link texts (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/link_text_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_link_text_fuzz_one(data, size);
}
