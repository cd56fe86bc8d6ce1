// The text field's window: which run of the display copy the single-line field shows so that
// the cursor stays visible. A run fits when its width is less than the field's width. Widths
// come from the caller, so the rules do not depend on a font.
#include <algorithm>

#include "quarn/widgets/keyboard_private.h"

namespace qn_kbd {

int32_t font_measure(void* context, const char16_t* text, int32_t count) {
    auto* font = static_cast<qn_font*>(context);
    if (!font || !font->ops.measure || count <= 0) return 0;
    int32_t w = 0, h = 0;
    font->ops.measure(font, text, count, &w, &h);
    return w;
}

void use_text_size(const targets& t) {
    if (t.font && t.font->ops.set_size) {
        t.font->ops.set_size(t.font, t.text_view->font_width, t.text_view->font_height);
    }
}

int32_t field::width(int32_t from, int32_t to) const {
    if (to <= from || !measure_) return 0;
    return measure_(context_, text_.data() + from, to - from);
}

bool field::fits(int32_t from, int32_t to) const { return width(from, to) < limit_; }

int32_t field::longest_from(int32_t start) const {
    int32_t end = start;
    while (end < n_ && fits(start, end + 1)) ++end;
    return end;
}

window field::after_insert(int32_t c, int32_t s) const {
    if (whole_fits()) return {0, n_};
    s = std::clamp(s, 0, c);
    if (fits(s, c)) return {s, c == n_ ? n_ : longest_from(s)};
    while (s < c && !fits(s, c)) ++s;
    return {s, c};  // the cursor stands at the right edge
}

window field::after_delete(int32_t c, int32_t s) const {
    if (whole_fits()) return {0, n_};
    s = std::clamp(s - 1, 0, std::max(c, 0));
    return {s, longest_from(s)};
}

window field::after_left(int32_t c, int32_t s, bool* moved) const {
    *moved = true;
    if (whole_fits()) return {0, n_};
    if (s >= c) {
        s = std::max(c - 1, 0);
        return {s, longest_from(s)};
    }
    *moved = false;
    return {s, s};
}

window field::after_right(int32_t c, int32_t s, bool* moved) const {
    *moved = true;
    if (whole_fits()) return {0, n_};
    if (!fits(s, c)) {
        // The character just passed made the run too wide: drop one from the left, or two when
        // the leftmost is the narrower of the two.
        const bool narrower = c > 0 && s < n_ && width(s, s + 1) < width(c - 1, c);
        s = std::min(s + (narrower ? 2 : 1), c);
        return {s, longest_from(s)};
    }
    *moved = false;
    return {s, s};
}

window field::remask_plain(int32_t c, int32_t s) const {
    if (whole_fits()) return {0, n_};
    if (fits(0, c)) return {0, longest_from(0)};
    s = std::clamp(s, 0, c);
    if (fits(s, c)) return {s, c};
    while (s < c && !fits(s, c)) ++s;
    return {s, longest_from(s)};
}

window field::remask_hidden(int32_t c, int32_t s) const {
    s = std::clamp(s, 0, n_);
    if (fits(s, n_) && s > 0) {
        while (s > 0 && fits(s - 1, c)) --s;
        return s == 0 ? window{0, longest_from(0)} : window{s, n_};
    }
    return {s, longest_from(s)};
}

}  // namespace qn_kbd
