// The rows of the playlist page and the add-to-playlist list, drawn by the lists themselves: the
// own rows' pictures, each playlist's song count ("12 songs"), the menu on playlists only and the
// playlist that plays in the focus colour.
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "musicdb/music_db_read.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/listview.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/rows.h"
#include "quarn/graphics/draw.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kOwnRowDrop = 10;  // the page's own rows have no count: their title sits lower

bool same(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == b; }

// The picture a row's cover shows: on the playlist page one per own row, in row order, and the
// last picture for every playlist; on the add-to-playlist list "create", "collect", then the last.
const qn_bitmap* cover_picture(const qn_row_template& t, bool page, int32_t row, int32_t own_rows,
                               const qn_media_record& r) {
    int32_t last = -1;
    for (int32_t i = 0; i < QN_ROW_TEMPLATE_IMAGES; ++i)
        if (t.images[i]) last = i;
    if (last < 0) return nullptr;
    int32_t frame = last;
    if (page && row < own_rows)
        frame = row;
    else if (!page && same(r.path, u"orlo_create"))
        frame = 0;
    else if (!page && same(r.path, u"orlo_collect"))
        frame = 1;
    return t.images[std::min(frame, last)] ? t.images[std::min(frame, last)] : t.images[last];
}

// 1 when the player has a track open from this playlist.
bool plays_from(const qn_media_record& r) {
    const qn_listview_row_services& s = qn_listview_row_services_get();
    if (!r.path[0] || !s.player_open || !s.player_open() || !s.player_list) return false;
    char16_t key[260] = {};
    qn_media_record current{};
    s.player_list(key, nullptr, &current);
    return same(key, r.path);
}

void draw_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t row) {
    qn_media_record r{};
    if (qn_listview_row_record(lv, row, &r) != 0) return;
    const bool page = std::u16string_view(lv->key) == u"m3u";
    const int32_t own_rows = page ? qn_m3u_page_fixed_rows() : 0;
    const bool own_row = page && row < own_rows;
    const bool playing = page && !own_row && plays_from(r);
    const int32_t y = row * lv->row_height;
    for (const qn_row_template& t : lv->row_templates) {
        if (!t.kind[0]) break;
        const std::string_view name(t.name);
        if (std::strcmp(t.kind, "textview") == 0) {
            const uint32_t colour = playing ? t.focus_color : t.color;
            if (name.ends_with("tv_title")) {
                qn_listview_draw_template_text(layer, canvas, t, y + (own_row ? kOwnRowDrop : 0), r.name, colour);
            } else if (name.ends_with("tv_count") && !own_row) {
                const std::u16string count = qn_playlist_row_count_text(&r);
                if (!count.empty()) qn_listview_draw_template_text(layer, canvas, t, y, count.c_str(), colour);
            }
            continue;
        }
        const qn_bitmap* picture = nullptr;
        if (name.ends_with("iv_cover"))
            picture = cover_picture(t, page, row, own_rows, r);
        else if (name.ends_with("iv_menu"))
            picture = page && !own_row ? t.images[0] : nullptr;
        else if (name.ends_with("iv_line"))
            picture = t.images[0];
        if (!picture) continue;
        const wmt_rect dst = {canvas->origin_x + t.rect.x, canvas->origin_y + y + t.rect.y,
                              picture->width, picture->height};
        qn_draw_image_at(canvas, picture, &dst);
    }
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
    return text + qn_song_ini_text("update.ini", n == 1 ? "song_unit_one" : "song_unit", 32);
}

int32_t qn_playlist_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    qn_listview* lv = qn_listview_of_row_view(view);
    if (!lv || !canvas || !rect || !lv->touch || lv->row_height <= 0) return -1;
    if (lv->press_row >= 0 && lv->press_row < lv->touch->row_count) {
        // The press highlight of the touched row.
        const int32_t w = lv->row_width > 0 ? lv->row_width : canvas->width;
        wmt_rect h = {canvas->origin_x, canvas->origin_y + lv->press_row * lv->row_height, w, lv->row_height - 2};
        qn_draw_blend_rect(canvas, &h, &h, view->focus_color ? view->focus_color : 0x16FFFFFFu);
    }
    return qn_listview_bind_rows_with(layer, view, canvas, rect, draw_row);
}
