// Drawing the rows of a radio list: the six template views of each row, in template order.
//
//   tv_title    the station, province or own-station name in the template's colour
//   iv_playing  the playing (or paused) mark on the row the player plays, radio lists only
//   iv_menu     the menu dots; the province list shows its arrow instead; own stations neither
//   iv_loading  the loading frames on the player's current row while the list or player waits
//   iv_cover    a station logo in the central and favourites lists, else the template picture
//   iv_line     the row separator
//
// Logos are loaded on demand into the list's eight cover slots, each slot remembering the file
// it tried (a missing file leaves a slot with no picture, so it is not tried again).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "app/music/music.h"
#include "app/radio/lists/radio_lists.h"
#include "app/radio/radio.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/listview.h"
#include "lists/listview/radio_row.h"
#include "lists/listview/rows.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr const char* kElements[] = {"iv_cover", "iv_playing", "iv_menu", "iv_loading", "iv_line", "tv_title"};
constexpr uint32_t kFrameMs = 200;

qn_listview* listview_of(qn_view* view) {
    for (qn_view* v = view; v; v = v->parent)
        if (v->head.name && std::strcmp(v->head.name, "qn_touch_listview") == 0)
            return reinterpret_cast<qn_touch_listview*>(v)->listview;
    return nullptr;
}

bool named(const qn_row_template& t, const char* element) { return std::strstr(t.name, element) != nullptr; }

bool key_is(const qn_listview* lv, std::u16string_view key) { return std::u16string_view(lv->key) == key; }

void draw_picture(qn_canvas* canvas, const qn_row_template& t, const qn_bitmap* picture, int32_t row_y) {
    if (!picture) return;
    const wmt_rect dst = {canvas->origin_x + t.rect.x, row_y + t.rect.y, picture->width, picture->height};
    qn_draw_image_at(canvas, picture, &dst);
}

void draw_title(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, const qn_row_template& t, int32_t row,
                const char16_t* text) {
    auto* tv = reinterpret_cast<qn_textview*>(t.view);
    if (!tv || !text) return;
    tv->set_text(tv, text);
    tv->set_font_color(tv, t.color);
    const wmt_rect r = {t.rect.x, row * lv->row_height + t.rect.y, t.rect.w, t.rect.h};
    qn_view_set_rect(t.view, &r);
    qn_canvas moved = *canvas;
    moved.origin_x += r.x;
    moved.origin_y += r.y;
    if (t.view->on_draw) t.view->on_draw(layer, t.view, &moved);
}

// The row's item, copied under the page lock (the list thread may swap the page).
struct row_item {
    int32_t type = -1;
    radio_station station{};
    radio_province province{};
    qn_media_record own{};
};

bool read_item(qn_listview* lv, int32_t row, row_item* out) {
    qn_listview_lock_page(lv);
    const void* item = qn_radio_listview_get_item(lv, lv->page_list, row, &out->type);
    if (item) {
        if (out->type == QN_RADIO_ROW_PROVINCE)
            out->province = *static_cast<const radio_province*>(item);
        else if (out->type == QN_RADIO_ROW_OWN)
            out->own = *static_cast<const qn_media_record*>(item);
        else
            out->station = *static_cast<const radio_station*>(item);
    }
    qn_listview_unlock_page(lv);
    return item != nullptr;
}

bool starts_with(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The playing mark belongs to the row the player plays, only while it plays a radio list.
bool is_playing(const row_item& item) {
    if (!qn_music_player_is_open()) return false;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    if (!starts_with(key, u"net_radio")) return false;
    qn_media_record cur{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &cur, nullptr);
    switch (item.type) {
    case QN_RADIO_ROW_PROVINCE: return cur.dis_id == item.province.id;
    case QN_RADIO_ROW_OWN: return cur.id == item.own.id;
    default: return cur.ck_id == item.station.id && cur.dis_id == item.station.province_id;
    }
}

bool shows_logos(const qn_listview* lv) { return key_is(lv, u"list_radio_center") || key_is(lv, u"list_radio_collect"); }

const char* file_name(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// The logo of a station from the list's cover slots, loading it into a slot the first time.
// A station name that could leave the logo folder gets none.
const qn_bitmap* station_logo(qn_listview* lv, const char* name, int32_t row) {
    if (!name[0] || std::strpbrk(name, "\\/:") || std::strstr(name, "..")) return nullptr;
    const size_t length = std::strlen(name);
    std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
    for (const qn_cover_slot& s : lv->cover_slots)
        if (s.valid && std::strncmp(file_name(s.path), name, length) == 0) return s.picture;
    qn_cover_slot* slot = nullptr;
    for (qn_cover_slot& s : lv->cover_slots)
        if (!s.valid) {
            slot = &s;
            break;
        }
    if (!slot) slot = &lv->cover_slots[row % QN_COVER_SLOTS];
    qn_bitmap_release(slot->picture);
    std::snprintf(slot->path, sizeof slot->path, "z:\\quarn\\theme%d\\radio\\center\\%s.jpg",
                  int32_t(sys_data_get(SYS_DATA_THEME)) + 1, name);
    slot->picture = qn_bitmap_load_path(slot->path, 0, 0);
    slot->valid = 1;
    return slot->picture;
}

const qn_bitmap* cover_of(qn_listview* lv, const qn_row_template& t, const row_item& item, int32_t row) {
    if (item.type == QN_RADIO_ROW_STATION && shows_logos(lv))
        if (const qn_bitmap* logo = station_logo(lv, item.station.name, row)) return logo;
    return t.images[0];
}

}  // namespace

int32_t qn_radio_listview_setup_rows(qn_touch_listview* view) {
    qn_listview* lv = view ? view->listview : nullptr;
    if (!lv) return -1;
    // "listview_radio_item##2" -> "listview_radio_item" + "_" + element + "##2"
    const char* hash = std::strchr(view->list_name, '#');
    const std::string_view base(view->list_name, hash ? size_t(hash - view->list_name) : std::strlen(view->list_name));
    const char* suffix = hash ? hash : "";
    qn_row_template entries[std::size(kElements)]{};
    for (size_t i = 0; i < std::size(kElements); ++i) {
        qn_row_template& e = entries[i];
        std::snprintf(e.kind, sizeof e.kind, "%s", kElements[i][0] == 't' ? "textview" : "imageview");
        std::snprintf(e.name, sizeof e.name, "%.*s_%s%s", int(base.size()), base.data(), kElements[i], suffix);
    }
    const int32_t result = qn_listview_setup_row_views(view, entries, int32_t(std::size(kElements)));
    if (result == 0 && view->inner) qn_view_set_on_draw_rect(view->inner, qn_radio_listview_bind_rows);
    return result;
}

int32_t qn_radio_listview_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    qn_listview* lv = listview_of(view);
    if (!lv || !canvas || !rect || lv->row_height <= 0 || !lv->touch) return -1;
    const int32_t top = canvas->first_row + canvas->origin_y;
    const int32_t y = std::max(0, rect->y - top);
    const int32_t first = y / lv->row_height;
    const int32_t last = std::min((y + rect->h + lv->row_height - 1) / lv->row_height, lv->touch->row_count);
    for (int32_t n = first; n < last; ++n) qn_radio_listview_draw_row(layer, view, canvas, rect, n);
    return 0;
}

int32_t qn_radio_listview_draw_row(wmt_view* layer, qn_view* group, qn_canvas* canvas, const wmt_rect*,
                                   int32_t row) {
    qn_listview* lv = listview_of(group);
    if (!lv || !canvas || !lv->touch) return -1;
    const int32_t page = lv->touch->page_size > 0 ? lv->touch->page_size : 1;
    row_item item;
    if (!read_item(lv, row % page, &item)) return -1;
    const int32_t row_y = canvas->origin_y + row * lv->row_height;
    for (int32_t i = 0; i < QN_ROW_TEMPLATES; ++i) {
        const qn_row_template& t = lv->row_templates[i];
        if (!t.kind[0]) break;
        if (named(t, "tv_title")) {
            char16_t text[260] = {};
            if (item.type == QN_RADIO_ROW_OWN)
                std::memcpy(text, item.own.name, sizeof text - sizeof(char16_t));
            else
                qn_utf8_to_utf16(item.type == QN_RADIO_ROW_PROVINCE ? item.province.name : item.station.name, text,
                                 259);
            draw_title(lv, layer, canvas, t, row, text);
        } else if (named(t, "iv_playing")) {
            if (is_playing(item))
                draw_picture(canvas, t, qn_music_player_get_state() == 1 && t.images[1] ? t.images[1] : t.images[0],
                             row_y);
        } else if (named(t, "iv_menu")) {
            if (item.type != QN_RADIO_ROW_OWN)
                draw_picture(canvas, t, item.type == QN_RADIO_ROW_PROVINCE ? t.images[1] : t.images[0], row_y);
        } else if (named(t, "iv_loading")) {
            int32_t current = -1;
            qn_music_player_get_param(QN_PLAYER_PARAM_INDEX, &current, nullptr);
            if (current == row) qn_radio_listview_draw_loading(lv, layer, canvas, i, t.images[0]);
        } else if (named(t, "iv_cover")) {
            draw_picture(canvas, t, cover_of(lv, t, item, row), row_y);
        } else if (named(t, "iv_line")) {
            draw_picture(canvas, t, t.images[0], row_y);
        }
    }
    return 0;
}

int32_t qn_radio_listview_draw_loading(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t entry,
                                       qn_bitmap* first_image) {
    if (!lv || !canvas || entry < 0 || entry >= QN_ROW_TEMPLATES || !first_image) return 0;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    const bool busy = qn_music_player_is_busy() != 0 && starts_with(key, u"net_radio");
    if (!busy) {
        // The open the tap waited for is over (started or failed): the list counts as loaded
        // again, so the frames stop even though nothing reloads the list.
        qn_list_set_ready(lv->root, 1);
        return 0;
    }
    const qn_row_template& t = lv->row_templates[entry];
    int32_t current = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_INDEX, &current, nullptr);
    if (lv->spinner_frame < 0 || lv->spinner_frame >= QN_ROW_TEMPLATE_IMAGES || !t.images[lv->spinner_frame])
        lv->spinner_frame = 0;
    const qn_bitmap* frame = t.images[lv->spinner_frame];
    if (layer && lv->activity) {
        const wmt_rect dirty = {t.rect.x, current * lv->row_height + t.rect.y, frame->width, frame->height};
        qn_activity_invalidate_view(lv->activity, layer, &dirty, 0);
    }
    const wmt_rect dst = {canvas->origin_x + t.rect.x, canvas->origin_y + current * lv->row_height + t.rect.y,
                          frame->width, frame->height};
    qn_draw_image_at(canvas, frame, &dst);
    const uint32_t now = qn_get_tick_count();
    if (now - lv->spinner_tick > kFrameMs) {
        lv->spinner_tick = now;
        if (++lv->spinner_frame >= QN_ROW_TEMPLATE_IMAGES || !t.images[lv->spinner_frame]) lv->spinner_frame = 0;
    }
    return 1;
}
