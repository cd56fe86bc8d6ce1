// Character classes of the pinyin order: the sort puts every name's characters into end,
// letter, digit, punctuation and other, in that order, and the two star marks put marked names
// behind all others. Plain range tests and single values: they run at every position of every
// comparison inside whole-table sorts, so they use no tables and no locale.
#include "musicdb/musicdb.h"

int32_t qn_is_cjk(char16_t c) {
    return c >= QN_PINYIN_FIRST_IDEOGRAPH && c <= QN_PINYIN_LAST_IDEOGRAPH;
}

int32_t qn_is_digit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }

int32_t qn_is_letter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A);
}

int32_t qn_is_punct(char16_t c) {
    if ((c >= 0x0020 && c <= 0x002F) || (c >= 0xFF01 && c <= 0xFF0F)) return 1;
    // ':', '<', '>', '?', '\', '|' and the ideographic full stop are deliberately absent: they
    // count as other characters and sort after all punctuation.
    switch (c) {
    case u';':
    case u'=':
    case u'@':
    case u'[':
    case u']':
    case u'^':
    case u'_':
    case u'`':
    case u'{':
    case u'}':
    case u'~':
    case 0x2014:
    case 0x3000:
    case 0x3001:
    case 0x3008:
    case 0x3009:
    case 0x300A:
    case 0x300B:
    case 0x3010:
    case 0x3011:
    case 0x3016:
    case 0x3017:
    case 0xFF3B:
    case 0xFF3D:
    case 0xFF3F:
    case 0xFF5B:
    case 0xFF5D:
        return 1;
    default:
        return 0;
    }
}

int32_t qn_char_class(char16_t c) {
    if (c == 0) return QN_CHAR_END;
    if (qn_is_digit(c)) return QN_CHAR_DIGIT;
    if (qn_is_punct(c)) return QN_CHAR_PUNCT;
    if (qn_is_cjk(c) || qn_is_letter(c)) return QN_CHAR_LETTER;
    return QN_CHAR_OTHER;
}

int32_t qn_star_class(char16_t c) {
    if (c == 0x2605) return -1;  // black star
    if (c == 0x2606) return -2;  // white star
    return 0;
}
