// The pinyin order: every pair of the table sorts the same way through the 0-terminated entry
// and through the collation callback with exact-size, unterminated and unaligned texts (read in
// both directions, so a result of the wrong sign or a one-sided rule shows); the punctuation
// pass, the character classes and the index letters.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "musicdb/musicdb.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

std::string show(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char buf[12];
            snprintf(buf, sizeof buf, "<%04X>", unsigned(c));
            out += buf;
        }
    }
    return out;
}

// The texts as SQLite hands them over: exactly their bytes, no terminator, at an odd address
// when `offset` is 1; the buffer ends with the text, so a read beyond it is an overread.
struct unterminated {
    std::vector<unsigned char> bytes;
    size_t offset;
    unterminated(const std::u16string& s, size_t off) : bytes(off + s.size() * 2), offset(off) {
        if (!s.empty()) memcpy(bytes.data() + off, s.data(), s.size() * 2);
    }
    const void* data() const { return bytes.data() + offset; }
    int length() const { return int(bytes.size() - offset); }
};

class PinyinOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pinyin_rank_table_init(); }
};

TEST_F(PinyinOrder, PairsSortBothWaysThroughEveryEntry) {
    struct row {
        std::u16string a, b;
        int order;  // -1: a sorts first, 0: equal, 1: b sorts first
    };
    const row rows[] = {
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"ab", u"abc", -1},
        {u"ABC", u"abc", 0},
        {u"\uFF21", u"\uFF41", -1},  // full-width letters are not folded
        {u"\uFF41", u"a", 1},
        {u"a", u"\u963F", -1},  // U+963F reads a, and sorts after the letter a
        {u"A", u"\u963F", -1},
        {u"\u963F", u"b", -1},
        {u"\u963F", u"\u516B", -1},  // ranks 1 and 186
        {u"b", u"\u516B", -1},
        {u"\u516B", u"c", -1},
        {u"\u963Fz", u"ab", 1},  // the tie on the index letter puts the ideograph after
        {u"z", u"0", -1},        // letters before digits
        {u"abc", u"123", -1},
        {u"a b", u"a:b", -1},  // punctuation before other characters
        {u"a", u"a-", -1},
        {u"a.mp3", u"a1.mp3", -1},  // the text whose extension begins here first
        {u"a.mp3", u"ab.mp3", -1},
        {u"a.b.mp3", u"a.bc.mp3", -1},
        {u"song.mp3", u"song 2.mp3", -1},
        {u"zz", u"\u2605a", -1},  // star marks after every unmarked name
        {u"\u2605z", u"\u2606a", -1},
        {u"9", u"\u2606", -1},
        {u"track2", u"track10", -1},
        {u"a01", u"a1", 0},
        {u"a007b", u"a7c", -1},
        {u"a0", u"a00", 0},
        {u"a0", u"a1", -1},
        {u"x\uFF11\uFF10", u"x9", 1},  // full-width digits by value
        {u"x\uFF11\uFF10", u"x10", 0},
        // Runs beyond 32 bits still sort by value.
        {u"track5", u"track4294967297", -1},
        {u"track2147483647", u"track2147483648", -1},
        {u"x99999999999999999999", u"x100000000000000000000", -1},
        {u"x000000000000000000001", u"x2", -1},
        // Same letters and digits, punctuation apart: decided by the punctuation pass.
        {u"a-b", u"a-b", 0},
        {u"A-01", u"a-1", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(show(r.a) + " vs " + show(r.b));
        EXPECT_EQ(sign(qn_pinyin_compare(r.a.c_str(), r.b.c_str())), r.order);
        EXPECT_EQ(sign(qn_pinyin_compare(r.b.c_str(), r.a.c_str())), -r.order);
        if (r.order == 0) {  // equal in the first pass stays equal after the second
            EXPECT_EQ(qn_pinyin_compare_order(r.a.c_str(), r.b.c_str()), 0);
            EXPECT_EQ(qn_pinyin_compare_punct(r.a.c_str(), r.b.c_str()), 0);
        }
        for (size_t offset : {0, 1}) {
            const unterminated a(r.a, offset), b(r.b, offset);
            EXPECT_EQ(sign(qn_pinyin_collate(nullptr, a.length(), a.data(), b.length(), b.data())),
                      r.order)
                << "offset " << offset;
            EXPECT_EQ(sign(qn_pinyin_collate(nullptr, b.length(), b.data(), a.length(), a.data())),
                      -r.order)
                << "offset " << offset;
        }
    }
}

TEST_F(PinyinOrder, CollationTextsEndAtTheirLengths) {
    const std::u16string abc = u"abc";
    const std::u16string ab = u"ab";
    // Units beyond the given length belong to the next value in SQLite's page, not to the text.
    EXPECT_EQ(qn_pinyin_collate(nullptr, 4, abc.data(), 4, ab.data()), 0);
    EXPECT_LT(qn_pinyin_collate(nullptr, 4, abc.data(), 6, abc.data()), 0);
    // An empty text may come without a pointer; it is still an empty text.
    EXPECT_EQ(qn_pinyin_collate(nullptr, 0, nullptr, 0, ab.data()), 0);
    EXPECT_LT(qn_pinyin_collate(nullptr, 0, nullptr, 4, ab.data()), 0);
}

TEST_F(PinyinOrder, NullTexts) {
    EXPECT_EQ(qn_pinyin_compare(nullptr, u"a"), -1);
    EXPECT_EQ(qn_pinyin_compare(nullptr, nullptr), -1);
    EXPECT_EQ(qn_pinyin_compare(u"a", nullptr), 1);
    EXPECT_EQ(qn_pinyin_compare_punct(nullptr, u"a"), -1);
    EXPECT_EQ(qn_pinyin_compare_punct(u"a", nullptr), 1);
}

TEST_F(PinyinOrder, PunctuationPassComparesOnlyPunctuation) {
    struct row {
        std::u16string a, b;
        int result;
    };
    const row rows[] = {
        {u"a-b", u"x_y", -1},          // '-' 0x2D before '_' 0x5F
        {u"a_b", u"x-y", 1},           // the letters play no part
        {u"a-b_c", u"x-y", 0},         // b has no further punctuation
        {u"ab", u"a-b", 0},            // a has none at all
        {u"a:b-c", u"x-y", 0},         // ':' is not punctuation
        {u"\u3010a", u"\uFF01a", -1},  // by code point: U+3010 before U+FF01
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_pinyin_compare_punct(r.a.c_str(), r.b.c_str()), r.result)
            << show(r.a) << " vs " << show(r.b);
    }
}

TEST_F(PinyinOrder, CharacterPairKeys) {
    EXPECT_EQ(qn_pinyin_compare_char(u'A', u'a'), 0);
    EXPECT_EQ(qn_pinyin_compare_char(u'a', u'b'), -1);
    EXPECT_EQ(qn_pinyin_compare_char(0x963F, 0x516B), 1 - 186);  // by rank, not by code point
    EXPECT_EQ(qn_pinyin_compare_char(0xFF21, 0xFF41), 0xFF21 - 0xFF41);
}

TEST(CharacterClasses, ClassesAndStarMarks) {
    struct row {
        char16_t c;
        int32_t char_class;
        int32_t star;
    };
    const row rows[] = {
        {0, 0, 0},       {u'7', 2, 0},    {0xFF17, 2, 0}, {u'A', 1, 0},   {u'z', 1, 0},
        {0xFF41, 1, 0},  {0xFF3A, 1, 0},  {0x4E2D, 1, 0}, {0x4E00, 1, 0}, {0x9FA5, 1, 0},
        {u'*', 3, 0},    {u'/', 3, 0},    {u' ', 3, 0},   {0xFF0C, 3, 0}, {u';', 3, 0},
        {u'~', 3, 0},    {0x2014, 3, 0},  {0x3000, 3, 0}, {0x300B, 3, 0}, {0x3017, 3, 0},
        {0xFF5D, 3, 0},  {u':', 5, 0},    {u'?', 5, 0},   {u'|', 5, 0},   {u'\\', 5, 0},
        {0x3002, 5, 0},  {0x300C, 5, 0},  {0x9FA6, 5, 0}, {0x4DFF, 5, 0}, {0x00E9, 5, 0},
        {0x2605, 5, -1}, {0x2606, 5, -2},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_char_class(r.c), r.char_class) << std::hex << "U+" << int(r.c);
        EXPECT_EQ(qn_star_class(r.c), r.star) << std::hex << "U+" << int(r.c);
    }
}

TEST_F(PinyinOrder, IndexLetterOfText) {
    struct row {
        const char16_t* text;
        char16_t letter;
    };
    const row rows[] = {
        {u"\u4E00abc", u'Y'}, {u"\u9FA5", u'Y'}, {u"\u4E2D\u6587", u'Z'},
        {u"\u4DFF", u'#'},    {u"\u9FA6", u'#'}, {u"queen", u'Q'},
        {u"#1", u'#'},        {u"2046", u'#'},   {u"\uFF41", 0xFF41},
        {u"", u'#'},          {nullptr, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_get_index_letter(r.text), r.letter)
            << (r.text ? show(r.text) : std::string("null"));
    }
}

}  // namespace
