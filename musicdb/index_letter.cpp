// Index letter of a character. An ideograph's letter comes from its pinyin rank: the order
// table puts every reading that begins with one letter into one stretch of ranks, so the
// letter is found by the first stretch whose end lies above the rank.
#include "musicdb/musicdb.h"

namespace {

struct letter_stretch {
    uint16_t next_first_rank;  // first rank of the following letter
    char16_t letter;
};

// No reading begins with i, u or v, so those letters have no stretch.
constexpr letter_stretch kLetterStretches[] = {
    {186, u'A'},   {1066, u'B'},  {2368, u'C'},  {3351, u'D'},  {3526, u'E'},  {4149, u'F'},
    {4982, u'G'},  {6020, u'H'},  {7653, u'J'},  {8216, u'K'},  {9780, u'L'},  {10582, u'M'},
    {11044, u'N'}, {11078, u'O'}, {11679, u'P'}, {12691, u'Q'}, {13010, u'R'}, {14306, u'S'},
    {15190, u'T'}, {15810, u'W'}, {17129, u'X'}, {19124, u'Y'}, {20902, u'Z'},
};

}  // namespace

char16_t qn_get_char_letter(char16_t ch) {
    if (qn_is_letter(ch)) {
        // ASCII only: full-width letters keep their own code points.
        return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
    }
    if (!qn_is_cjk(ch)) return u'#';
    const uint16_t rank = pinyin_rank_table[ch - QN_PINYIN_FIRST_IDEOGRAPH];
    for (const letter_stretch& s : kLetterStretches) {
        if (rank < s.next_first_rank) {
            return s.letter;
        }
    }
    return u'#';  // a rank beyond the list: only a damaged table holds one
}

char16_t qn_get_index_letter(const char16_t* text) {
    return text ? qn_get_char_letter(text[0]) : 0;
}
