// libFuzzer target for the HTTP header parse (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/http_header_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_http_header_fuzz_one(data, size);
}
