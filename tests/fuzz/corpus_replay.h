// Replay of a committed fuzz corpus through its target's entry function, so every input a fuzzer
// kept (seeds and the inputs that once found faults) is re-checked by each test run, under the
// sanitizers of the test build.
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

namespace qn_fuzz {

// Runs every file of tests/fuzz/corpus/<corpus> through `entry`, in name order, expecting 0 from
// each; what the code under test prints about broken inputs is swallowed.
inline void replay_corpus(const char* corpus, int (*entry)(const uint8_t*, size_t)) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(source ? source : ".") / "tests/fuzz/corpus" / corpus;
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file()) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << dir;
    testing::internal::CaptureStdout();
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace qn_fuzz
