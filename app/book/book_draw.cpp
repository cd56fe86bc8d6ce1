// Drawing shared by the reader and the book lists: the list framework's row drawing helpers.
#include "app/book/book_private.h"
#include "lists/listview/rows.h"

qn_listview* qn_book_listview_of(qn_view* view) { return qn_listview_of_row_view(view); }

void qn_book_draw_text(wmt_view* layer, qn_canvas* canvas, const qn_row_template& t, int32_t y,
                       const char16_t* text, uint32_t colour) {
    qn_listview_draw_template_text(layer, canvas, t, y, text, colour);
}

int32_t qn_book_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect,
                          qn_book_row_draw draw) {
    return qn_listview_bind_rows_with(layer, view, canvas, rect, draw);
}
