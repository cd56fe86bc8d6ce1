// libFuzzer target for the header texts of files a controller sends (built only with
// -DQN_FUZZ=ON and clang).
#include "tests/fuzz/link_file_header_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_link_file_header_fuzz_one(data, size);
}
