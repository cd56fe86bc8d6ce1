// libFuzzer target for the start-up files' readers (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/start_files_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_start_files_fuzz_one(data, size);
}
