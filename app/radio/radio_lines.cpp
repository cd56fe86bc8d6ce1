// Splitting the lines of the station, province and own-station files. The files come from the
// network or the user: every field and token has a fixed limit, and a field cut at its limit
// ends at a whole UTF-8 character so that no half character reaches the database or a screen.
#include <cstring>

#include "app/radio/radio_private.h"
#include "quarn/system/utf.h"

namespace qn_radio {

void copy_cut(char* out, int32_t size, const char* source, int32_t length) {
    if (size <= 0) return;
    int32_t n = length >= 0 ? length : int32_t(std::strlen(source));
    if (n > size - 1) {
        n = size - 1;
        // Back off the continuation bytes and the lead byte of a character cut in two.
        int32_t k = n;
        while (k > 0 && (uint8_t(source[k]) & 0xC0) == 0x80) --k;
        if (k < n || (uint8_t(source[n]) & 0xC0) == 0x80) n = k;
    }
    std::memcpy(out, source, size_t(n));
    out[n] = 0;
}

namespace {

bool line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void split_fields(const char* line, fields* out) {
    std::memset(out, 0, sizeof *out);
    const char* p = line;
    while (*p && out->count < kFields) {
        while (*p == ' ') ++p;
        char raw[kLineBytes];
        int32_t n = 0;
        for (; *p && *p != ','; ++p)
            if (!line_end(*p) && n < kLineBytes - 1) raw[n++] = *p;
        raw[n] = 0;
        copy_cut(out->text[out->count], kFieldBytes, raw, n);
        ++out->count;
        if (*p != ',') break;
        ++p;
    }
}

bool split_province(const char* line, province_tokens* out) {
    std::memset(out, 0, sizeof *out);
    if (line_end(line[0]) || line[0] == 0) return false;
    char token[3][kLineBytes];
    int32_t length[3] = {0, 0, 0};
    int32_t index = 0;
    for (const char* p = line; *p && index < 3; ++p) {
        if (*p == ' ') {
            if (p[1] != ' ') ++index;  // a run of blanks ends a token once
            continue;
        }
        if (line_end(*p)) continue;
        token[index][length[index]++] = *p;
    }
    if (length[0] == 0) return false;
    copy_cut(out->name, kFieldBytes, token[0], length[0]);
    copy_cut(out->table, kTableTokenBytes, token[2], length[2]);
    return true;
}

}  // namespace qn_radio

void qn_radio_station_set_name(radio_station* station, const char16_t* name) {
    if (!station || !name) return;
    char whole[260 * 4] = {};
    qn_utf16_to_utf8(name, whole, sizeof whole - 1);
    qn_radio::copy_cut(station->name, sizeof station->name, whole);
}
