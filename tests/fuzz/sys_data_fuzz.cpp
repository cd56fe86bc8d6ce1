// libFuzzer target for the settings record's loader (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/sys_data_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_sys_data_fuzz_one(data, size);
}
