// UTF-16 <-> UTF-8 with surrogate pairs. Both directions share one table of sequence forms;
// the five- and six-byte rows stay in it so that decoding walks every lead-byte pattern, and
// the U+10FFFF limit refuses whatever they carry.
#include "quarn/system/utf.h"

namespace {

struct utf8_form {
    uint8_t mask;   // lead-byte bits that identify the form
    uint8_t fixed;  // their value
    int32_t shift;  // payload shift of the lead byte
    uint32_t lowest;
    uint32_t highest;
};

constexpr utf8_form kForms[] = {
    {.mask = 0x80, .fixed = 0x00, .shift = 0, .lowest = 0, .highest = 0x7F},
    {.mask = 0xE0, .fixed = 0xC0, .shift = 6, .lowest = 0x80, .highest = 0x7FF},
    {.mask = 0xF0, .fixed = 0xE0, .shift = 12, .lowest = 0x800, .highest = 0xFFFF},
    {.mask = 0xF8, .fixed = 0xF0, .shift = 18, .lowest = 0x10000, .highest = 0x1FFFFF},
    {.mask = 0xFC, .fixed = 0xF8, .shift = 24, .lowest = 0x200000, .highest = 0x3FFFFFF},
    {.mask = 0xFE, .fixed = 0xFC, .shift = 30, .lowest = 0x4000000, .highest = 0x7FFFFFFF},
};

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool is_surrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDFFF; }
bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

int32_t qn_utf8_encode_char(uint32_t code_point, char* out, int32_t room) {
    if (code_point > kMaxCodePoint || is_surrogate(code_point)) return -1;
    for (int32_t i = 0; i < int32_t(sizeof kForms / sizeof kForms[0]); ++i) {
        const utf8_form& f = kForms[i];
        if (code_point > f.highest) continue;
        int32_t length = i + 1;
        if (room < length) return -1;
        if (!out) return length;
        out[0] = char(f.fixed | (code_point >> f.shift));
        for (int32_t shift = f.shift - 6, k = 1; shift >= 0; shift -= 6, ++k)
            out[k] = char(0x80 | ((code_point >> shift) & 0x3F));
        return length;
    }
    return -1;
}

int32_t qn_utf8_decode_char(const char* in, uint32_t* code_point) {
    if (!in) return -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(in);
    const uint8_t lead = bytes[0];
    uint32_t value = lead;
    for (int32_t i = 0; i < int32_t(sizeof kForms / sizeof kForms[0]); ++i) {
        const utf8_form& f = kForms[i];
        if ((lead & f.mask) == f.fixed) {
            value &= f.highest;
            if (value < f.lowest || value > kMaxCodePoint || is_surrogate(value)) return -1;
            if (code_point) *code_point = value;
            return i + 1;
        }
        // Not this form: the sequence goes on, so the next byte must be a continuation byte.
        // Reading stops at the first byte that is not one, a terminator included.
        if (i + 1 == int32_t(sizeof kForms / sizeof kForms[0])) break;
        const uint8_t next = bytes[i + 1];
        if ((next & 0xC0) != 0x80) return -1;
        value = (value << 6) | (next & 0x3F);
    }
    return -1;
}

int32_t qn_utf16_to_utf8(const char16_t* text, char* out, int32_t room) {
    if (!text) return 0;
    int32_t written = 0;
    const char16_t* p = text;
    // With a null output only counting happens, and the room is never used up.
    while (!out || written < room) {
        uint32_t unit = *p++;
        if (unit < 0x80) {
            if (out) out[written] = char(unit);
            ++written;
            if (unit == 0) break;
            continue;
        }
        uint32_t code_point = unit;
        if (is_high_surrogate(unit)) {
            if (!is_low_surrogate(*p)) continue;  // lone high surrogate: dropped
            code_point = 0x10000 + ((unit & 0x3FF) << 10) + (*p++ & 0x3FF);
        } else if (is_low_surrogate(unit)) {
            continue;  // lone low surrogate: dropped
        }
        int32_t n = qn_utf8_encode_char(code_point, out ? out + written : nullptr,
                                        out ? room - written : 4);
        // A character that no longer fits ends the text here: skipping it and going on would
        // hand back a text with a character missing from its middle.
        if (n < 0) break;
        written += n;
    }
    return written;
}

int32_t qn_utf8_to_utf16(const char* text, char16_t* out, int32_t room) {
    if (!text) return 0;
    int32_t written = 0;
    const char* p = text;
    while (!out || written < room) {
        const uint8_t lead = uint8_t(*p);
        if (lead < 0x80) {
            if (out) out[written] = char16_t(lead);
            ++written;
            ++p;
            if (lead == 0) break;
            continue;
        }
        uint32_t value = 0;
        int32_t n = qn_utf8_decode_char(p, &value);
        if (n < 0) return -1;
        p += n;
        if (value < 0x10000) {
            if (out) out[written] = char16_t(value);
            ++written;
            continue;
        }
        if (out && room - written < 2) break;  // never half a pair
        if (out) {
            out[written] = char16_t(0xD800 | ((value - 0x10000) >> 10));
            out[written + 1] = char16_t(0xDC00 | ((value - 0x10000) & 0x3FF));
        }
        written += 2;
    }
    return written;
}

bool qn_utf16_closes_line(char16_t c) {
    static constexpr char16_t kClosing[] =
        u".,!?;:)]}%\u2019\u201D\u2026\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015"
        u"\u3017\u3019\u301B\u301E\u30FB\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F"
        u"\uFF3D\uFF5D\uFF60\uFF61\uFF64";
    for (char16_t k : kClosing)
        if (k != 0 && k == c) return true;
    return false;
}
