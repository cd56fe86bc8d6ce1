// libFuzzer target for the network shares' result files (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/smb_files_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_smb_files_fuzz_one(data, size);
}
