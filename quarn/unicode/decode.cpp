// Decoding byte text into 16-bit text. One loop serves every code page: it stores one unit per
// step and stops after storing a 0, which the terminator gives and so does any character
// without a mapping, or when the buffer is full (then without a terminator).
#include "quarn/unicode/decode_private.h"
#include "quarn/unicode/unicode.h"

namespace qn_unicode {
namespace {

struct two_byte_page {
    int32_t id;
    table_id table;
    uint32_t low;  // codes outside low..high are unmapped even when the table holds them
    uint32_t high;
    bool single_katakana;  // bytes A1..DF are one-byte characters looked up as codes 00A1..00DF
};

// CP932's half-width katakana are single bytes; taking them as lead bytes would swallow the next
// character and end the text, so they are looked up alone (the table carries them first).
constexpr two_byte_page kTwoBytePages[] = {
    {.id = 4, .table = kGb18030, .low = 0x8140, .high = 0xFE4F, .single_katakana = false},
    {.id = 5, .table = kBig5, .low = 0xA140, .high = 0xF9FE, .single_katakana = false},
    {.id = 6, .table = kCp949, .low = 0x8141, .high = 0xFDFE, .single_katakana = false},
    {.id = 7, .table = kCp932, .low = 0x0000, .high = 0xFC4B, .single_katakana = true},
};

const two_byte_page* two_byte_page_of(int32_t id) {
    for (const two_byte_page& p : kTwoBytePages)
        if (p.id == id) return &p;
    return nullptr;
}

// Runs `step` (which answers the next unit, or -1 for an unmapped character) until a 0 is
// stored or the buffer is full.
template <typename Step>
int32_t decode(const uint8_t* s, char16_t* out, int32_t capacity, Step step) {
    int32_t n = 0;
    while (n < capacity) {
        int32_t unit = step(&s);
        if (unit < 0) unit = 0;
        out[n] = char16_t(unit);
        if (unit == 0) return n + 1;
        ++n;
    }
    return n + 1;
}

bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// One UTF-8 step. Overlong forms and surrogates are taken as they come; a sequence that is not
// a whole one-, two- or three-byte form gives 0x7F and decoding goes on at the next byte.
// A continuation test fails on the terminator, so no byte past it is read.
int32_t utf8_step(const uint8_t** p) {
    const uint8_t* s = *p;
    if (s[0] < 0x80) {
        *p = s + 1;
        return s[0];
    }
    if ((s[0] & 0xE0) == 0xC0 && continuation(s[1])) {
        *p = s + 2;
        return ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    }
    if ((s[0] & 0xF0) == 0xE0 && continuation(s[1]) && continuation(s[2])) {
        *p = s + 3;
        return ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    }
    *p = s + 1;
    return 0x7F;
}

int32_t two_byte_step(const two_byte_page& page, table_view t, const uint8_t** p) {
    const uint8_t* s = *p;
    const uint8_t lead = s[0];
    if (lead < 0x80) {
        *p = s + 1;
        return lead;
    }
    if (page.single_katakana && lead >= 0xA1 && lead <= 0xDF) {
        *p = s + 1;
        return search_by_code(t, lead);
    }
    const uint32_t code = uint32_t(lead) * 256 + s[1];
    *p = s + (s[1] ? 2 : 1);
    if (code < page.low || code > page.high) return -1;
    return search_by_code(t, code);
}

}  // namespace
}  // namespace qn_unicode

using namespace qn_unicode;

int32_t qn_utf8_to_ucs2(const char* source, char16_t* destination, int32_t capacity) {
    if (!source || !destination) return -1;
    return decode(reinterpret_cast<const uint8_t*>(source), destination, capacity, utf8_step);
}

int32_t qn_mbcs_to_ucs2(int32_t code_page, const char* source, char16_t* destination,
                        int32_t capacity) {
    code_page = resolve_code_page(code_page);
    if (code_page == QN_CP_NONE) return 0;
    const auto* s = reinterpret_cast<const uint8_t*>(source);
    if (code_page == QN_CP_UTF8) return qn_utf8_to_ucs2(source, destination, capacity);
    if (const two_byte_page* page = two_byte_page_of(code_page)) {
        if (!source || !destination) return -1;
        const table_view t = table(page->table);
        return decode(s, destination, capacity,
                      [&](const uint8_t** p) { return two_byte_step(*page, t, p); });
    }
    if (single_byte_rule rule = single_byte_rule_of(code_page)) {
        if (!source || !destination) return -1;
        return decode(s, destination, capacity, [rule](const uint8_t** p) {
            const uint8_t b = *(*p)++;
            return b < 0x80 ? int32_t(b) : rule(b);
        });
    }
    return -1;
}
