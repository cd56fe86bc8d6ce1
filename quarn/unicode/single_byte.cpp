// The single-byte code pages (ids 8 to 17). Bytes below 0x80 are themselves everywhere; above,
// most pages are a shift of a Unicode block with a few exceptions, and three pages look some
// bytes up in their table files.
#include <cstddef>

#include "quarn/unicode/decode_private.h"

namespace qn_unicode {
namespace {

struct byte_pair {
    uint8_t byte;
    char16_t unit;
};

template <size_t N>
int32_t find_pair(const byte_pair (&pairs)[N], uint8_t b) {
    for (const byte_pair& p : pairs)
        if (p.byte == b) return p.unit;
    return -1;
}

int32_t iso8859_1(uint8_t b) { return b; }

int32_t iso8859_2(uint8_t b) {
    if (b <= 0xA0) return b;
    // Bytes 0xA1 to 0xFF need the table; while it is not loaded the view is empty and each of them
    // gives -1.
    return scan_by_code(table(kIso8859_2), b);
}

int32_t iso8859_5(uint8_t b) {
    if (b <= 0xA0 || b == 0xAD) return b;
    // 0xB0 + 0x360 = 0x410, the Cyrillic capital A.
    if (b <= 0xEF) return b + 0x360;
    return scan_by_code(table(kIso8859_5), b);
}

int32_t iso8859_6(uint8_t b) {
    if (b <= 0xA4 || b == 0xAD) return b;
    // Unmapped bytes make the decode loop store a 0 and end the text there. The shift below is
    // left with 0xA5 to 0xF2 except 0xAD, so 0xC7 gives 0x627.
    if (b >= 0xF3) return -1;
    return b + 0x560;
}

constexpr byte_pair kGreek[] = {
    {0xA1, 0x2018}, {0xA2, 0x2019}, {0xA4, 0x20AC}, {0xA5, 0x20AF}, {0xAF, 0x2015},
};
bool greek_keeps(uint8_t b) {
    return b <= 0xA0 || b == 0xA3 || (b >= 0xA6 && b <= 0xA9) || (b >= 0xAB && b <= 0xAD) ||
           (b >= 0xB0 && b <= 0xB3) || b == 0xB7 || b == 0xBB || b == 0xBD;
}
int32_t iso8859_7(uint8_t b) {
    // The pairs go first because greek_keeps does not list them: 0xA4 would otherwise shift to
    // 0x374 instead of becoming the euro sign, 0x20AC. A plain letter shifts as 0xC1 + 0x2D0 =
    // 0x391.
    int32_t u = find_pair(kGreek, b);
    if (u >= 0) return u;
    return greek_keeps(b) ? b : b + 0x2D0;
}

constexpr byte_pair kHebrew[] = {
    {0xAA, 0x00D7}, {0xBA, 0x00F7}, {0xDF, 0x2017}, {0xFD, 0x200E}, {0xFE, 0x200F},
};
int32_t iso8859_8(uint8_t b) {
    int32_t u = find_pair(kHebrew, b);
    if (u >= 0) return u;
    // 0xE0 + 0x4F0 = 0x5D0, the Hebrew alef; 0xFB, just past the range, stays 0xFB.
    return (b >= 0xE0 && b <= 0xFA) ? b + 0x4F0 : b;
}

constexpr byte_pair kTurkish[] = {
    {0xD0, 0x011E}, {0xDD, 0x0130}, {0xDE, 0x015E}, {0xF0, 0x011F}, {0xFD, 0x0131}, {0xFE, 0x015F},
};
int32_t iso8859_9(uint8_t b) {
    int32_t u = find_pair(kTurkish, b);
    return u >= 0 ? u : b;
}

// 0xA1 + 0xD60 = 0xE01, the first Thai letter.
int32_t tis620(uint8_t b) { return b >= 0xA1 ? b + 0xD60 : b; }

constexpr byte_pair kLatin9[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};
int32_t iso8859_15(uint8_t b) {
    int32_t u = find_pair(kLatin9, b);
    return u >= 0 ? u : b;
}

int32_t windows_1258(uint8_t b) {
    table_view t = table(kWindows1258);
    // Tells a table that is not loaded from a byte the table does not list. Without this test the
    // scan's -1 would let every byte through as itself.
    if (!t.records) return -1;
    int32_t u = scan_by_code(t, b);
    return u >= 0 ? u : b;
}

struct single_byte_page {
    int32_t id;
    int32_t (*high_byte)(uint8_t b);  // a byte of 0x80 or above: its unit, or -1 unmapped
};

constexpr single_byte_page kPages[] = {
    {.id = 8, .high_byte = iso8859_1},   {.id = 9, .high_byte = iso8859_2},
    {.id = 10, .high_byte = iso8859_5},  {.id = 11, .high_byte = iso8859_6},
    {.id = 12, .high_byte = iso8859_7},  {.id = 13, .high_byte = iso8859_8},
    {.id = 14, .high_byte = iso8859_9},  {.id = 15, .high_byte = tis620},
    {.id = 16, .high_byte = iso8859_15}, {.id = 17, .high_byte = windows_1258},
};

}  // namespace

// The rule expects bytes of 0x80 or above; qn_mbcs_to_ucs2 handles lower ones itself and answers
// -1 when it gets null here.
single_byte_rule single_byte_rule_of(int32_t code_page) {
    for (const single_byte_page& p : kPages)
        if (p.id == code_page) return p.high_byte;
    return nullptr;
}

}  // namespace qn_unicode
