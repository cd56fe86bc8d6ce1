// Replays a committed fuzz corpus (tests/fuzz/corpus/<name>) through its target's own entry
// function, so every input that once found a fault stays a regression test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qn_fuzz {

using entry_fn = int (*)(const uint8_t* data, size_t size);

// Runs every file of the corpus in name order; each must answer 0. With `quiet`, what the code
// prints about broken inputs is swallowed.
inline void replay_corpus(const char* name, entry_fn entry, bool quiet = false) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(source ? source : ".") / "tests/fuzz/corpus" / name;
    std::vector<std::filesystem::path> inputs;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << dir;
    if (quiet) testing::internal::CaptureStdout();
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
    if (quiet) testing::internal::GetCapturedStdout();
}

}  // namespace qn_fuzz
