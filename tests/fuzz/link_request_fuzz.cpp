// libFuzzer target for the link's request handling (built only with -DQN_FUZZ=ON).
#include "tests/fuzz/link_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_link_request_fuzz_one(data, size);
}
