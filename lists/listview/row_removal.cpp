// Removing rows: one row (GUI thread) or every ticked row of a multi-select list (the loading
// dialog's thread). A row leaves its table (favourites, history, recently added, a playlist, the
// playlists, a folder or the library) and, with the delete-file flag, its file leaves the drive;
// the player is closed first when it plays it and keeps its place by its song (told by the
// database); the list reloads at the same scroll position.
//
//   delete_item (GUI)                      delete_selected (dialog thread)
//     close player? -> remove file           for each ticked row, as taken on the GUI thread
//     update tables -> reload page             when the operation started, until power-off or
//     refresh list view -> post player 8       the row's drive went: close player?, remove
//                                              file, update tables, step the frames
//                                            post player 8?; the dialog's close (GUI) reloads
//                                            the page and refreshes the list view
//
// The dialog's thread never reads the list view: the GUI thread may reload, rebuild or destroy it
// meanwhile (a library update's end rebuilds the whole screen), and views are drawn and
// invalidated on the GUI thread only. A close of the dialog or a rebuild of the screen does not
// stop a bulk removal. Power-off does, between two rows, its pauses cut short, and so does the
// going of the drive the next row lies on: every row done is gone from its tables, the rest
// still there.
//
// The player stops for a removed row only when it plays that row from this very list, or when
// the row's file is deleted and it plays that file: the same song playing from another list
// plays on (and is resumed at the next start).
//
// Only paths below the root of drive a:, b: or c: are ever deleted: playlist entries come from
// outside, so a row may name anything.
//
// A file goes before its rows: a library update running meanwhile then either writes its rows
// before they are taken out or finds the file gone when it writes (musicdb/library_remove.cpp).
// The deletion is noted beside the database before the file goes, and the note goes once the
// rows are out: after a crash between the two, the next start takes the rows of a file that
// went out (musicdb/removal_notes.cpp). With its file gone a song leaves the library and every
// list of it, whichever list it was deleted from (a playlist too).
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/rows.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "musicdb/system_lists.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/list.h"

namespace {

using sv = std::u16string_view;

constexpr char kTag[] = "qn_listview_remove_song";
constexpr int32_t kPlayerReloadList = 8;
constexpr int32_t kKeyUnits = 512;
constexpr int32_t kRemoveFailMs = 1000;
// The pace of a bulk removal, a pause after each row, and the wait before a file is deleted.
constexpr uint32_t kRowPauseMs = 100;
constexpr uint32_t kReleaseMs = 500;
// A bulk removal logs its progress every so many rows.
constexpr int32_t kProgressRows = 25;

const qn_row_ops_services& services() { return qn_row_ops_services_get(); }

bool has(sv text, sv part) { return text.find(part) != sv::npos; }

// The player's source path and list key; empty when it reports none.
std::u16string player_path() {
    char16_t path[1024] = {};
    if (services().player_path) services().player_path(path, 1024);
    path[1023] = 0;
    return path;
}
std::u16string player_list_key(qn_media_record* current = nullptr) {
    char16_t key[1024] = {};
    const qn_listview_row_services& rows = qn_listview_row_services_get();
    if (rows.player_list) rows.player_list(key, nullptr, current);
    key[1023] = 0;
    return key;
}
int32_t player_is_open() {
    const qn_listview_row_services& rows = qn_listview_row_services_get();
    return rows.player_open ? rows.player_open() : 0;
}

bool is_online(sv key, const char16_t* pattern) {
    if (services().is_online_source) return services().is_online_source(key.data(), pattern) != 0;
    return pattern ? has(key, pattern) : has(key, u"tidal_") || has(key, u"qobuz_");
}

// A folder row's pattern cut at its first "*", without the "\" before it.
std::u16string folder_of(const qn_media_record& r) {
    std::u16string folder(r.path);
    if (const size_t star = folder.find(u'*'); star != folder.npos) folder.resize(star);
    if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    return folder;
}

// The favourites-like lists: their table key and their controller notice.
struct kept_list {
    const char* name;
    const char16_t* key;
    const char* notice;
};
constexpr kept_list kKeptLists[] = {
    {"vg_listview_collect", u"collect", "1#1@[08]"},
    {"vg_listview_history", u"history", "1#1@[09]"},
    {"vg_listview_recent_add", u"recent", "1#1@[10]"},
};

void link_reset_data(const char* key) {
    if (services().link_reset_data) services().link_reset_data(key);
}

void library_changed_notices() {
    link_reset_data("1#1@[01]");
    link_reset_data("2#0@[06]");
}

// Takes the row out of the tables its list shows. The pause after it paces a bulk removal and
// ends when the removal is stopped (`pace`, null for one row). The player hears of the rows that
// leave the list it plays from the database, whichever list they leave from, and keeps its place
// by its song.
int32_t update_tables(const qn_removal_list& list, const qn_media_record& r, int32_t delete_file,
                      const qn_loading_frames* pace = nullptr) {
    const qn_row_ops_services& s = services();
    const std::string_view name(list.name);
    const sv key(list.key);
    int32_t result = 0;
    if (name == "vg_listview_m3ulist") {
        result = s.m3ulist_remove_song ? s.m3ulist_remove_song(&r, list.key) : -1;
        if (delete_file) {
            qn_music_db_remove_song(&r, nullptr, u"all");
            library_changed_notices();
            link_reset_data("1#1@[08]");
        }
    } else if (name == "vg_listview_m3u") {
        result = s.m3ulist_remove ? s.m3ulist_remove(r.path) : -1;
    } else if (const kept_list* kept = [&]() -> const kept_list* {
                   for (const kept_list& k : kKeptLists)
                       if (name == k.name) return &k;
                   return nullptr;
               }()) {
        if (!delete_file) {
            result = qn_delete_music_db(kept->key, &r);
        } else {
            result = qn_music_db_remove_song(&r, nullptr, list.key);
            library_changed_notices();
        }
        link_reset_data(kept->notice);
    } else if (r.has_child_file == 3) {
        result = s.explorer_after_delete ? s.explorer_after_delete(r.path, list.key) : -1;
    } else if (is_online(key, u"tidal_")) {
        result = qn_update_dir_list_tables(&r, list.key);
    } else {
        result = qn_music_db_remove_song(&r, nullptr, list.key);
        library_changed_notices();
    }
    qn_loading_pause(pace, kRowPauseMs);
    return result;
}

// Notes, before the row's file (or folder) is deleted, that its rows are to follow it; a row
// of the playlists' own list names a playlist, which has no rows elsewhere.
int64_t note_deletion(const qn_removal_list& list, const qn_media_record& r) {
    if (std::string_view(list.name) == "vg_listview_m3u") return 0;
    return qn_music_db_note_file_removal(&r, list.key);
}

// The file a row names, or the folder of a folder row.
std::u16string file_of(const qn_media_record& r) {
    return r.has_child_file == 3 ? folder_of(r) : std::u16string(r.path);
}

// Deletes the row's file (or folder). A file waits a moment first, which a stopped bulk
// removal (`pace`) cuts short: then nothing is deleted and `stopped` is set. A file already gone
// from a drive that is there (deleted outside the player) counts as deleted: its rows go.
int32_t remove_file(const qn_media_record* r, const qn_loading_frames* pace, bool* stopped) {
    if (!r) return -1;
    if (r->has_child_file == 3) {
        const std::u16string folder = folder_of(*r);
        if (!qf_is_deletable_path(folder.c_str())) {
            qn_log_error(kTag, "refused to delete a folder outside the user drives\n");
            return -1;
        }
        if (qn_song_file_gone(r)) {
            qn_log_info(kTag, "remove folder: already gone\n");
            return 0;
        }
        return services().delete_dir ? services().delete_dir(folder.c_str()) : -1;
    }
    if (r->path[0] == 0) return 0;
    if (!qf_is_deletable_path(r->path)) {
        qn_log_error(kTag, "refused to delete a file outside the user drives\n");
        return -1;
    }
    // The player lets go of a file it closed a moment ago only after a short while.
    if (qn_loading_pause(pace, kReleaseMs)) {
        if (stopped) *stopped = true;
        return -1;
    }
    int32_t result = qfremove(r->path);
    if (result != 0 && qn_song_file_gone(r)) {
        qn_log_info(kTag, "remove song: already gone\n");
        result = 0;
    }
    qn_log_info(kTag, "remove song ret=%d\n", result);
    return result;
}

// A removed row stops the player when the player plays it from this very list, or when its file
// goes and the player plays that file. A song playing from another list (the same file among the
// favourites) plays on: only the row went, not the song.
bool stops_player(const qn_removal_list& list, const qn_media_record& r, int32_t delete_file) {
    if (!qn_listview_item_is_playing(&r)) return false;
    return delete_file || player_list_key() == sv(list.key);
}

// The playlist page's action rows, before its playlists.
void append_playlist_actions(qn_list* page) {
    struct fixed {
        const char* file;
        const char* key;
    };
    static const fixed kRows[] = {{"m3u.ini", "create"},
                                  {"m3u.ini", "save_list"},
                                  {"m3u.ini", "load_list"},
                                  {"radio.ini", "self_broadcast"}};
    const int32_t rows = sys_data_get(SYS_DATA_LANGUAGE) != 0 ? 4 : 3;
    for (int32_t i = 0; i < rows; ++i) {
        qn_media_record record{};
        qn_get_text_from_ini(kRows[i].file, kRows[i].key, record.name, 260);
        qn_list_append(page, &record);
    }
}

// Where a page read again after a removal starts: where it did, unless the list now ends
// before that (rows at its end went), then at the list's last page. Rows of the page are
// found by their position within it, so a page starts at a multiple of the page size.
int32_t page_start_within(int32_t start, int32_t rows, int32_t page_size) {
    if (start <= 0) return 0;
    if (start < rows) return start;
    if (rows <= 0 || page_size <= 0) return 0;
    return (rows - 1) / page_size * page_size;
}

}  // namespace

int32_t qn_song_file_exists(const qn_media_record* r) {
    if (!r) return 0;
    const std::u16string file = file_of(*r);
    return file.empty() || qfaccessW(file.c_str(), 0) == 0 ? 1 : 0;
}

int32_t qn_song_file_gone(const qn_media_record* r) {
    if (!r || qn_song_file_exists(r)) return 0;
    const std::u16string file = file_of(*r);
    if (file.size() < 2 || file[1] != u':') return 0;
    const char16_t drive[] = {char16_t(file[0] | 0x20), u':', 0};
    return system_if_storage_mounted(drive) == 1 ? 1 : 0;
}

int32_t qn_listview_item_is_playing(const qn_media_record* r) {
    if (!r) return 0;
    const std::u16string playing = player_path();
    if (playing.empty()) return 0;
    if (r->has_child_file == 3) {
        const std::u16string folder = folder_of(*r);
        return !folder.empty() && has(playing, folder) && player_is_open() ? 1 : 0;
    }
    return playing == r->path && player_is_open() ? 1 : 0;
}

int32_t qn_listview_remove_song(const qn_media_record* r) {
    return remove_file(r, nullptr, nullptr);
}

int32_t qn_listview_reload_page(qn_listview* lv) {
    if (!lv) return -1;
    if (!lv->page_list) return 0;
    qn_list* fresh = qn_list_create(64, int32_t(sizeof(qn_media_record)), 64);
    if (!fresh) return -1;
    if (sv(lv->key) == u"m3u") append_playlist_actions(fresh);
    int32_t first = 0, rows = 0, page_size = 0;
    qn_listview_lock_page(lv);
    if (lv->touch) {
        first = lv->touch->page_start;
        rows = lv->touch->row_count;
        page_size = lv->touch->page_size;
    }
    qn_listview_unlock_page(lv);
    first = page_start_within(first, qn_get_table_record_count(lv->key), page_size);
    const int32_t result = qn_select_music_db(fresh, first, rows, QN_SELECT_APPEND, lv->key);
    qn_listview_lock_page(lv);
    qn_list_clear(lv->page_list);
    for (int32_t i = 0; i < qn_list_get_count(fresh); ++i)
        qn_list_append(lv->page_list, qn_list_get(fresh, i));
    if (lv->touch) lv->touch->page_start = first;
    qn_listview_unlock_page(lv);
    qn_list_destroy(fresh);
    return result;
}

int32_t qn_listview_is_empty(qn_listview* lv) {
    if (!lv || !lv->page_list) return 1;
    // The table's count, not the page: a page read from past the list's end holds no row
    // however many the list still has.
    if (qn_get_table_record_count(lv->key) > 0) return 0;
    qn_listview_lock_page(lv);
    const int32_t rows = qn_list_get_count(lv->page_list);
    qn_listview_unlock_page(lv);
    return rows <= 0 ? 1 : 0;
}

int32_t qn_listview_delete_item(qn_listview* lv, const qn_media_record* record,
                                int32_t delete_file) {
    if (!lv || !record) return -1;
    const qn_media_record r = *record;
    const bool playing = qn_listview_item_is_playing(&r) != 0;
    const qn_removal_list list = qn_removal_list_of(lv);
    int64_t note = 0;
    if (delete_file) {
        if (playing && services().player_close) services().player_close();
        note = note_deletion(list, r);
        // A file that is still there keeps its row: the list must not hide what the card holds.
        if (qn_listview_remove_song(&r) != 0) {
            qn_music_db_file_removal_done(note);
            const qn_listview_hooks* h = qn_listview_get_hooks();
            if (h && h->notice) h->notice(lv->activity, "rm_fail", kRemoveFailMs);
            return -1;
        }
    }
    update_tables(list, r, delete_file);
    qn_music_db_file_removal_done(note);
    qn_listview_reload_page(lv);
    const std::u16string key(lv->key);
    const int32_t result = qn_listview_refresh_after_delete(lv);  // lv may be gone now
    if (playing && player_list_key() == key && services().player_post)
        services().player_post(kPlayerReloadList, 0);
    return result;
}

int32_t qn_listview_delete_selected(qn_ticked_rows* ticked, qn_loading_frames* frames,
                                    int32_t delete_file) {
    if (!ticked || !frames || !frames->view) return 0;
    const qn_removal_list& list = ticked->list;
    const size_t total = ticked->songs.size();
    bool playing_went = false;
    int32_t removed = 0;
    size_t done = 0;  // ticked songs dealt with: removed, kept, or gone from the list already
    bool stopped = false;
    std::vector<qn_ticked_row> stretch;
    ticked->read = 0;
    // A stop (power-off, the row's drive gone) comes between two rows: the rows done are gone
    // from their tables, the rest stay.
    while (!stopped) {
        qn_ticked_rows_next(ticked, removed, &stretch);
        if (stretch.empty()) break;
        for (const qn_ticked_row& row : stretch) {
            done = row.index;
            if (qn_loading_stopped(frames, &row.record) != 0) {
                stopped = true;
                break;
            }
            system_lister_set(SYSTEM_LISTER_POWERSAVE_COUNT, 0);
            system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 0);
            const qn_media_record& r = row.record;
            if (stops_player(list, r, delete_file)) {
                if (services().player_close) services().player_close();
                playing_went = true;
            }
            int64_t note = 0;
            if (delete_file) {
                note = note_deletion(list, r);
                bool cut = false;
                const int32_t deleted = remove_file(&r, frames, &cut);
                if (cut || deleted != 0) qn_music_db_file_removal_done(note);
                if (cut) {
                    stopped = true;
                    break;
                }
                // A file that could not be deleted keeps its row (the next row shifts no further).
                if (deleted != 0) {
                    qn_loading_frames_step(frames);
                    continue;
                }
            }
            update_tables(list, r, delete_file, frames);
            qn_music_db_file_removal_done(note);
            qn_loading_frames_step(frames);
            if (++removed % kProgressRows == 0)
                qn_log_debug(kTag, "removal: %d of %zu rows removed\n", removed, total);
        }
    }
    if (!stopped) done = total;
    frames->rows_done = removed;
    frames->rows_total = int32_t(total);
    if (stopped)
        qn_log_debug(kTag, "removal stopped before row %zu of %zu: %d removed\n", done + 1, total,
                     removed);
    if (playing_went && player_list_key() == sv(list.key) && services().player_post)
        services().player_post(kPlayerReloadList, 0);
    return removed;
}

int32_t qn_listview_refresh_after_delete(qn_listview* lv) {
    if (!lv) return 1;
    qn_activity* a = lv->activity;
    char name[64];
    std::memcpy(name, lv->name, sizeof name);
    char16_t key[kKeyUnits] = {};
    std::memcpy(key, lv->key, sizeof lv->key);
    const int32_t scroll_y = lv->view ? lv->view->scroll_y : lv->scroll_y;
    const bool empty = qn_listview_is_empty(lv) != 0;
    if (has(key, u"tidal")) {
        if (empty) {
            qn_listview_destroy(lv);
            return 1;
        }
        if (qn_touch_listview* t = lv->touch) {
            const int32_t selected = t->selected_row;
            t->set_row_count(t, qn_get_table_record_count(key));
            qn_listview_lock_page(lv);
            t->set_data_list(t, lv->page_list, t->page_start, t->block_size, 0);
            qn_listview_unlock_page(lv);
            t->selected_row = selected;
        }
        if (lv->view) {
            const wmt_rect all = {lv->view->scroll_x, lv->view->scroll_y, lv->view->w, lv->view->h};
            qn_view_invalidate_rect(lv->view, &all, 0);
        }
        return 1;
    }
    qn_listview_destroy(lv);
    if (empty) return 1;
    qn_listview* again = qn_listview_create(a, name, key);
    if (!again) return 0;
    int32_t y = scroll_y;
    if (again->view && again->row_height > 0) {
        // The rows' height: a list that lost its last rows cannot stand as far down as before.
        const int32_t rows = again->touch ? again->touch->row_count : again->row_total;
        const int32_t content = rows * again->row_height;
        while (content < y + again->view->h) {
            y -= again->row_height;
            if (y <= 0) {
                y = 0;
                break;
            }
        }
        const wmt_rect at = {again->view->x, y, again->view->w, again->view->h};
        wmt_view_set_geometry(again->view, &at, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
    }
    again->scroll_y = y;
    return 0;
}
