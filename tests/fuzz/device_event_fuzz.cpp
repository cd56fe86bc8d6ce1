// libFuzzer target for the device event texts (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/device_event_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_device_event_fuzz_one(data, size);
}
