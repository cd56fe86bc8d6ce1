// The rows of the playlist page and the add-to-playlist list: the framework's row drawing, then
// each row's song count ("12 songs"; nothing for the action rows).
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "musicdb/music_db_read.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/listview.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "quarn/widgets/textview.h"

namespace {

qn_listview* listview_of(qn_view* rows) {
    for (qn_view* v = rows; v; v = v->parent)
        if (v->head.name && std::strcmp(v->head.name, "qn_touch_listview") == 0)
            return reinterpret_cast<qn_touch_listview*>(v)->listview;
    return nullptr;
}

const qn_row_template* count_template(qn_listview* lv) {
    for (int32_t i = 0; i < QN_ROW_TEMPLATES; ++i) {
        const qn_row_template& t = lv->row_templates[i];
        if (t.view && std::strstr(t.name, "tv_count")) return &t;
    }
    return nullptr;
}

void draw_count(qn_listview* lv, const qn_row_template& t, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    qn_media_record r{};
    if (qn_listview_row_record(lv, row, &r) != 0) return;
    const std::u16string text = qn_playlist_row_count_text(&r);
    if (text.empty()) return;
    auto* tv = reinterpret_cast<qn_textview*>(t.view);
    tv->set_text(tv, text.c_str());
    tv->set_font_color(tv, t.color);
    const wmt_rect at = {t.rect.x, row * lv->row_height + t.rect.y, t.rect.w, t.rect.h};
    qn_view_set_rect(t.view, &at);
    qn_canvas moved = *canvas;
    moved.origin_x += at.x;
    moved.origin_y += at.y;
    if (t.view->on_draw) t.view->on_draw(layer, t.view, &moved);
}

}  // namespace

std::u16string qn_playlist_row_count_text(const qn_media_record* r) {
    if (!r || !r->path[0] || std::u16string_view(r->path) == u"orlo_create") return {};
    const qn_song_op_services& s = qn_song_op_services_get();
    const int32_t n = std::u16string_view(r->path) == u"orlo_collect"
                          ? qn_get_table_record_count(u"collect")
                          : (s.m3u_song_count ? s.m3u_song_count(r->path) : 0);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    std::u16string text(digits, digits + std::strlen(digits));
    return text + qn_song_ini_text("update.ini", "song_unit", 32);
}

int32_t qn_playlist_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    const int32_t drawn = qn_listview_bind_visible_rows(layer, view, canvas, rect);
    qn_listview* lv = listview_of(view);
    if (drawn != 0 || !lv || !lv->touch || lv->row_height <= 0) return drawn;
    const qn_row_template* t = count_template(lv);
    if (!t) return drawn;
    const int32_t top = canvas->first_row + canvas->origin_y;
    const int32_t y = rect->y - top > 0 ? rect->y - top : 0;
    const int32_t last = std::min((y + rect->h + lv->row_height - 1) / lv->row_height, lv->touch->row_count);
    for (int32_t n = y / lv->row_height; n < last; ++n) draw_count(lv, *t, layer, canvas, n);
    return drawn;
}
