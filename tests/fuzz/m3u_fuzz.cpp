// libFuzzer target for the playlist file reader (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/m3u_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_m3u_fuzz_one(data, size);
}
