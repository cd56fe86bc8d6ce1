// libFuzzer target for the Wi-Fi answer files (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/wifi_files_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_wifi_files_fuzz_one(data, size);
}
