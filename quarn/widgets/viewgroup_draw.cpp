// Drawing of a view group: its background image (opaque or by the image's own format) or else
// its background colour, then the translucent highlight of a pressed group. The whole-view draw
// works at the canvas origin; the part draw maps a content rectangle into the canvas band and
// into the group's own coordinates.
#include <algorithm>

#include "quarn/widgets/viewgroup.h"
#include "quarn/widgets/widgets_private.h"

namespace {

constexpr uint32_t kDefaultHighlight = 0x16FFFFFF;

// A background colour of 1 stands for black (0 means "none").
uint32_t fill_colour(uint32_t bg) { return bg == 1 ? 0 : bg; }

}  // namespace

void qn_viewgroup_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    if (view->background) {
        qn_widgets::draw_background(view, canvas);
    } else if (view->bg_color != 0) {
        const wmt_rect part = {0, 0, view->rect.w, view->rect.h};
        qn_draw_fill_rect(canvas, &part, fill_colour(view->bg_color));
    }
    if (view->highlight) qn_draw_blend_rect(canvas, &view->rect, &view->rect, kDefaultHighlight);
}

int32_t qn_viewgroup_draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect* r) {
    if (!view || !canvas || !r) return 0;
    const wmt_rect d = {r->x, r->y - canvas->first_row, r->w, r->h};
    const wmt_rect s = {std::max(r->x - canvas->origin_x, 0),
                        std::max(r->y - canvas->first_row - canvas->origin_y, 0), r->w, r->h};
    if (view->background) {
        qn_widgets::draw_background_part(view, canvas, &d, &s);
    } else if (view->bg_color != 0) {
        qn_draw_fill_rect(canvas, &d, fill_colour(view->bg_color));
    }
    if (view->highlight) {
        const uint32_t colour = view->focus_color ? view->focus_color : kDefaultHighlight;
        qn_draw_blend_rect(canvas, &d, &s, colour);
    }
    return 0;
}
