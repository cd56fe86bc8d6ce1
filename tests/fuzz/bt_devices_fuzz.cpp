// libFuzzer target for the Bluetooth device files (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/bt_devices_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_bt_devices_fuzz_one(data, size);
}
