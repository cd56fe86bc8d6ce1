// Loading the table files: exact sizes, the load order and where a bad table stops it, the
// error record, and loads and releases that nest.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>

#include "quarn/unicode/unicode.h"

namespace {

namespace fs = std::filesystem;

class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qn_uct_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        const char* source = getenv("QN_SOURCE_DIR");
        fs::create_directories(root_ / "res/MIREL");
        fs::copy(fs::path(source ? source : ".") / "data/res/MIREL/unicode",
                 root_ / "res/MIREL/unicode", fs::copy_options::recursive);
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QN_DATA_ROOT");
        fs::remove_all(root_);
    }
    fs::path table_file(const char* name) { return root_ / "res/MIREL/unicode" / name; }

    // Whether the code page decodes its sample text (an unloaded table ends it at once).
    static bool decodes(int32_t id, const char* bytes) {
        char16_t out[8];
        return qn_mbcs_to_ucs2(id, bytes, out, 8) > 1;
    }

    fs::path root_;
};

const char kBig5[] = "\xA4\xA4";
const char kGb[] = "\xD6\xD0";
const char kCp949[] = "\xC7\xD1";
const char kCp932[] = "\x93\xFA";
const char kIso2[] = "\xA3";
const char kIso5[] = "\xF0";

TEST_F(Tables, EveryCommittedTableLoadsAtItsExactSize) {
    ASSERT_EQ(qn_converts_load_tables(0xFFF), 1);
    for (auto [id, text] :
         {std::pair{5, kBig5}, {4, kGb}, {6, kCp949}, {7, kCp932}, {9, kIso2}, {10, kIso5}})
        EXPECT_TRUE(decodes(id, text)) << id;
    char out[4];
    EXPECT_EQ(qn_ucs2_to_mbcs(4, u"\u4E2D", out, 4), 2);  // the reverse table
    qn_converts_release_tables();
    EXPECT_FALSE(decodes(4, kGb));
}

TEST_F(Tables, AWrongSizeStopsTheLoadAtThatTable) {
    fs::resize_file(table_file("cp949_to_unicode_tbl.bin"), 68188);
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_converts_load_tables(QN_TABLES_AT_START), 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(
        log,
        std::regex(
            R"(\(GUI:E\)uct: res error: id_cp949_unicode_tbl @\(\d+:quarn\\unicode\\converts\))")))
        << log;
    // Loaded before it in the load order (Big5, GB18030, the four-byte table); not after it.
    EXPECT_TRUE(decodes(5, kBig5));
    EXPECT_TRUE(decodes(4, kGb));
    EXPECT_FALSE(decodes(6, kCp949));
    EXPECT_FALSE(decodes(7, kCp932));
    EXPECT_FALSE(decodes(9, kIso2));
    EXPECT_FALSE(decodes(10, kIso5));
    char out[4];
    EXPECT_EQ(qn_ucs2_to_mbcs(4, u"\u4E2D", out, 4), 1);  // the reverse table stays out too
    qn_converts_release_tables();

    // A larger file is as wrong as a shorter one; a missing one also prints the open failure.
    fs::resize_file(table_file("cp949_to_unicode_tbl.bin"), 68196);
    fs::remove(table_file("big5_unicode_tbl.bin"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_converts_load_tables(QN_TABLE_BIG5 | QN_TABLE_CP949), 0);
    const std::string missing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing.rfind("[quarn\\win32\\fs_win32] error:fopen fail\n"
                            "(GUI:E)uct: res error: id_big5_unicode_tbl @(",
                            0),
              0u)
        << missing;
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_converts_load_tables(QN_TABLE_CP949), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("id_cp949_unicode_tbl"),
              std::string::npos);
    qn_converts_release_tables();
    qn_converts_release_tables();
}

TEST_F(Tables, LoadsAndReleasesNest) {
    ASSERT_EQ(qn_converts_init(), 0);
    EXPECT_EQ(qn_converts_load_tables(QN_TABLE_ISO8859_2), 1);
    qn_converts_release_tables();
    EXPECT_TRUE(decodes(4, kGb));
    EXPECT_TRUE(decodes(9, kIso2));
    EXPECT_EQ(qn_converts_done(), 0);
    EXPECT_FALSE(decodes(4, kGb));
    EXPECT_FALSE(decodes(9, kIso2));
    qn_converts_release_tables();  // one release too many does no harm
    EXPECT_EQ(qn_converts_load_tables(QN_TABLE_GB18030), 1);
    EXPECT_TRUE(decodes(4, kGb));
    EXPECT_FALSE(decodes(5, kBig5));
    qn_converts_release_tables();
}

}  // namespace
