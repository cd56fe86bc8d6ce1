// Replays the committed fuzz corpus of the layout engine through the fuzz target's own entry
// function, so every input that once found a fault stays a regression test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/layout_fuzz_entry.h"

namespace {

TEST(LayoutCorpus, EveryInputRunsCleanly) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(source ? source : ".") / "tests/fuzz/corpus/layout";
    std::vector<std::filesystem::path> inputs;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << dir;
    testing::internal::CaptureStdout();  // the engine's messages about broken files
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(qn_layout_fuzz_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  0);
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
