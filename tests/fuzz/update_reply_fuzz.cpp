// libFuzzer target for the update service's replies (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/update_reply_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_update_reply_fuzz_one(data, size);
}
