// Track-information lines: the Qobuz description, performers and release sections, and the
// word wrap that turns a long text into value lines no wider than the list.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/qobuz/qobuz_private.h"
#include "quarn/graphics/font.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

// Turns a Qobuz track record into lines on a list: a section title, then value lines that fit a
// width of 340 as the font measures it. Description and performers are converted by `info_utf16`
// and cut up by `qn_info_wrap_text`, which takes one line at a time at the break `next_break`
// finds; the date is a single line. The font's size is set before the text is measured, and the
// font keeps that size afterwards.
constexpr int32_t kDescriptionWidth = 340;
// The longest text a line takes, in UTF-16 units. `info_line_append` copies into a zeroed line and
// relies on its text field having room for at least one unit more, the terminator.
constexpr size_t kPieceMax = 259;

int32_t width_of(qn_font* font, const char16_t* text, size_t count) {
    int32_t w = 0, h = 0;
    font->ops.measure(font, text, int32_t(count), &w, &h);
    return w;
}

// The length of the next line of `rest` (wider than `limit`): the longest prefix from the guess
// downwards that fits and ends in a space; without one, the longest prefix that fits, at least
// one character, so every turn takes something and the wrap ends.
size_t next_break(qn_font* font, const std::u16string& rest, int32_t limit, int32_t rest_width) {
    // Estimates the break from the average character width, rounded and then one more: 100
    // characters measuring 1000 against a limit of 340 give 34 + 1 = 35. The division needs a
    // nonzero `rest_width`, which holds because the wrap loop comes here only when the text is
    // wider than the limit.
    const double guess_f =
        std::floor(double(limit) / double(rest_width) * double(rest.size()) + 0.5) + 1.0;
    size_t guess = guess_f < 1.0 ? 1 : size_t(guess_f);
    // Ten characters measuring 341 against 340 give 10 + 1 = 11, past the end, so the estimate is
    // cut back to 10.
    if (guess > rest.size()) guess = rest.size();
    // The space stays on the line it ends and counts towards its width; the next line starts right
    // after it.
    for (size_t n = guess; n >= 1; --n)
        if (rest[n - 1] == u' ' && width_of(font, rest.data(), n) <= limit) return n;
    // The average can miss in either direction, so the prefix first shrinks until it fits and then
    // grows while one more character still fits.
    size_t n = guess;
    while (n > 1 && width_of(font, rest.data(), n) > limit) --n;
    while (n < rest.size() && width_of(font, rest.data(), n + 1) <= limit) ++n;
    return n;
}

void section(qn_list* lines, const char16_t* title) {
    info_line_append(lines, QN_INFO_SECTION, title, std::char_traits<char16_t>::length(title));
}

// Without a font nothing can be measured, so the text goes in as one line, which
// `info_line_append` cuts to 259 units.
void wrap(qn_font* font, const std::u16string& text, qn_list* lines) {
    if (font == nullptr) {
        if (!text.empty()) info_line_append(lines, QN_INFO_VALUE, text.data(), text.size());
        return;
    }
    qn_info_wrap_text(font, text.c_str(), kDescriptionWidth, lines);
}

// Wraps each piece between carriage returns on its own, so "A\rB" gives the lines "A" and "B". An
// empty piece adds no line, and a piece keeps only its first 259 units.
void performers(qn_font* font, const std::u16string& text, qn_list* lines) {
    if (text.find(u'\r') == std::u16string::npos) {
        wrap(font, text, lines);
        return;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\r', start);
        std::u16string piece = text.substr(start, end == std::u16string::npos ? end : end - start);
        if (piece.size() > kPieceMax) piece.resize(kPieceMax);
        wrap(font, piece, lines);
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
}

// Writes the local date without zero padding: 1700000000 gives 2023/11/14 in UTC. A negative time
// still adds a line, with empty text.
void release_date(int32_t released_at, qn_list* lines) {
    char date[32] = "";
    if (released_at > 0) {
        const time_t t = released_at;
        struct tm local {};
        if (localtime_r(&t, &local) != nullptr)
            std::snprintf(date, sizeof date, "%d/%d/%d", local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday);
    }
    const std::u16string text = info_utf16(date);
    info_line_append(lines, QN_INFO_VALUE, text.data(), text.size());
}

}  // namespace

std::u16string info_utf16(const char* text) {
    std::u16string out;
    if (text == nullptr) return out;
    // The first call only asks for the size; zero or a negative answer gives an empty string. The
    // last resize drops the terminator from the string's length.
    const int32_t units = qn_utf8_to_utf16(text, nullptr, 0);
    if (units > 0) {
        out.resize(size_t(units));
        qn_utf8_to_utf16(text, out.data(), units);
        out.resize(std::char_traits<char16_t>::length(out.c_str()));
    }
    return out;
}

void info_line_append(qn_list* lines, int32_t kind, const char16_t* text, size_t length) {
    qn_info_line line{};
    const size_t n = length < kPieceMax ? length : kPieceMax;
    std::memcpy(line.text, text, n * sizeof(char16_t));
    line.kind = kind;
    qn_list_append(lines, &line);
}

int32_t qn_info_wrap_text(qn_font* font, const char16_t* text, int32_t width, qn_list* lines) {
    if (font == nullptr || text == nullptr || text[0] == 0) return -1;
    const int32_t size = 16 + sys_data_font_offset();
    font->ops.set_size(font, size, size);
    std::u16string rest(text);
    int32_t rest_width = width_of(font, rest.data(), rest.size());
    while (rest_width > width) {
        const size_t n = next_break(font, rest, width, rest_width);
        info_line_append(lines, QN_INFO_VALUE, rest.data(), n);
        rest.erase(0, n);
        // The last break took all the remaining text; returning here avoids an empty closing line.
        if (rest.empty()) return 0;
        rest_width = width_of(font, rest.data(), rest.size());
    }
    info_line_append(lines, QN_INFO_VALUE, rest.data(), rest.size());
    return 0;
}

void qobuz_description_lines_in(qn_font* font, const qn_info_record* record, qn_list* lines) {
    if (record == nullptr || lines == nullptr) return;
    if (record->album_description && record->album_description[0]) {
        section(lines, u"Description : ");
        wrap(font, info_utf16(record->album_description), lines);
    }
    if (record->artists && record->artists[0]) {
        section(lines, u"Performers : ");
        performers(font, info_utf16(record->artists), lines);
    }
    if (record->released_at != 0) {
        section(lines, u"Released_at : ");
        release_date(record->released_at, lines);
    }
}

void qn_qobuz_description_lines(const qn_info_record* record, qn_list* lines) {
    qobuz_description_lines_in(qn_guimain_get_font(0), record, lines);
}
