// libFuzzer target for the lyric parser (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/lyric_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_lyric_fuzz_one(data, size);
}
