// The reader's rows: each drawn row fetches its own line from the document by moving it the
// number of lines between the row and the line handed out last, so paging forward costs one
// line per new row and paging back reuses the engine's ring. Fetched rows enter the position
// map, from which the progress of the top visible row is read.
//
//   row r  --(r - base row) - next line-->  docdrv_seek(d, lines)  -->  docdrv_get_lines(1)
//             offset 0 seen: top limit      offset + bytes >= length: bottom limit, end known
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/book/book.h"
#include "app/book/book_private.h"
#include "app/settings/settings.h"
#include "ebook/ebook.h"
#include "quarn/graphics/draw.h"
#include "quarn/graphics/font.h"
#include "quarn/guiservices/sys_data.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/listview.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kLineChars = 259;
constexpr int32_t kProgressUnits = 16;

// The row scroll position `y` starts, the bottom limit standing in for y once the end is known
// (a scroll past the last line reads the last screen's top).
int32_t top_row(qn_listview* lv, const qn_book_reader_fields* f) {
    const int32_t y = qn_book_reader_scroll_y(lv);
    const int32_t at = f->end_known ? std::min(f->bottom_limit, y) : y;
    return lv->row_height > 0 ? at / lv->row_height : 0;
}

// Draws the text from the rectangle's top-left in the row text view's font, size and colour.
void draw_line(qn_textview* tv, qn_canvas* canvas, const wmt_rect& r, const char16_t* text) {
    auto* font = reinterpret_cast<qn_font*>(canvas->font);
    if (!tv || !font || !text) return;
    const auto count = int32_t(std::char_traits<char16_t>::length(text));
    font->ops.set_size(font, tv->font_width, tv->font_height);
    font->ops.set_color(font, tv->color);
    font->ops.set_spacing(font, tv->spacing);
    font->ops.set_clip(font, r.x, r.y, r.w, r.h);
    int32_t x = r.x, y = r.y;
    if (count > 0) font->ops.draw(font, r.x, r.y, text, count, &x, &y);
    tv->drawn_x = r.x;
    tv->drawn_y = r.y;
}

}  // namespace

int32_t qn_book_pos_map_find(const qn_book_pos_map* map, int32_t row) {
    if (!map) return -1;
    for (int32_t i = 0; i < map->count; ++i)
        if (map->pairs[i].row == row) return map->pairs[i].offset;
    return -1;
}

void qn_book_pos_map_insert(qn_book_pos_map* map, int32_t row, int32_t offset) {
    if (!map || qn_book_pos_map_find(map, row) >= 0) return;
    if (map->count >= QN_BOOK_POS_MAP_MAX) {
        std::memmove(map->pairs, map->pairs + 1, sizeof(qn_book_pos) * (QN_BOOK_POS_MAP_MAX - 1));
        --map->count;
    }
    map->pairs[map->count++] = {row, offset};
}

int32_t qn_book_reader_scroll_y(qn_listview* lv) {
    if (!lv) return 0;
    return lv->view ? lv->view->scroll_y : lv->scroll_y;
}

void qn_book_reader_set_scroll_y(qn_listview* lv, int32_t y) {
    if (!lv) return;
    lv->scroll_y = y;
    if (!lv->view) return;
    const wmt_rect r = {0, y, 0, 0};
    wmt_view_set_geometry(lv->view, &r, 0, WMT_GEOM_Y | WMT_GEOM_SCROLL);
}

int32_t qn_book_reader_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                 const wmt_rect* rect) {
    // The rows view draws no fill of its own: a page colour other than black goes under the rows.
    const uint32_t fill = qn_book_fill_colour(sys_data_get(SYS_DATA_BOOK_BG_COLOR));
    if (canvas && rect && fill > 1) {
        const wmt_rect band = {rect->x, rect->y - canvas->first_row, rect->w, rect->h};
        qn_draw_fill_rect(canvas, &band, fill);
    }
    return qn_book_bind_rows(layer, view, canvas, rect, qn_book_reader_draw_row);
}

void qn_book_reader_draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!f || !canvas) return;
    if (f->base_row == -1) f->base_row = row;
    const qn_row_template& t = lv->row_templates[0];
    if (!qn_list_is_ready(lv->root)) {
        // Until the list thread has seen the list, one "Loading..." tells that the book comes.
        if (!f->loading_shown)
            qn_book_draw_text(layer, canvas, t, qn_book_reader_scroll_y(lv), u"Loading...",
                              t.color);
        f->loading_shown = 1;
        return;
    }
    char16_t text[262] = {};
    qn_book_reader_fetch_line(lv, row, text);
    // The page shows whole lines only: a line the page's edge would cut (the row under the last
    // whole one, a row half scrolled away) is read, for the limits and the progress, but not
    // drawn.
    const int32_t page = lv->view ? lv->view->h : lv->rect.h;
    const int32_t top = row * lv->row_height - qn_book_reader_scroll_y(lv);
    if (top < 0 || top + lv->row_height > page) return;
    const wmt_rect r = {canvas->origin_x + t.rect.x,
                        canvas->origin_y + row * lv->row_height + t.rect.y, t.rect.w, t.rect.h};
    draw_line(reinterpret_cast<qn_textview*>(t.view), canvas, r, text);
}

void qn_book_reader_fetch_line(qn_listview* lv, int32_t row, char16_t* text) {
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (!text) return;
    text[0] = 0;
    if (!f || !f->document) return;
    const int32_t d = (row - f->base_row) - f->next_line;
    if (d != 0 && docdrv_seek(f->document, d, DOC_SEEK_LINES_CUR) != 0) return;
    doc_line lines[64];
    doc_line_list list = {64, lines};
    if (docdrv_get_lines(f->document, &list, 1) < 1) return;
    f->next_line = row - f->base_row + 1;
    const doc_line& line = lines[0];
    const int32_t n = std::clamp(line.count, 0, kLineChars);
    if (line.text) std::copy(line.text, line.text + n, text);
    text[n] = 0;
    if (line.offset == 0) f->top_limit = row * lv->row_height;
    int32_t value = line.offset;
    if (line.offset + line.bytes >= docdrv_get_text_length(f->document)) {
        f->bottom_limit = (row + 1) * lv->row_height;
        f->end_known = 1;
        value = f->text_length;
    }
    const int32_t top = top_row(lv, f);
    const bool top_known = qn_book_pos_map_find(&f->map, top) >= 0;
    qn_book_pos_map_insert(&f->map, row, value);
    if (!top_known) qn_book_reader_show_progress(lv, row);
}

void qn_book_reader_progress_text(float progress, char16_t* out, int32_t units) {
    if (!out || units <= 0) return;
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, "%.2f%%", double(progress) * 100.0);
    std::memset(out, 0, sizeof(char16_t) * size_t(units));
    qn_utf8_to_utf16(narrow, out, units - 1);
}

void qn_book_reader_show_progress(qn_listview* lv, int32_t row) {
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    qn_set_sub_back* bar = f ? qn_settings_list_title_bar(lv) : nullptr;
    auto* tv = reinterpret_cast<qn_textview*>(qn_set_sub_back_get_child(bar, 1));
    if (!tv) return;
    const int32_t at = qn_book_pos_map_find(&f->map, row);
    if (at < 0) return;
    float fraction = f->last_page_start > 0 ? float(at) / float(f->last_page_start) : 1.0f;
    if (fraction > 1.0f || f->last_page_start == f->text_length) fraction = 1.0f;
    f->progress = fraction;
    char16_t text[kProgressUnits + 1];
    qn_book_reader_progress_text(fraction, text, kProgressUnits + 1);
    const char16_t* shown = tv->get_text ? tv->get_text(tv) : nullptr;
    if (shown && std::u16string_view(shown) == std::u16string_view(text)) return;
    tv->set_text(tv, text);
    if (wmt_view* layer = qn_set_sub_back_get_view(bar)) qn_view_invalidate(layer, &tv->base);
}

void qn_book_reader_update_progress(qn_listview* lv) {
    const qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    if (f) qn_book_reader_show_progress(lv, top_row(lv, f));
}
