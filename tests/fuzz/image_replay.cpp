// Replays the committed corpus of every image decoder fuzz target through the same entry
// functions the libFuzzer programs call, so each run of the tests re-checks every input the
// fuzzers ever kept (under the sanitizers of the test build).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/image_fuzz_entry.h"

namespace {

struct target {
    const char* corpus;
    int (*entry)(const uint8_t*, size_t);
};

const target kTargets[] = {
    {"png", qn_png_fuzz_one},
    {"jpeg", qn_jpeg_fuzz_one},
    {"bmp", qn_bmp_fuzz_one},
};

TEST(ImageFuzzReplay, EveryCorpusFileDecodesWithoutFault) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const target& t : kTargets) {
        std::filesystem::path dir = std::filesystem::path(source) / "tests/fuzz/corpus" / t.corpus;
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        int files = 0;
        testing::internal::CaptureStdout();  // the decoders' messages about damaged files
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(t.entry(bytes.data(), bytes.size()), 0) << entry.path();
            ++files;
        }
        testing::internal::GetCapturedStdout();
        EXPECT_GT(files, 0) << t.corpus;
    }
}

}  // namespace
