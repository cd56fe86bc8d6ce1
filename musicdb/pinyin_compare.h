// The pinyin comparison: the order in which the library lists names, Chinese names falling among
// Latin ones by their pinyin reading. Included by musicdb.h; other modules include that header.
#pragma once

#include <cstdint>

// Character classes, in sort order (there is no class 4).
enum : int32_t {
    QN_CHAR_END = 0,     // the terminating 0
    QN_CHAR_LETTER = 1,  // A-Z, a-z, the full-width letters and the ideographs U+4E00..U+9FA5
    QN_CHAR_DIGIT = 2,   // 0-9 and the full-width digits
    QN_CHAR_PUNCT = 3,
    QN_CHAR_OTHER = 5,
};

// 1 when the character is in the set, else 0.
int32_t qn_is_cjk(char16_t c);
int32_t qn_is_digit(char16_t c);
int32_t qn_is_letter(char16_t c);
int32_t qn_is_punct(char16_t c);
int32_t qn_char_class(char16_t c);
// -1 for U+2605 (black star), -2 for U+2606 (white star), 0 otherwise: names beginning with a
// star sort after all others, the white star last.
int32_t qn_star_class(char16_t c);

// The index letter of a text: qn_get_char_letter of its first character ('#' for an empty
// text), 0 for a null text.
char16_t qn_get_index_letter(const char16_t* text);

// Both compare 0-terminated texts: negative when a sorts first, positive when b does, 0 when
// they are equal; only the sign carries meaning. A null a sorts first, then a null b last.
int32_t qn_pinyin_compare(const char16_t* a, const char16_t* b);
// The ordering pass: star marks, the extension from the last full stop, classes, digit runs by
// value, letters without ASCII case, ideographs by pinyin rank.
int32_t qn_pinyin_compare_order(const char16_t* a, const char16_t* b);
// The tie-break over the punctuation characters alone: -1, 0 or 1.
int32_t qn_pinyin_compare_punct(const char16_t* a, const char16_t* b);
// Difference of the sort keys of two characters: ASCII lower-cased code points, an ideograph
// 0x4E00 plus its rank.
int32_t qn_pinyin_compare_char(char16_t a, char16_t b);

// The SQLite collation "pinyin", registered for UTF-16 text in the machine's byte order with no
// user data: each text ends at its byte length (SQLite's texts carry no terminator) or at a 0
// unit, whichever comes first.
int qn_pinyin_collate(void* user_data, int length_a, const void* a, int length_b, const void* b);
