// libFuzzer target for the radio list importers (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/radio_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_radio_fuzz_one(data, size);
}
