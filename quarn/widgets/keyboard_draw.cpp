// Drawing of the keyboard: the panel background (the keyboard's own background image) and the
// keys (drawn by the key panel child): each key's picture at its place, the keys that a flag
// disables darkened, and the key under the finger in its pressed look.
#include <algorithm>

#include "quarn/widgets/keyboard_private.h"
#include "quarn/widgets/widgets_private.h"

namespace qn_kbd {

namespace {

constexpr uint32_t kDisabledShade = 0xAA000000;

qn_keyboardview* keyboard_of_panel(qn_view* panel) {
    return static_cast<qn_keyboardview*>(qn_view_get_user_data(panel));
}

bool disabled(const qn_keyboardview* kb, int32_t code) {
    return (code == kCodeLetters && (kb->flags & QN_KEYBOARD_NO_LETTERS)) ||
           (code == kCodeSymbols && (kb->flags & QN_KEYBOARD_NO_SYMBOLS));
}

// Draws one key in the part `clip` of the view (the view's coordinates); `to` maps the view's
// coordinates into the canvas.
struct painter {
    qn_canvas* canvas;
    wmt_rect clip;
    int32_t dx;
    int32_t dy;

    bool cut(const wmt_rect& area, wmt_rect* out) const {
        const int32_t x0 = std::max(area.x, clip.x), y0 = std::max(area.y, clip.y);
        const int32_t x1 = std::min(area.x + area.w, clip.x + clip.w);
        const int32_t y1 = std::min(area.y + area.h, clip.y + clip.h);
        if (x1 <= x0 || y1 <= y0) return false;
        *out = {x0, y0, x1 - x0, y1 - y0};
        return true;
    }
    void image(const qn_bitmap* b, int32_t x, int32_t y) const {
        wmt_rect part;
        if (!b || !cut({x, y, b->width, b->height}, &part)) return;
        const wmt_rect dst = {part.x + dx, part.y + dy, part.w, part.h};
        const wmt_rect src = {part.x - x, part.y - y, part.w, part.h};
        qn_draw_image_rect(canvas, b, &dst, &src);
    }
    void shade(const wmt_rect& r) const {
        wmt_rect part;
        if (!cut(r, &part)) return;
        const wmt_rect dst = {part.x + dx, part.y + dy, part.w, part.h};
        qn_draw_fill_rect(canvas, &dst, kDisabledShade);
    }
};

void paint_keys(const qn_keyboardview* kb, const painter& p) {
    const int32_t n = key_count(kb->page);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t code = key_code(kb->page, i);
        const wmt_rect r = key_rect(kb->page, i);
        p.image(kb->images[code], r.x, r.y);
        if (disabled(kb, code)) p.shade(r);
    }
    const int32_t code = key_code(kb->page, kb->pressed);
    if (code < 0) return;
    const wmt_rect r = key_rect(kb->page, kb->pressed);
    p.image(kb->images[code + kPressedOffset], r.x, r.y);
    if (disabled(kb, code)) p.shade(r);
}

}  // namespace

void draw_keys(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    const qn_keyboardview* kb = keyboard_of_panel(view);
    if (!kb) return;
    const painter p = {
        canvas, {0, 0, view->rect.w, view->rect.h}, canvas->origin_x, canvas->origin_y};
    paint_keys(kb, p);
}

int32_t draw_keys_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect* r) {
    if (!view || !canvas || !r) return 0;
    const qn_keyboardview* kb = keyboard_of_panel(view);
    if (!kb) return 0;
    const qn_widgets::view_part part = qn_widgets::part_of(canvas, r);
    const painter p = {canvas, part.src, part.dst.x - part.src.x, part.dst.y - part.src.y};
    paint_keys(kb, p);
    return 0;
}


}  // namespace qn_kbd
