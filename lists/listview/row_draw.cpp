// Drawing helpers for owners that draw their rows themselves: the list view of a row view, one
// row template's text at a row, and the walk over the rows a redraw rectangle touches.
#include <algorithm>
#include <cstring>

#include "lists/listview/listview.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/widgets/textview.h"

// Serves owners that paint their own rows. A row view leads up its parent chain to the enclosing
// touch list view, and the list view found there supplies the row height and row count. From these
// a redraw rectangle becomes a range of row numbers, and the owner's callback runs for each, free
// to draw template texts at the row's y.
qn_listview* qn_listview_of_row_view(qn_view* view) {
    for (qn_view* v = view; v; v = v->parent)
        if (v->head.name && std::strcmp(v->head.name, "qn_touch_listview") == 0)
            return reinterpret_cast<qn_touch_listview*>(v)->listview;
    return nullptr;
}

void qn_listview_draw_template_text(wmt_view* layer, qn_canvas* canvas, const qn_row_template& t,
                                    int32_t y, const char16_t* text, uint32_t colour) {
    auto* tv = reinterpret_cast<qn_textview*>(t.view);
    if (!tv || !canvas) return;
    tv->set_text(tv, text);
    tv->set_font_color(tv, colour);
    const wmt_rect r = {t.rect.x, y + t.rect.y, t.rect.w, t.rect.h};
    qn_view_set_rect(t.view, &r);
    // The shifted origin goes into a copy, so the caller's canvas is unchanged for the next
    // template.
    qn_canvas moved = *canvas;
    moved.origin_x += r.x;
    moved.origin_y += r.y;
    if (t.view->on_draw) t.view->on_draw(layer, t.view, &moved);
}

int32_t qn_listview_bind_rows_with(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                   const wmt_rect* rect, qn_listview_row_draw draw) {
    qn_listview* lv = qn_listview_of_row_view(view);
    if (!lv || !canvas || !rect || !draw || lv->row_height <= 0 || !lv->touch) return -1;
    const int32_t top = canvas->first_row + canvas->origin_y;
    const int32_t y = std::max(0, rect->y - top);
    const int32_t first = y / lv->row_height;
    // Rounds up so that a partly covered row is drawn too: with height 60, y 150 and h 50, first
    // is 2 and last is 259 / 60 = 4, giving rows 2 and 3.
    const int32_t last =
        std::min((y + rect->h + lv->row_height - 1) / lv->row_height, lv->touch->row_count);
    qn_listview_draw_press(lv, view, canvas);
    for (int32_t n = first; n < last; ++n) draw(lv, layer, canvas, n);
    return 0;
}
