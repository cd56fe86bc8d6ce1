// libFuzzer target for the e-book engine (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/ebook_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_ebook_fuzz_one(data, size);
}
