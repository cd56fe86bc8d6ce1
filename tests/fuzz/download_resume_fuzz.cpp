// libFuzzer target for the download manager's resume files (built only with -DQN_FUZZ=ON and
// clang).
#include "tests/fuzz/download_resume_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_download_resume_fuzz_one(data, size);
}
