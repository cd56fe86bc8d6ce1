// Decoding per code page with known texts, the stop and capacity rules, UTF-8 repair and the
// code page of the UI language.
#include <gtest/gtest.h>

#include <string>

#include "quarn/guiservices/guiservices.h"
#include "quarn/unicode/unicode.h"
#include "tests/unicode/tables_env.h"

namespace {
int32_t g_language = 0;
}  // namespace

// Stands in for the settings store: only the UI language is read by the conversions.
intptr_t sys_data_get(uint32_t item) { return item == SYS_DATA_LANGUAGE ? g_language : 0; }

namespace {

class Decode : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qn_unicode_test::use_committed_data_tree();
        ASSERT_EQ(qn_converts_load_tables(QN_TABLES_AT_START), 1);
    }
    static void TearDownTestSuite() { qn_converts_release_tables(); }
    void SetUp() override { g_language = 0; }

    // Decodes into a generous buffer and answers the text up to the first stored 0.
    static std::u16string decode(int32_t id, const std::string& bytes, int32_t* result = nullptr) {
        char16_t out[64];
        const int32_t r = qn_mbcs_to_ucs2(id, bytes.c_str(), out, 64);
        if (result) *result = r;
        if (r <= 0) return u"<" + std::u16string(1, char16_t(u'0' - r)) + u">";
        return std::u16string(out, size_t(r - 1));
    }
};

TEST_F(Decode, KnownTextsOfEveryCodePage) {
    struct row {
        int32_t id;
        std::string bytes;
        std::u16string text;
    };
    const row rows[] = {
        {4, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
        {5, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
        {6, "\xC7\xD1\xB1\xB9\xBE\xEE", u"\uD55C\uAD6D\uC5B4"},
        {7, "\x93\xFA\x96\x7B\xB1\x87\x40", u"\u65E5\u672C\uFF71\u2460"},
        {8, "\xE9\x80", u"\u00E9\u0080"},
        {9, "\xA3\xF3\x64\xBC\x80", u"\u0141\u00F3d\u017A\u0080"},
        {10, "\xA1\xD6\xF0\xF2\xFD\xAD\xB0", u"\u0401\u0436\u2116\u0452\u00A7\u00AD\u0410"},
        {11, "\xC7\xAC\xA4", u"\u0627\u060C\u00A4"},
        {12, "\xC1\xA1\xB4\xF9\xA3", u"\u0391\u2018\u0384\u03C9\u00A3"},
        {13, "\xE0\xFD\xAA\xDF\xE9", u"\u05D0\u200E\u00D7\u2017\u05D9"},
        {14, "\xD0\xFD\xE9\xDE", u"\u011E\u0131\u00E9\u015E"},
        {15, "\xA1\xDF", u"\u0E01\u0E3F"},
        {16, "\xA4\xBE\xE9", u"\u20AC\u0178\u00E9"},
        // 0x9F is the one Windows-1258 byte the table leaves out: it stays itself.
        {17, "\xD0\xF5n \xFE\x80\xCC\x81\x9F", u"\u0110\u01A1n \u20AB\u20AC\u0300\u0081\u009F"},
        {3, "a\xE4\xB8\xAD\xC3\xA9", u"a\u4E2D\u00E9"},
    };
    for (const row& r : rows) EXPECT_EQ(decode(r.id, r.bytes), r.text) << "code page " << r.id;
}

TEST_F(Decode, AnUnmappedCharacterEndsTheText) {
    struct row {
        int32_t id;
        std::string bytes;
        std::u16string text;
    };
    const row rows[] = {
        {4, "a\xFE\x50z", u"a"},  // in the table, but beyond the decoded range
        {4, "a\x81\x30z", u"a"},  // the start of a four-byte code
        {4, "a\xD6", u"a"},       // a lead byte before the terminator
        {5, "a\xC6\xA1z", u"a"},  // an extension row the table leaves out
        {6, "a\xFE\xA1z", u"a"}, {7, "a\xF0\x40z", u"a"},  // user-defined row
        {11, "a\xF3z", u"a"},    {3, "a\xC0\x80z", u"a"},  // an overlong zero is still a zero
    };
    for (const row& r : rows) {
        int32_t result = 0;
        EXPECT_EQ(decode(r.id, r.bytes, &result), r.text) << r.id;
        EXPECT_EQ(result, 2) << r.id;
    }
}

TEST_F(Decode, BrokenUtf8BecomesDelAndDecodingGoesOn) {
    EXPECT_EQ(decode(3,
                     "\x80"
                     "a"),
              u"\u007F"
              u"a");
    EXPECT_EQ(decode(3, "\xE4\xB8z"), u"\u007F\u007Fz");                    // cut three-byte form
    EXPECT_EQ(decode(3, "\xF0\x9F\x98\x80"), u"\u007F\u007F\u007F\u007F");  // no four-byte form
    EXPECT_EQ(decode(3, "\xED\xA0\x80"), std::u16string(1, char16_t(0xD800)));  // as they come
}

TEST_F(Decode, FullBufferGetsNoTerminatorAndAnswersStoredPlusOne) {
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(qn_mbcs_to_ucs2(3, "hello", out, 2), 3);
    EXPECT_EQ(std::u16string(out, 4), u"hexx");
    EXPECT_EQ(qn_mbcs_to_ucs2(4, "\xD6\xD0\xCE\xC4", out, 4), 3);
    EXPECT_EQ(std::u16string(out, 3), std::u16string(u"\u4E2D\u6587\0", 3));
}

TEST_F(Decode, IdsWithoutADecoder) {
    char16_t out[4] = {u'x', 0};
    EXPECT_EQ(qn_mbcs_to_ucs2(1, "abc", out, 4), 0);
    EXPECT_EQ(out[0], u'x');
    for (int32_t id : {2, 18, 99, -1}) EXPECT_EQ(qn_mbcs_to_ucs2(id, "abc", out, 4), -1) << id;
    EXPECT_EQ(out[0], u'x');
}

TEST_F(Decode, IdZeroFollowsTheUiLanguage) {
    const std::string gb = "\xD6\xD0";
    const std::string cyrillic = "\xB0";
    struct row {
        int32_t language;
        int32_t code_page;
    };
    const row rows[] = {{0, 4},   {1, 5},  {2, 4},   {3, 11},  {4, 10},  {5, 6},   {6, 7},
                        {7, 8},   {14, 8}, {15, 9},  {16, 12}, {17, 16}, {18, 16}, {19, 3},
                        {20, 17}, {21, 3}, {22, 15}, {23, 9},  {24, 14}, {25, 13}, {26, 3}};
    for (const row& r : rows) {
        g_language = r.language;
        EXPECT_EQ(qn_converts_default_code_page(), r.code_page) << "language " << r.language;
    }
    g_language = 4;
    EXPECT_EQ(decode(0, cyrillic), u"\u0410");
    g_language = 2;  // English text takes simplified Chinese's code page unless told otherwise
    EXPECT_EQ(decode(0, gb), u"\u4E2D");
    qn_converts_set_fallback_language(5);
    EXPECT_EQ(qn_converts_default_code_page(), 6);
    qn_converts_set_fallback_language(40);  // ignored
    EXPECT_EQ(qn_converts_default_code_page(), 6);
    qn_converts_set_fallback_language(2);  // English for English: UTF-8, not a loop
    EXPECT_EQ(qn_converts_default_code_page(), 3);
    qn_converts_set_fallback_language(0);
}

}  // namespace
