// Replays the committed corpus of the tag and picture reader's fuzz target through the same
// entry function the libFuzzer program calls (under the sanitizers of the test build).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/meta_fuzz_entry.h"

TEST(MetaFuzzReplay, EveryCorpusFileReadsWithoutFault) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::path dir = std::filesystem::path(source) / "tests/fuzz/corpus/meta";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(qn_meta_fuzz_one(bytes.data(), bytes.size()), 0) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}
