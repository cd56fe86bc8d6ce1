// Encoding 16-bit text into bytes: UTF-8 (each unit on its own) and the two-byte part of
// GB18030. The general entry point honours the caller's byte count, writing only whole
// characters and always a terminator; the direct UTF-8 and GB18030 calls keep their unbounded
// forms for callers that size their buffers by the text.
#include <climits>

#include "quarn/unicode/decode_private.h"
#include "quarn/unicode/unicode.h"

namespace qn_unicode {
namespace {

// Bytes of UTF-8 before the terminator; writes only while a whole character and the terminator
// fit in `room` bytes.
int32_t utf8_encode(const char16_t* s, uint8_t* d, int64_t room) {
    int64_t n = 0;
    for (; *s; ++s) {
        const uint32_t u = *s;
        const int len = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (n + len + 1 > room) break;
        if (len == 1) {
            d[n] = uint8_t(u);
        } else if (len == 2) {
            d[n] = uint8_t(0xC0 | (u >> 6));
            d[n + 1] = uint8_t(0x80 | (u & 0x3F));
        } else {
            d[n] = uint8_t(0xE0 | (u >> 12));
            d[n + 1] = uint8_t(0x80 | ((u >> 6) & 0x3F));
            d[n + 2] = uint8_t(0x80 | (u & 0x3F));
        }
        n += len;
    }
    if (room > 0) d[n] = 0;
    return int32_t(n);
}

// Characters converted plus one. At most `units` source units; writes only while a whole
// character and a terminator fit in `room` bytes. A unit without a code ends the text.
int32_t gb18030_encode(const char16_t* s, uint8_t* d, int32_t units, int64_t room) {
    const table_view t = table(kUnicodeGb18030);
    int32_t converted = 0;
    int64_t n = 0;
    for (int32_t i = 0; i < units; ++i) {
        const uint32_t u = s[i];
        int32_t code = -1;
        if (u != 0) code = u < 0x80 ? int32_t(u) : u == 0x20AC ? 0x80 : search_by_unit(t, u);
        if (code < 0 || u == 0) {
            d[n] = 0;
            return converted + 1;
        }
        const int len = (u < 0x80 || u == 0x20AC) ? 1 : 2;
        if (n + len + 1 > room) {
            d[n] = 0;
            return converted + 1;
        }
        if (len == 1) {
            d[n] = uint8_t(code);
        } else {
            d[n] = uint8_t(code >> 8);
            d[n + 1] = uint8_t(code);
        }
        n += len;
        ++converted;
    }
    return converted + 1;
}

}  // namespace
}  // namespace qn_unicode

using namespace qn_unicode;

int32_t qn_ucs2_to_utf8(const char16_t* source, char* destination) {
    if (!source || !destination) return 0;
    return utf8_encode(source, reinterpret_cast<uint8_t*>(destination), INT64_MAX);
}

int32_t qn_ucs2_to_gb18030(const char16_t* source, char* destination, int32_t count) {
    if (!source || !destination) return 0;
    return gb18030_encode(source, reinterpret_cast<uint8_t*>(destination), count, INT64_MAX);
}

int32_t qn_ucs2_to_mbcs(int32_t code_page, const char16_t* source, char* destination,
                        int32_t count) {
    code_page = resolve_code_page(code_page);
    if (code_page == QN_CP_NONE) return 0;
    if (code_page != QN_CP_UTF8 && code_page != QN_CP_GB18030) return -1;
    if (!source || !destination || count <= 0) return 0;
    auto* d = reinterpret_cast<uint8_t*>(destination);
    if (code_page == QN_CP_UTF8) return utf8_encode(source, d, count);
    return gb18030_encode(source, d, INT32_MAX, count);
}
