// Reading a multi-select list's ticks out as songs. A tick names a song by its path and CUE
// index (qn_listview_ticks), and "select all" ticks the songs the list held at the press:
// nothing here depends on which rows were drawn, where a song stood when it was ticked, or which
// id a table gave its row.
//
//   GUI thread, at the confirm                    the operation's thread
//   one pass over the list's keys (no records),   a stretch of ticked songs at a time: the rows
//   under the database lock: each ticked song's   around their places read under the lock, each
//   place; a key on two rows takes neither  ───>  song found there by its key (or, moved, by its
//                                                 key alone); the lock let go between stretches
//
// So the GUI thread holds the lock for a read of two columns, never for the records, and the
// memory an operation holds is its ticked keys and one stretch of records.
//
// A tick whose song has left the list (another job removed it) is dropped when the list is read
// again after that job, and before an operation is asked for, so the bar's count is the songs
// the operation will act on.
#include "lists/listview/ticked_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

constexpr char kTag[] = "qn_listview_take_ticked";
// Rows one read of the list's keys covers.
constexpr int32_t kKeyRows = 4096;
// A stretch of the operation's reads: at most so many songs, lying within so many rows, and the
// rows read around them for songs that moved a little (a history row that came on top).
constexpr size_t kStretchSongs = 256;
constexpr int32_t kStretchRows = 512;
constexpr int32_t kStretchMargin = 16;

using key_index = std::unordered_map<qn_song_key_view, size_t, qn_song_key_hash, qn_song_key_equal>;

template <typename Each>
struct key_walk {
    Each& each;
    int32_t position;
    static void call(void* user, const char16_t* path, int32_t length, int32_t cue_id) {
        auto* w = static_cast<key_walk*>(user);
        w->each(w->position++, qn_song_key_view{std::u16string_view(path, size_t(length)), cue_id});
    }
};

// Calls `each(position, key)` for every row of the list, first to last. A list of the database
// is read by its key under the database lock for the whole walk (another thread's removal waits,
// so no row is met twice or passed over); a list that is no table (the recordings) has all its
// rows in its page.
template <typename Each>
void for_each_key(qn_listview* lv, Each each) {
    key_walk<Each> walk{each, 0};
    qn_key_sink sink{key_walk<Each>::call, &walk};
    bool table = true;
    qn_music_db_lock();
    for (int32_t first = 0; table; first += kKeyRows) {
        const int32_t before = walk.position;
        table = qn_select_music_db(&sink, first, kKeyRows, QN_SELECT_KEYS,
                                   lv->key) == 0;
        if (walk.position - before < kKeyRows) break;
    }
    qn_music_db_unlock();
    if (table) return;
    qn_listview_lock_page(lv);
    const int32_t n = lv->page_list ? qn_list_get_count(lv->page_list) : 0;
    for (int32_t i = 0; i < n; ++i)
        if (const auto* r = static_cast<const qn_media_record*>(qn_list_get(lv->page_list, i)))
            each(i, qn_song_key_of(*r));
    qn_listview_unlock_page(lv);
}

std::string narrow(std::u16string_view text) {
    std::string out(text.size() * 3 + 1, '\0');
    const std::u16string copy(text);
    qn_utf16_to_utf8(copy.c_str(), out.data(), int32_t(out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The record of a ticked song that is not where the stretch looked: found by its key alone, or
// false when it has left the list.
bool find_by_key(const qn_ticked_rows& t, const qn_song_key& key, qn_media_record* out) {
    std::memset(out, 0, sizeof *out);
    const size_t units = std::min<size_t>(key.path.size(), 259);
    std::copy_n(key.path.data(), units, out->path);
    out->cue_id = key.cue_id;
    if (qn_select_record_by_path(t.list.key, out) == 0 && out->path[0]) return true;
    qn_log_debug(kTag, "a ticked song left %s: passed over: %s\n", t.list.name,
                 narrow(key.path).c_str());
    return false;
}

}  // namespace

qn_removal_list qn_removal_list_of(const qn_listview* lv) {
    qn_removal_list list{};
    std::memcpy(list.name, lv->name, sizeof list.name);
    std::memcpy(list.key, lv->key, sizeof list.key);
    list.row_offsets = lv->kind == 2 ? lv->folder.folders + lv->folder.files : 0;
    list.lays_out_rows = lv->touch ? 1 : 0;
    return list;
}

qn_ticked_rows* qn_listview_take_ticked(qn_listview* lv) {
    if (!lv) return nullptr;
    auto* t = new (std::nothrow) qn_ticked_rows{};
    if (!t) return nullptr;
    t->list = qn_removal_list_of(lv);
    // Only the GUI thread changes the ticks, and this is the GUI thread: they are read in place.
    const qn_song_key_set& ticks = lv->touch_state.ticks.keys;
    int32_t rows = 0;
    // Views into the ticks (which stay put through the pass): no key is copied twice.
    key_index found;
    size_t twice = 0;
    if (!ticks.empty()) {
        found.reserve(ticks.size());
        for_each_key(lv, [&](int32_t position, qn_song_key_view key) {
            ++rows;
            const auto tick = ticks.find(key);
            if (tick == ticks.end()) return;
            const auto [at, first] =
                found.emplace(qn_song_key_view{tick->path, tick->cue_id}, t->songs.size());
            if (first) {
                t->songs.push_back({position, *tick});
            } else if (t->songs[at->second].position >= 0) {
                // One key on two rows: which of them the person meant is not known.
                t->songs[at->second].position = -1;
                ++twice;
            }
        });
    }
    if (twice) {
        std::erase_if(t->songs, [](const qn_ticked_song& s) { return s.position < 0; });
        qn_log_error(kTag, "%zu ticked songs stand on more than one row of %s: none of them taken\n",
                     twice, lv->name);
    }
    qn_log_debug(kTag, "%zu songs ticked of %d on %s\n", t->songs.size(), rows, lv->name);
    return t;
}

void qn_ticked_rows_next(qn_ticked_rows* t, int32_t rows_gone, std::vector<qn_ticked_row>* out) {
    if (!out) return;
    out->clear();
    if (!t) return;
    qn_list* page = nullptr;
    while (out->empty() && t->read < t->songs.size()) {
        const size_t first = t->read;
        const int32_t top = t->songs[first].position;
        size_t end = first + 1;
        while (end < t->songs.size() && end - first < kStretchSongs &&
               t->songs[end].position - top < kStretchRows)
            ++end;
        const int32_t from = std::max(0, top - rows_gone - kStretchMargin);
        const int32_t count = t->songs[end - 1].position - rows_gone + kStretchMargin + 1 - from;
        if (!page) page = qn_list_create_default(kStretchRows + 2 * kStretchMargin,
                                                 int32_t(sizeof(qn_media_record)));
        if (!page) return;
        qn_list_clear(page);
        qn_music_db_lock();
        qn_select_music_db(page, from, count, QN_SELECT_APPEND, t->list.key);
        key_index at;
        for (int32_t i = 0, n = qn_list_get_count(page); i < n; ++i)
            if (const auto* r = static_cast<const qn_media_record*>(qn_list_get(page, i)))
                at.emplace(qn_song_key_of(*r), size_t(i));
        for (size_t s = first; s < end; ++s) {
            const qn_ticked_song& song = t->songs[s];
            out->push_back({song.position, s, {}});
            qn_media_record& record = out->back().record;
            const auto row = at.find(qn_song_key_view{song.key.path, song.key.cue_id});
            if (row != at.end())
                record = *static_cast<const qn_media_record*>(qn_list_get(page, int32_t(row->second)));
            else if (!find_by_key(*t, song.key, &record))
                out->pop_back();
        }
        qn_music_db_unlock();
        t->read = end;
    }
    if (page) qn_list_destroy(page);
}

void qn_listview_tick_every_song(qn_listview* lv) {
    if (!lv) return;
    qn_song_key_set keys;
    keys.reserve(size_t(std::max(0, qn_get_table_record_count(lv->key))));
    for_each_key(lv, [&](int32_t, qn_song_key_view key) { keys.insert(qn_song_key_copy(key)); });
    qn_listview_lock_rows(lv);
    lv->touch_state.ticks.all = 1;
    lv->touch_state.ticks.keys.swap(keys);
    qn_listview_unlock_rows(lv);
    qn_log_debug(kTag, "select all: %zu songs of %s ticked\n", lv->touch_state.ticks.keys.size(),
                 lv->name);
}

void qn_listview_drop_gone_ticks(qn_listview* lv) {
    if (!lv) return;
    const qn_song_key_set& ticks = lv->touch_state.ticks.keys;
    if (ticks.empty()) return;
    qn_song_key_set present;
    present.reserve(ticks.size());
    for_each_key(lv, [&](int32_t, qn_song_key_view key) {
        if (const auto tick = ticks.find(key); tick != ticks.end()) present.insert(*tick);
    });
    if (present.size() == ticks.size()) return;
    const size_t dropped = ticks.size() - present.size();
    qn_listview_lock_rows(lv);
    lv->touch_state.ticks.keys.swap(present);
    qn_listview_unlock_rows(lv);
    qn_log_debug(kTag, "%zu ticks of songs gone from %s dropped\n", dropped, lv->name);
    qn_listview_mult_menu_count(lv);
}

void qn_listview_refresh_keeping_ticks(qn_listview* lv) {
    if (!lv) return;
    qn_listview_refresh_obj(lv->activity, lv);
    if (lv->multi_select_mode) {
        qn_listview_drop_gone_ticks(lv);
        qn_listview_mult_menu_count(lv);
    }
}

void qn_ticked_rows_free(qn_ticked_rows* rows) { delete rows; }
