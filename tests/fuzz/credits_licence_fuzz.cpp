// libFuzzer target for the credits and licence texts (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/credits_licence_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_credits_licence_fuzz_one(data, size);
}
