// Drawing of the text view: the background, then the text in one of four ways: in place (aligned,
// shortened with "..." when too wide), rolled by the marquee's offset in bounce or loop mode,
// or wrapped into lines (rectangle draws of multi-line views only). Every draw sets the canvas
// font to the view's size, colour, spacing and clip, and measures the whole text again.
#include <algorithm>

#include "quarn/widgets/textview_private.h"

using qn_text::font_of;
using qn_text::measure;

namespace {

struct point {
    int32_t x;
    int32_t y;
};

int32_t h_place(const qn_textview* v, int32_t base, int32_t width) {
    if (v->type & QN_TEXT_LEFT) return base;
    if (v->type & QN_TEXT_CENTER) return base + (v->base.rect.w - width) / 2;
    if (v->type & QN_TEXT_RIGHT) return base + v->base.rect.w - width;
    return base;
}

int32_t v_place(const qn_textview* v, int32_t base, int32_t height) {
    if (!(v->type & QN_TEXT_TOP) && (v->type & QN_TEXT_VCENTER)) {
        return base + (v->base.rect.h - height) / 2;
    }
    return base;
}

// Sets the font up for the view and the drawing rectangle and measures the whole text.
void font_setup(qn_textview* v, qn_font* font, const wmt_rect& clip) {
    font->ops.set_size(font, v->font_width, v->font_height);
    font->ops.set_color(font, v->color);
    font->ops.set_clip(font, clip.x, clip.y, clip.w, clip.h);
    font->ops.set_spacing(font, v->spacing);
    v->text_width = measure(font, v->text, v->length, &v->text_height);
}

void blend_highlight(const qn_textview* v, qn_canvas* canvas, const wmt_rect& rect) {
    if (v->base.highlight && v->base.focus_color) {
        qn_draw_blend_rect(canvas, &rect, &rect, v->base.focus_color);
    }
}

point draw_run(qn_font* font, int32_t x, int32_t y, const char16_t* text, int32_t count) {
    point end = {x, y};
    font->ops.draw(font, x, y, text, count, &end.x, &end.y);
    return end;
}

// Static draw from a base point: aligned when narrower than the view, else from the base and
// shortened. `at_rect`: the owner's rectangle draw (shortens only texts wider than the view,
// aligns the shortened text, no highlight).
void draw_static(qn_textview* v, qn_canvas* canvas, qn_font* font, const wmt_rect& rect, point base,
                 bool at_rect) {
    font_setup(v, font, rect);
    const int32_t vw = v->base.rect.w;
    char16_t buffer[QN_TEXTVIEW_LINE_CHARS];
    const char16_t* text = v->text;
    int32_t count = v->length;
    int32_t x = base.x;
    const bool too_wide = at_rect ? v->text_width > vw : v->text_width >= vw;
    if (!too_wide) {
        x = h_place(v, base.x, v->text_width);
    } else if (v->ellipsis) {
        int32_t width = v->text_width;
        bool shortened = false;
        const int32_t n =
            qn_text::shorten(v, font, v->text_width, v->text, buffer, &width, &shortened);
        if (shortened) {
            text = buffer;
            count = n;
        }
        if (at_rect) x = h_place(v, base.x, width);
    }
    const int32_t y = v_place(v, base.y, v->text_height);
    if (!at_rect) blend_highlight(v, canvas, rect);
    draw_run(font, x, y, text, count);
    v->drawn_x = x;
    v->drawn_y = y;
}

// The characters the roll shows: from `start` to the end of the text.
struct run {
    const char16_t* text;
    int32_t count;
};

run roll_run(const qn_textview* v) {
    const int32_t start = std::clamp(v->start, 0, v->length);
    return {v->text + start, v->length - start};
}

// A rolling text that fits is drawn aligned and never moves.
bool draw_roll_fitting(qn_textview* v, qn_font* font, point base) {
    if (v->text_width > v->base.rect.w) return false;
    const run r = roll_run(v);
    const int32_t x = h_place(v, base.x, v->text_width);
    const int32_t y = v_place(v, base.y, v->text_height);
    draw_run(font, x, y, r.text, r.count);
    v->drawn_x = x;
    v->drawn_y = y;
    return true;
}

void draw_bounce(qn_textview* v, qn_canvas* canvas, qn_font* font, const wmt_rect& rect,
                 point base) {
    font_setup(v, font, rect);
    blend_highlight(v, canvas, rect);
    if (draw_roll_fitting(v, font, base)) return;
    const run r = roll_run(v);
    const int32_t y = v_place(v, base.y, v->text_height) - v->v_offset;
    const point end = draw_run(font, base.x - v->roll_offset, y, r.text, r.count);
    v->drawn_x = end.x;
    v->drawn_y = end.y;
}

void draw_loop(qn_textview* v, qn_canvas* canvas, qn_font* font, const wmt_rect& rect, point base) {
    font_setup(v, font, rect);
    v->roll_gap = std::min(v->roll_gap, v->text_width);  // kept: the gap never exceeds the text
    blend_highlight(v, canvas, rect);
    if (draw_roll_fitting(v, font, base)) return;
    const run r = roll_run(v);
    const int32_t tw = v->text_width, gap = v->roll_gap, offset = v->roll_offset;
    const int32_t y = v_place(v, base.y, v->text_height) - v->v_offset;
    point end = {base.x, y};
    if (offset <= tw) {
        end = draw_run(font, base.x - offset, y, r.text, r.count);
        if (offset > tw - v->base.rect.w + gap) {
            draw_run(font, base.x - offset + tw + gap, y, r.text, r.count);
        }
    } else {
        end = draw_run(font, base.x + tw + gap - offset, y, r.text, r.count);
    }
    v->drawn_x = end.x;
    v->drawn_y = end.y;
}

// Wrapped draw: one line when the text fits, else the lines of the wrap, centred as a block
// when vertically centred.
void draw_wrapped(qn_textview* v, qn_font* font, const wmt_rect& rect, point base) {
    font_setup(v, font, rect);
    const int32_t vw = v->base.rect.w;
    if (v->text_width < vw) {
        const int32_t x = h_place(v, base.x, v->text_width);
        const int32_t y = v_place(v, base.y, v->text_height);
        draw_run(font, x, y, v->text, v->length);
        v->drawn_x = x;
        v->drawn_y = y;
        return;
    }
    const int32_t pitch = v->font_height + 3;
    const int32_t n = qn_textview_break_lines(v, reinterpret_cast<qn_object*>(font), v->text_width,
                                              v->base.rect.h);
    int32_t y = (v->type & QN_TEXT_VCENTER) ? base.y + (v->base.rect.h - n * pitch) / 2 : base.y;
    int32_t x = base.x;
    for (int32_t i = 0; i < n; ++i) {
        auto* line = static_cast<const qn_textview_line*>(qn_list_get(v->lines, i));
        if (!line) continue;
        if (v->type & QN_TEXT_LEFT) {
            x = base.x;
        } else if (v->type & QN_TEXT_CENTER) {
            x = base.x + (vw - line->width) / 2;
        } else if (v->type & QN_TEXT_RIGHT) {
            x = base.x + vw - line->width;
        }
        draw_run(font, x, y, line->text, qn_text::length_of(line->text));
        v->drawn_x = x;
        v->drawn_y = y;
        y += pitch;
    }
}

// The text, by the view's type: static (also with the roll bit), rolling, or nothing.
void draw_text(qn_textview* v, qn_canvas* canvas, const wmt_rect& rect, point base, bool at_rect) {
    qn_font* font = font_of(canvas);
    if (!font || !v->text) return;
    if (v->type & QN_TEXT_STATIC) {
        draw_static(v, canvas, font, rect, base, at_rect);
    } else if (v->type & QN_TEXT_ROLL) {
        const point origin = {canvas->origin_x, canvas->origin_y};
        if (v->roll_mode == 0) draw_bounce(v, canvas, font, rect, origin);
        if (v->roll_mode == 1) draw_loop(v, canvas, font, rect, origin);
    }
}

}  // namespace

void qn_textview_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    auto* v = reinterpret_cast<qn_textview*>(view);
    if (view->background) qn_draw_image_origin(canvas, view->background);
    const wmt_rect rect = {canvas->origin_x, canvas->origin_y, view->rect.w, view->rect.h};
    draw_text(v, canvas, rect, {canvas->origin_x, canvas->origin_y}, false);
}

int32_t qn_textview_draw_at(void*, qn_view* view, qn_canvas* canvas, const wmt_rect* r) {
    if (!view || !canvas || !r) return 0;
    auto* v = reinterpret_cast<qn_textview*>(view);
    if (view->background) qn_draw_image_origin(canvas, view->background);
    draw_text(v, canvas, *r, {r->x, r->y}, true);
    return 0;
}

int32_t qn_textview_draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect* r) {
    if (!view || !canvas || !r) return 0;
    auto* v = reinterpret_cast<qn_textview*>(view);
    // The canvas holds a band of content rows: the rectangle's rows are taken into it.
    wmt_rect rect = *r;
    if (canvas->height > 0) rect.y %= canvas->height;
    if (const qn_bitmap* bg = view->background) {
        const wmt_rect src = {0, 0, bg->width, bg->height};
        qn_draw_image_rect(canvas, bg, &rect, &src);
    }
    if (view->bg_color != 0)
        qn_draw_fill_rect(canvas, &rect, view->bg_color == 1 ? 0 : view->bg_color);
    const point origin = {canvas->origin_x, canvas->origin_y};
    if (v->multi_line && v->lines) {
        if (qn_font* font = font_of(canvas); font && v->text) draw_wrapped(v, font, rect, origin);
        return 0;
    }
    draw_text(v, canvas, rect, origin, false);
    return 0;
}
