// libFuzzer target for the library scan's readers (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/scan_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_scan_fuzz_one(data, size);
}
