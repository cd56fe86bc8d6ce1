// The pinyin rank table after start-up: a permutation of every rank, the anchored ranks, and
// the index letters it gives: each letter's stretch by count and at both of its edges, and
// the characters that are not ideographs.
#include <gtest/gtest.h>

#include <vector>

#include "musicdb/musicdb.h"

namespace {

// There is no range check: cp must lie within the ideograph range, or the index falls outside the
// table.
uint16_t rank_of(char16_t cp) { return pinyin_rank_table[cp - QN_PINYIN_FIRST_IDEOGRAPH]; }

// Both ranks are inclusive, and each ideograph is the one that holds the rank at that end of the
// stretch.
struct letter_row {
    char16_t letter;
    int first_rank;
    int last_rank;
    int count;
    char16_t first_ideograph;
    char16_t last_ideograph;
};

// The stretches join without gaps: A ends at 185 and B starts at 186, on to 20901, the last rank.
// I, U and V have no row because no pinyin syllable begins with them.
const letter_row kLetters[] = {
    {u'A', 0, 185, 186, 0x5416, 0x9A41},        {u'B', 186, 1065, 880, 0x516B, 0x7C3F},
    {u'C', 1066, 2367, 1302, 0x6503, 0x932F},   {u'D', 2368, 3350, 983, 0x5491, 0x9D7D},
    {u'E', 3351, 3525, 175, 0x59B8, 0x6A32},    {u'F', 3526, 4148, 623, 0x53D1, 0x88B1},
    {u'G', 4149, 4981, 833, 0x65EE, 0x8142},    {u'H', 4982, 6019, 1038, 0x54C8, 0x9743},
    {u'J', 6020, 7652, 1633, 0x4E0C, 0x651F},   {u'K', 7653, 8215, 563, 0x5494, 0x9B20},
    {u'L', 8216, 9779, 1564, 0x5783, 0x92E2},   {u'M', 9780, 10581, 802, 0x5988, 0x97AA},
    {u'N', 10582, 11043, 462, 0x4E78, 0x6712},  {u'O', 11044, 11077, 34, 0x5662, 0x616A},
    {u'P', 11078, 11678, 601, 0x5E0A, 0x66DD},  {u'Q', 11679, 12690, 1012, 0x4E03, 0x7FA4},
    {u'R', 12691, 13009, 319, 0x5184, 0x9DB8},  {u'S', 13010, 14305, 1296, 0x4EE8, 0x8736},
    {u'T', 14306, 15189, 884, 0x4ED6, 0x7C5C},  {u'W', 15190, 15809, 620, 0x5C72, 0x9DA9},
    {u'X', 15810, 17128, 1319, 0x5915, 0x9442}, {u'Y', 17129, 19123, 1995, 0x4E2B, 0x97FB},
    {u'Z', 19124, 20901, 1778, 0x5E00, 0x9D91},
};

class PinyinRankTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pinyin_rank_table_init(); }
};

TEST_F(PinyinRankTable, HoldsEveryRankOnce) {
    std::vector<int> seen(QN_PINYIN_RANK_COUNT, 0);
    for (int i = 0; i < QN_PINYIN_RANK_COUNT; ++i) {
        const uint16_t rank = pinyin_rank_table[i];
        // This must stop the test, since a larger rank would index past the end of seen.
        ASSERT_LT(rank, QN_PINYIN_RANK_COUNT) << "entry " << i;
        ++seen[rank];
    }
    // There are as many entries as ranks, so a rank missing here means that another one appears
    // more than once.
    for (int rank = 0; rank < QN_PINYIN_RANK_COUNT; ++rank) {
        EXPECT_EQ(seen[rank], 1) << "rank " << rank;
    }
}

TEST_F(PinyinRankTable, KeepsTheAnchoredRanks) {
    struct row {
        char16_t cp;
        int rank;
    };
    const row rows[] = {
        {0x5416, 0},     {0x963F, 1},     {0x554A, 2},     {0x9515, 3},     {0x9312, 4},
        {0x4E00, 17732}, {0x9FA5, 18848}, {0x4E2D, 20069}, {0x9D91, 20901},
    };
    for (const row& r : rows) {
        EXPECT_EQ(rank_of(r.cp), r.rank) << std::hex << "U+" << int(r.cp);
    }
    // A permutation with two ranks swapped still passes HoldsEveryRankOnce; fixing the ideograph
    // at each end of a stretch catches swaps that involve those ends.
    for (const letter_row& l : kLetters) {
        EXPECT_EQ(rank_of(l.first_ideograph), l.first_rank) << char(l.letter) << " first";
        EXPECT_EQ(rank_of(l.last_ideograph), l.last_rank) << char(l.letter) << " last";
    }
}

TEST_F(PinyinRankTable, EachLetterHoldsItsStretch) {
    int counts[128] = {};
    for (char16_t cp = QN_PINYIN_FIRST_IDEOGRAPH; cp <= QN_PINYIN_LAST_IDEOGRAPH; ++cp) {
        const char16_t letter = qn_get_char_letter(cp);
        // The assertion also guards the array: a full-width letter such as 0xFF21 would index far
        // beyond the 128 counters.
        ASSERT_TRUE(letter >= u'A' && letter <= u'Z') << std::hex << "U+" << int(cp);
        ++counts[letter];
    }
    for (const letter_row& l : kLetters) {
        // A count alone would miss two letters exchanging one ideograph each, so the edges are
        // checked as well.
        EXPECT_EQ(counts[l.letter], l.count) << char(l.letter);
        // Both edges of the stretch, so each boundary is seen from its two sides.
        EXPECT_EQ(qn_get_char_letter(l.first_ideograph), l.letter);
        EXPECT_EQ(qn_get_char_letter(l.last_ideograph), l.letter);
        // This checks the expected table against itself, for example 1065 - 186 + 1 = 880 for B.
        EXPECT_EQ(l.last_rank - l.first_rank + 1, l.count);
    }
    // Counters cannot be negative, so a zero sum means that each of the three is zero.
    EXPECT_EQ(counts[u'I'] + counts[u'U'] + counts[u'V'], 0);
}

TEST_F(PinyinRankTable, IndexLetterOfEveryKindOfCharacter) {
    struct row {
        char16_t ch;
        char16_t letter;
    };
    // U+4E00 and U+9FA5 are the two ends of the ideograph range; with U+4DFF and U+9FA6 they test
    // each limit from both sides.
    const row rows[] = {
        // Latin letters: ASCII upper-cased, full-width ones kept as they are.
        {u'q', u'Q'},
        {u'Q', u'Q'},
        {u'a', u'A'},
        {u'z', u'Z'},
        {0xFF21, 0xFF21},
        {0xFF41, 0xFF41},
        {0xFF5A, 0xFF5A},
        // Digits, signs and other scripts.
        {u'#', u'#'},
        {u'0', u'#'},
        {u'9', u'#'},
        {0xFF10, u'#'},
        {0, u'#'},
        {u' ', u'#'},
        {0x00E9, u'#'},
        {0x2605, u'#'},
        // Just outside the ideograph range, and a compatibility ideograph.
        {0x4DFF, u'#'},
        {0x9FA6, u'#'},
        {0xF900, u'#'},
        // Ideographs.
        {0x4E00, u'Y'},
        {0x9FA5, u'Y'},
        {0x4E2D, u'Z'},
        {0x963F, u'A'},
        {0x516B, u'B'},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_get_char_letter(r.ch), r.letter) << std::hex << "U+" << int(r.ch);
    }
}

// Entry 0 belongs to U+4E00, so overwriting it changes the rank that the lookup finds for that
// character. 20902 is the first value past the last rank, 20901, and 0xFFFF is the largest the
// entry can hold.
TEST_F(PinyinRankTable, RankBeyondTheListGivesNumberSign) {
    const uint16_t kept = pinyin_rank_table[0];
    for (uint16_t bad : {uint16_t{20902}, uint16_t{0xFFFF}}) {
        pinyin_rank_table[0] = bad;
        // A failed EXPECT lets the test run on to the restore below; an ASSERT would return with
        // the bad rank still in place.
        EXPECT_EQ(qn_get_char_letter(0x4E00), u'#') << bad;
    }
    // The table is global and filled once for the suite, so tests that run later in the same
    // process would otherwise read the bad rank.
    pinyin_rank_table[0] = kept;
}

}  // namespace
