// libFuzzer target for the DLNA bridge's command texts (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/dlna_command_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_dlna_command_fuzz_one(data, size);
}
