// Replays the committed corpora of the device link's two fuzz targets through their entry
// functions, so every input that once found a fault stays a regression test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/link_fuzz_entry.h"

namespace {

void replay(const char* corpus, int (*entry)(const uint8_t*, size_t)) {
    const char* source = getenv("QN_SOURCE_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(source ? source : ".") / "tests/fuzz/corpus" / corpus;
    std::vector<std::filesystem::path> inputs;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << dir;
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

TEST(LinkCorpus, FrameStreamsRunCleanly) { replay("link_frame", qn_link_frame_fuzz_one); }
TEST(LinkCorpus, MessagesRunCleanly) { replay("link_message", qn_link_message_fuzz_one); }

}  // namespace
