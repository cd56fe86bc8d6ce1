// Encoding 16-bit text: UTF-8 and GB18030, and the byte count the general call honours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quarn/unicode/unicode.h"
#include "tests/unicode/tables_env.h"

namespace {

// The tables are loaded once for the whole suite and released after its last test, so the tests
// share them and none may release them itself.
class Encode : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must come before the load, which finds the table files under the data root set here.
        qn_unicode_test::use_committed_data_tree();
        ASSERT_EQ(qn_converts_load_tables(QN_TABLES_AT_START), 1);
    }
    static void TearDownTestSuite() { qn_converts_release_tables(); }
};

TEST_F(Encode, Utf8WritesEachUnitOnItsOwn) {
    char out[16];
    EXPECT_EQ(qn_ucs2_to_utf8(u"\u00E9", out), 2);
    // Three bytes are compared although the result is 2, because the result leaves out the
    // terminating zero.
    EXPECT_EQ(std::string(out, 3), std::string("\xC3\xA9\0", 3));
    // 1 + 3 + 3 + 3 bytes; joined into one character, the two halves would take 4 bytes and the
    // result would be 8.
    EXPECT_EQ(qn_ucs2_to_utf8(u"a\u4E2D\xD83D\xDE00", out), 10);  // halves of a pair apart
    EXPECT_STREQ(out, "a\xE4\xB8\xAD\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(Encode, Gb18030WritesTwoByteCodesAndTheEuroAsOneByte) {
    char out[16];
    EXPECT_EQ(qn_ucs2_to_gb18030(u"\u20AC", out, 10), 2);
    EXPECT_EQ(std::string(out, 2), std::string("\x80\0", 2));
    // The result is the source units converted plus one, not a byte count: three units give 4
    // here, though they fill five bytes.
    EXPECT_EQ(qn_ucs2_to_gb18030(u"a\u4E2D\u6587", out, 10), 4);
    EXPECT_STREQ(out, "a\xD6\xD0\xCE\xC4");
    // A character without a two-byte code ends the text with a zero byte.
    EXPECT_EQ(qn_ucs2_to_gb18030(u"a\U0001F600b", out, 10), 2);
    EXPECT_STREQ(out, "a");
    // At most `count` source units; then no terminator.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(qn_ucs2_to_gb18030(u"abc", out, 2), 3);
    EXPECT_EQ(std::string(out, 3), "abx");
}

TEST_F(Encode, GeneralCallHonoursTheByteCount) {
    struct row {
        int32_t id;
        const char16_t* text;
        int32_t count;
        int32_t result;
        std::string bytes;  // terminator included
    };
    const row rows[] = {
        {3, u"a\u00E9\u4E2D", 16, 6, std::string("a\xC3\xA9\xE4\xB8\xAD\0", 7)},
        {3, u"a\u00E9\u4E2D", 6, 3, std::string("a\xC3\xA9\0", 4)},  // only whole characters
        {3, u"a\u00E9\u4E2D", 2, 1, std::string("a\0", 2)},
        {3, u"abc", 1, 0, std::string("\0", 1)},
        {4, u"a\u4E2D\u6587", 16, 4, std::string("a\xD6\xD0\xCE\xC4\0", 6)},
        {4, u"a\u4E2D\u6587", 5, 3, std::string("a\xD6\xD0\0", 4)},
        {4, u"a\u4E2D\u6587", 3, 2, std::string("a\0", 2)},
    };
    for (const row& r : rows) {
        char out[32];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(qn_ucs2_to_mbcs(r.id, r.text, out, r.count), r.result) << r.id << "/" << r.count;
        EXPECT_EQ(std::string(out, r.bytes.size()), r.bytes) << r.id << "/" << r.count;
        // The largest count is 16 and the buffer holds 32, so this index stays inside it.
        EXPECT_EQ(out[r.count], 'x') << "wrote past the count";
    }
}

TEST_F(Encode, IdsWithoutAnEncoder) {
    char out[8] = "keep";
    // Id 1 answers 0 where the ids below answer -1; either way the buffer is left untouched.
    EXPECT_EQ(qn_ucs2_to_mbcs(1, u"abc", out, 8), 0);
    EXPECT_STREQ(out, "keep");
    for (int32_t id : {2, 5, 6, 7, 8, 17, 18}) EXPECT_EQ(qn_ucs2_to_mbcs(id, u"a", out, 8), -1);
    EXPECT_STREQ(out, "keep");
}

}  // namespace
