// libFuzzer target for the model readers (built only with -DQN_FUZZ=ON and clang).
#include "tests/fuzz/model_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qn_model_fuzz_one(data, size);
}
