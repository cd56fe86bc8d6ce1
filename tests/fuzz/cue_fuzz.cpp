// libFuzzer target for the CUE sheet reader (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/cue_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_cue_fuzz_one(data, size);
}
