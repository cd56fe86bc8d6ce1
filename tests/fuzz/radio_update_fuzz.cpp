// libFuzzer target for the station-list reply scan (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/radio_update_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_radio_update_fuzz_one(data, size);
}
