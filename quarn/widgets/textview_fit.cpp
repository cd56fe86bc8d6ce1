// Fitting text into a text view: the "..." shortening, which starts from a proportional estimate
// of the characters that fit and then measures prefixes, and the wrap into at most eight lines,
// which ends a text that does not fit in "...". Lines break at spaces and next to CJK characters
// (which may break anywhere); a Latin word is cut only when it alone is wider than the line, and
// no line starts with closing punctuation. Stored texts hold at most 259 characters and a 0.
#include <algorithm>

#include "quarn/system/utf.h"
#include "quarn/widgets/textview_private.h"

namespace {

constexpr char16_t kDots[] = u"...";
constexpr int32_t kMaxChars = QN_TEXTVIEW_LINE_CHARS - 1;

// The estimate of how many characters fit: the share of `room` in the width, in single
// precision, rounded with the half added in double precision.
int32_t estimate(int32_t room, int32_t width, int32_t n) {
    if (width <= 0) return 0;
    const float share = float(room) / float(width) * float(n);
    return int32_t(double(share) + 0.5);
}

}  // namespace

namespace qn_text {

// The width of "..." in the font as the view set it up. A view made from a layout never measured
// it beforehand (its width stays 0 there), and a "..." left out of the room runs past the view's
// edge, where only its first dot shows.
int32_t dots_width(const qn_textview* view, qn_font* font) {
    const int32_t measured = measure(font, kDots, 3, nullptr);
    return measured > 0 ? measured : view->ellipsis_width;
}

int32_t shorten_prefix(qn_font* font, int32_t room, int32_t text_width, const char16_t* source,
                       int32_t n, char16_t* target, int32_t* out_width) {
    int32_t k = std::max(0, estimate(room, text_width, n));
    while (k <= n) {
        if (measure(font, source, k, nullptr) <= room) {
            ++k;
            continue;
        }
        while (k > 0 && measure(font, source, k, nullptr) > room) --k;
        break;
    }
    // The kept prefix and "..." must fit the 260-character target.
    k = std::min({k, n, kMaxChars - 3});
    std::copy(source, source + k, target);
    std::copy(kDots, kDots + 4, target + k);
    if (out_width) *out_width = measure(font, target, k + 3, nullptr);
    return k + 3;
}

}  // namespace qn_text

namespace qn_text {

int32_t shorten(qn_textview* view, qn_font* font, int32_t text_width, const char16_t* source,
                char16_t* target, int32_t* out_width, bool* shortened) {
    *shortened = false;
    const int32_t n = length_of(source);
    if (!view || !font || n < 4) return n;
    const int32_t room = view->base.rect.w - dots_width(view, font);
    if (view->base.rect.w > text_width || room < 0) {
        const int32_t kept = std::min(n, kMaxChars);
        std::copy(source, source + kept, target);
        target[kept] = 0;
        if (out_width) *out_width = text_width;
        return n;
    }
    *shortened = true;
    return shorten_prefix(font, room, text_width, source, n, target, out_width);
}

}  // namespace qn_text

int32_t qn_textview_shorten(qn_textview* view, qn_object* font, int32_t text_width,
                            const char16_t* source, char16_t* target, int32_t* out_width) {
    bool shortened = false;
    return qn_text::shorten(view, reinterpret_cast<qn_font*>(font), text_width, source, target,
                            out_width, &shortened);
}

namespace {

struct wrap_state {
    qn_textview* view;
    qn_font* font;
    const char16_t* rest;  // into the working copy
    int32_t rest_length;
    int32_t rest_width;
    int32_t lines;
};

// Ideographs, kana, Hangul, CJK punctuation and full-width forms: a line may break before or
// after any of them.
bool breaks_anywhere(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool is_space(char16_t c) { return c == u' ' || c == 0x3000 || c == u'\t'; }

// Where the next line starts when the line ends before `p`: spaces there are dropped.
int32_t skip_spaces(const char16_t* text, int32_t n, int32_t p) {
    while (p < n && is_space(text[p])) ++p;
    return p;
}

// Whether a line may end before position p (0 < p < n) of the text.
bool may_break(const char16_t* text, int32_t n, int32_t p) {
    const int32_t next = skip_spaces(text, n, p);
    if (next < n && qn_utf16_closes_line(text[next])) return false;
    if (is_space(text[p]) || is_space(text[p - 1])) return true;
    return breaks_anywhere(text[p - 1]) || breaks_anywhere(text[p]);
}

// Where to end a line of which the first `fit` characters fit: the last break opportunity,
// else (one word wider than the line) after `fit` characters, moved back so that no closing
// mark starts the next line. Answers the line's characters, spaces at its end not counted.
int32_t line_end(const char16_t* text, int32_t n, int32_t fit) {
    for (int32_t p = fit; p > 0; --p) {
        if (!may_break(text, n, p)) continue;
        while (p > 0 && is_space(text[p - 1])) --p;
        if (p > 0) return p;
        break;
    }
    int32_t p = std::max(fit, 1);
    while (p > 1 && p < n && qn_utf16_closes_line(text[std::min(skip_spaces(text, n, p), n - 1)]))
        --p;
    return p;
}

// Pitch of a wrapped line.
int32_t pitch_of(const qn_textview* v) { return v->font_height + 3; }

bool line_fits(const wrap_state& s, int32_t view_height) {
    return !(pitch_of(s.view) * s.lines > view_height || s.lines > QN_TEXTVIEW_MAX_LINES);
}

void append_line(wrap_state& s, const char16_t* text, int32_t count, int32_t width) {
    qn_textview_line line = {};
    count = std::min(count, kMaxChars);
    std::copy(text, text + count, line.text);
    line.width = width;
    qn_list_append(s.view->lines, &line);
}

// A text that does not fit ends its last stored line in "...": the longest prefix fitting in
// the view width less "..." is kept. Lines of fewer than 4 characters stay as they are.
void cut(wrap_state& s) {
    const int32_t count = qn_list_get_count(s.view->lines);
    auto* last = static_cast<qn_textview_line*>(qn_list_get(s.view->lines, count - 1));
    if (!last) return;
    const int32_t n = qn_text::length_of(last->text);
    if (n < 4) return;
    char16_t shortened[QN_TEXTVIEW_LINE_CHARS];
    int32_t width = 0;
    const int32_t room = s.view->base.rect.w - qn_text::dots_width(s.view, s.font);
    qn_text::shorten_prefix(s.font, room, last->width, last->text, n, shortened, &width);
    std::copy(shortened, shortened + QN_TEXTVIEW_LINE_CHARS, last->text);
    last->width = width;
}

}  // namespace

int32_t qn_textview_break_lines(qn_textview* view, qn_object* font_object, int32_t text_width,
                                int32_t view_height) {
    auto* font = reinterpret_cast<qn_font*>(font_object);
    if (!view || !font || !view->lines || !view->text) return 0;
    qn_list_clear(view->lines);
    char16_t copy[QN_TEXTVIEW_LINE_CHARS] = {};
    const int32_t length = std::min(view->length, kMaxChars);
    std::copy(view->text, view->text + length, copy);
    wrap_state s = {view, font, copy, length, text_width, 0};
    const int32_t vw = view->base.rect.w;
    while (s.rest_width > 0) {
        int32_t k = std::min(estimate(vw, s.rest_width, s.rest_length) + 1, s.rest_length);
        int32_t width = qn_text::measure(font, s.rest, k, nullptr);
        while (k > 0 && width > vw) width = qn_text::measure(font, s.rest, --k, nullptr);
        // The estimate runs short when the rest mixes narrow and wide characters: the line takes
        // as many as fit, so that a word that fits is never cut.
        for (int32_t more = 0; k < s.rest_length; ++k, width = more) {
            more = qn_text::measure(font, s.rest, k + 1, nullptr);
            if (more > vw) break;
        }
        ++s.lines;
        if (!line_fits(s, view_height)) {
            cut(s);
            break;
        }
        const int32_t end = line_end(s.rest, s.rest_length, k);
        if (end != k) width = qn_text::measure(font, s.rest, end, nullptr);
        append_line(s, s.rest, end, width);
        const int32_t next = skip_spaces(s.rest, s.rest_length, end);
        s.rest += next;
        s.rest_length -= next;
        s.rest_width = qn_text::measure(font, s.rest, s.rest_length, nullptr);
        if (s.rest_width == 0) break;
        if (s.rest_width <= vw) {
            ++s.lines;
            if (line_fits(s, view_height)) {
                append_line(s, s.rest, s.rest_length, s.rest_width);
            } else {
                cut(s);
            }
            break;
        }
    }
    return qn_list_get_count(view->lines);
}
