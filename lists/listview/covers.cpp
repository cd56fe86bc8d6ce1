// Row covers: the list asks its cover loader (a thread of the modules above, reached through the
// row services) for the pictures of the rows on screen once it has come to rest, and the loader's
// done callback stores each picture in a cover slot of the list view.
//
// The slots are shared with the binder on the GUI thread: the callback writes a slot under the
// list's slot lock and sets the valid flag only after the picture is whole, and it never writes
// more than the slot's own bitmap holds (a picture of another size or format is scaled into it).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "lists/listview/listview.h"
#include "lists/listview/radio_row.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_listview_instance";

// Lists whose rows are categories: their cover is the cover of a song of the category.
constexpr int32_t kCategoryKinds[] = {3, 4, 12, 17, 42};
// Lists of streaming rows whose loader fetches covers online.
constexpr int32_t kOnlineKinds[] = {25, 26, 54, 61, 62};

template <size_t N>
bool one_of(int32_t v, const int32_t (&set)[N]) {
    return std::find(std::begin(set), std::end(set), v) != std::end(set);
}

template <size_t N>
void copy16(char16_t (&dst)[N], const char16_t* src) {
    std::memset(dst, 0, sizeof dst);
    if (src) std::char_traits<char16_t>::copy(dst, src, std::min(N - 1, std::char_traits<char16_t>::length(src)));
}

qn_activity* running_activity() { return qn_listview_running_activity(); }

// A station name becomes part of a file name: one that could leave the radio folder gets none.
bool safe_file_name(const char* name) {
    return name[0] && !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

// Copies or scales the loader's picture into the slot's own bitmap; false when it cannot.
bool store_picture(qn_bitmap* slot, const qn_bitmap* found) {
    if (!slot || !found || !found->pixels) return false;
    if (found->width == slot->width && found->height == slot->height && found->format == slot->format &&
        found->size == slot->size) {
        std::memcpy(slot->pixels, found->pixels, size_t(slot->size));
        return true;
    }
    if (found->format != slot->format) return false;
    qn_bitmap_scale(slot, found);
    return true;
}

}  // namespace

void qn_listview_start_covers(qn_listview* lv, int32_t queue) {
    const qn_listview_row_services& s = qn_listview_row_services_get();
    if (!lv || lv->cover_loader || !s.cover_start || lv->cover_template < 0) return;
    const qn_bitmap* templ = lv->row_templates[lv->cover_template].images[0];
    if (!templ) return;
    lv->cover_loader = s.cover_start(qn_listview_cover_done, lv->name, templ, queue);
    if (!lv->cover_loader || !s.cover_request) return;
    bool online = one_of(lv->kind, kOnlineKinds);
    if (lv->kind == 18 && s.player_list) {
        char16_t key[260] = {};
        s.player_list(key, nullptr, nullptr);
        online = qn_listview_is_streaming_key(key) != 0;
    }
    if (online) s.cover_request(lv->cover_loader, 3, 1, 0);
}

int32_t qn_listview_cover_record(qn_listview* lv, int32_t row, qn_media_record* out) {
    if (!lv || !out || row < 0) return -1;
    const qn_listview_row_services& s = qn_listview_row_services_get();
    std::memset(out, 0, sizeof *out);
    const std::u16string_view key = lv->key;
    if (lv->kind == 18) {
        char16_t playing[260] = {};
        int32_t offsets[2] = {0, 0};
        if (s.player_list) s.player_list(playing, offsets, nullptr);
        if (!s.list_record || s.list_record(playing, row + offsets[0] + offsets[1], out) != 0) return -1;
        return 0;
    }
    if (lv->kind == 51 && (key == u"list_radio_center" || key == u"list_radio_collect")) {
        if (qn_radio_listview_row_record(lv, row, out) != 0) return -1;
        if (out->dis_id == 0) {  // province id 0: a station of the built-in list
            char name[260] = {};
            qn_utf16_to_utf8(out->name, name, sizeof name);
            std::memset(out->path, 0, sizeof out->path);
            if (safe_file_name(name)) {
                char path[600];
                std::snprintf(path, sizeof path, "z:\\quarn\\theme%d\\radio\\center\\%s.jpg",
                              int32_t(sys_data_get(SYS_DATA_THEME)) + 1, name);
                qn_utf8_to_utf16(path, out->path, 260);
            }
        }
        return 0;
    }
    if (!s.list_record || s.list_record(lv->key, row, out) != 0) {
        // Without the player's reader the rows the binder reads serve.
        if (qn_listview_row_record(lv, row, out) != 0) return -1;
    }
    if (one_of(lv->kind, kCategoryKinds)) {
        // A category row (album, artist, genre, format) carries the id of one of its songs: the
        // cover is that song's, read from the song table. The category's own table holds only
        // the name in its path column, which no picture lookup can open.
        const int32_t id = out->id;
        qn_media_record song{};
        if (qn_select_record_by_id(&song, id, u"all") >= 0 && song.path[0]) {
            *out = song;
            out->id = id;
            qn_listview_lock_page(lv);
            if (lv->touch && lv->touch->page_size > 0 && lv->page_list)
                if (auto* item = static_cast<qn_media_record*>(
                        qn_list_get(lv->page_list, row % lv->touch->page_size)))
                    copy16(item->path, song.path);
            qn_listview_unlock_page(lv);
        }
    } else if (key.find(u"tidal_") != std::u16string_view::npos) {
        copy16(out->path, out->name);
    }
    return 0;
}

int32_t qn_listview_request_row_covers(qn_listview* lv, wmt_view* view) {
    const qn_listview_row_services& s = qn_listview_row_services_get();
    if (!lv || !view || !lv->cover_loader || lv->row_height <= 0 || !s.cover_request) return -1;
    const int32_t h = lv->row_height;
    const int32_t n = std::min(view->h / h + 1, int32_t(QN_COVER_SLOTS));
    const int32_t first = std::max(0, view->scroll_y) / h;
    lv->rows_drawn = 0;
    s.cover_request(lv->cover_loader, 6, 1, 0);
    qn_row_cover_item* items[QN_COVER_SLOTS] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        qn_row_cover_item& it = lv->cover_items[i];
        it = qn_row_cover_item{};
        qn_media_record r{};
        if (qn_listview_cover_record(lv, first + i, &r) == 0) {
            std::memcpy(it.cover_path, r.album_pic_path, sizeof it.cover_path);
            it.cover_path[sizeof it.cover_path - 1] = 0;
            copy16(it.path, r.path);
            copy16(it.album, r.album);
            copy16(it.list_key, lv->key);
            copy16(it.name, r.name);
        }
        items[count++] = &it;
    }
    s.cover_request(lv->cover_loader, 0, reinterpret_cast<intptr_t>(items), count);
    s.cover_request(lv->cover_loader, 5, 1, 0);
    if (s.cover_wake) s.cover_wake(lv->cover_loader);
    return 0;
}

qn_activity* qn_listview_running_activity(void) {
    const qn_listview_row_services& s = qn_listview_row_services_get();
    return s.running_activity ? s.running_activity() : qn_activity_mng_current();
}

int32_t qn_listview_cover_done(void* loader, const char* list_name, qn_row_cover_item* item) {
    const qn_listview_row_services& s = qn_listview_row_services_get();
    int32_t k = -1, m = 0, single = 0;
    if (s.cover_progress) s.cover_progress(loader, &k, &m, &single);
    if (k < 0 || !list_name || !item) return -1;
    qn_activity* activity = running_activity();
    qn_listview* lv = nullptr;
    if (!activity || qn_activity_find_listview(activity, list_name, &lv) != 0 || !lv || !lv->touch) return -1;
    int32_t rows = qn_get_table_record_count(lv->key);
    if (rows <= 0) rows = lv->row_total;
    rows = std::min(rows, m);
    const int32_t h = lv->row_height;
    const int32_t scroll = lv->view ? lv->view->scroll_y : 0;
    const int32_t top = h > 0 ? std::max(0, scroll - scroll % h) : 0;
    const int32_t width = lv->view ? lv->view->w : lv->row_width;
    const wmt_rect dirty = single ? wmt_rect{0, top + k * h, width, h} : wmt_rect{0, top, width, rows * h};
    lv->rows_drawn = 1;
    // The genre list's slots hold its label pictures, never covers.
    if (k < m && k < QN_COVER_SLOTS && !lv->genre_pictures) {
        std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
        qn_cover_slot& slot = lv->cover_slots[k];
        slot.valid = 0;
        const bool stored = item->found && store_picture(slot.picture, item->picture);
        if (item->found && !stored) qn_log_debug(kTag, "cover of row %d not stored\n", k);
        std::memcpy(slot.path, item->cover_path, sizeof slot.path);
        slot.path[sizeof slot.path - 1] = 0;
        copy16(slot.wpath, item->path);
        copy16(lv->mqa_slots[k].path, item->path);
        lv->mqa_slots[k].marker = item->mqa;
        slot.valid = stored ? 1 : 0;
    }
    if ((single || k >= m - 1) && lv->view) qn_activity_invalidate_view(lv->activity, lv->view, &dirty, 0);
    return 0;
}

void qn_listview_cover_timer(intptr_t id, void*) {
    qn_listview* lv = nullptr;
    if (qn_activity* a = running_activity(); a && qn_activity_top_listview(a, &lv) == 0 && lv)
        qn_listview_request_row_covers(lv, lv->view);
    qn_timer_kill(id);
}
