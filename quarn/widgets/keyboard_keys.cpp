// The keyboard's key tables: which key code each key has on each page, the characters a code
// enters, and where the keys lie. Every page shares one grid of five columns and four rows; the
// letter pages have a double-width space key, the digit and symbol pages a nineteenth key.
//
//   col:   0      1      2      3      4
//   row 0: 0      1      2      3      4 (delete)
//   row 1: 5      6      7      8      9
//   row 2: 10     11     12     13     14 (done, taller)
//   row 3: 15 <   16 >   17 ..........  (letters: 17 is the wide space)
//                        17     18      (digits, symbols: 18 is the space)
#include <iterator>

#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/keyboard_private.h"

namespace qn_kbd {

namespace {

constexpr int32_t kPageCodes[4][kMaxKeys] = {
    {11, 23, 24, 25, 35, 13, 26, 27, 28, 39, 40, 29, 30, 31, 34, 32, 33, 36, -1},
    {11, 14, 15, 16, 35, 13, 17, 18, 19, 38, 40, 20, 21, 22, 34, 32, 33, 36, -1},
    {11, 2, 3, 4, 35, 13, 5, 6, 7, 12, 40, 8, 9, 10, 34, 32, 33, 1, 37},
    {11, 42, 43, 44, 35, 13, 45, 46, 47, 51, 40, 48, 49, 50, 34, 32, 33, 41, 37},
};

struct chars_row {
    int32_t code;
    const char16_t* chars;
};

// Letters by page: the same codes mean different cases.
constexpr chars_row kLowerChars[] = {
    {23, u"._@#/"}, {24, u"abc"},  {25, u"def"}, {26, u"ghi"},  {27, u"jkl"},
    {28, u"mno"},   {29, u"pqrs"}, {30, u"tuv"}, {31, u"wxyz"}, {36, u" "},
};
constexpr chars_row kUpperChars[] = {
    {14, u"._@#/"}, {15, u"ABC"},  {16, u"DEF"}, {17, u"GHI"},  {18, u"JKL"},
    {19, u"MNO"},   {20, u"PQRS"}, {21, u"TUV"}, {22, u"WXYZ"}, {36, u" "},
};
constexpr chars_row kDigitChars[] = {
    {1, u"0"}, {2, u"1"}, {3, u"2"}, {4, u"3"},  {5, u"4"},    {6, u"5"},
    {7, u"6"}, {8, u"7"}, {9, u"8"}, {10, u"9"}, {12, u".,:"}, {37, u" "},
};
constexpr chars_row kSymbolChars[] = {
    {41, u".,"},   {42, u"!?"},  {43, u"()[]"}, {44, u"/\\|"}, {45, u"$%"},    {46, u"@#&"},
    {47, u"+-*^"}, {48, u"_{}"}, {49, u":;"},   {50, u"<>="},  {51, u"'\"`~"}, {37, u" "},
};

struct chars_table {
    const chars_row* rows;
    int32_t count;
};

constexpr chars_table kChars[4] = {
    {kLowerChars, int32_t(std::size(kLowerChars))},
    {kUpperChars, int32_t(std::size(kUpperChars))},
    {kDigitChars, int32_t(std::size(kDigitChars))},
    {kSymbolChars, int32_t(std::size(kSymbolChars))},
};

// The grid of the two looks: theme setting 0, and every other theme.
struct grid {
    int32_t rows[4];
    int32_t key_height;
};
constexpr int32_t kColumns[5] = {3, 75, 147, 219, 291};
constexpr int32_t kKeyWidth = 66;
constexpr int32_t kDoneHeight = 69;
constexpr grid kGrids[2] = {{{9, 63, 117, 171}, 42}, {{2, 47, 92, 137}, 40}};

bool valid_page(int32_t page) { return page >= 0 && page < 4; }

bool letter_page(int32_t page) { return page == QN_KEYBOARD_LOWER || page == QN_KEYBOARD_UPPER; }

}  // namespace

int32_t key_count(int32_t page) {
    if (!valid_page(page)) return 0;
    return letter_page(page) ? kKeysLetters : kKeysDigits;
}

int32_t key_code(int32_t page, int32_t index) {
    if (index < 0 || index >= key_count(page)) return -1;
    return kPageCodes[page][index];
}

wmt_rect key_rect(int32_t page, int32_t index) {
    const grid& g = kGrids[sys_data_get(SYS_DATA_THEME) == 0 ? 0 : 1];
    if (index < 15) {
        const int32_t h = index == 14 ? kDoneHeight : g.key_height;
        return {kColumns[index % 5], g.rows[index / 5], kKeyWidth, h};
    }
    const int32_t column = index - 15;
    const bool wide_space = letter_page(page) && index == 17;
    return {kColumns[column], g.rows[3], wide_space ? 2 * kKeyWidth + 6 : kKeyWidth, g.key_height};
}

const char16_t* key_chars(int32_t page, int32_t code) {
    if (!valid_page(page)) return nullptr;
    const chars_table& table = kChars[page];
    for (int32_t i = 0; i < table.count; ++i)
        if (table.rows[i].code == code) return table.rows[i].chars;
    return nullptr;
}

int32_t hit_test(int32_t page, int32_t x, int32_t y) {
    for (int32_t i = 0; i < key_count(page); ++i) {
        const wmt_rect r = key_rect(page, i);
        if (r.x < x && x <= r.x + r.w && r.y < y && y <= r.y + r.h) return i;
    }
    return -1;
}

}  // namespace qn_kbd
