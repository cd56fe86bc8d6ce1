// libFuzzer target for the streaming services' replies as the requests read them (built only
// with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/stream_reply_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_stream_reply_fuzz_one(data, size);
}
