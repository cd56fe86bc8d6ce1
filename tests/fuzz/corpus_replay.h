// Replays a committed fuzz corpus through the fuzz target's own entry function, so every input
// that once found a fault stays a regression test under the sanitizers of the test build.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qn_fuzz_test {

// Runs every file of tests/fuzz/corpus/<corpus> in name order; each run must answer 0. What the
// code under test prints about the broken inputs is swallowed.
inline void replay_corpus(const char* corpus, int (*entry)(const uint8_t*, size_t)) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(source ? source : ".") / "tests/fuzz/corpus" / corpus;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<std::filesystem::path> inputs;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << dir;
    testing::internal::CaptureStdout();
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace qn_fuzz_test
