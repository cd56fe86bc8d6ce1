// The playlist lists: the playlist page ("vg_listview_m3u": create, save, load and, except in
// the first language, the user's own radio stations, then one row per playlist), a playlist's
// songs ("vg_listview_m3ulist") and the add-to-playlist list ("vg_listview_add_m3u": create,
// the favourites, then the playlists) that adds the row-menu song, or the rows selected in
// multi-select mode, to the chosen target.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "musicdb/music_db_read.h"
#include "musicdb/list_tables.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/openers.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "quarn/system/list.h"

namespace {

// These names are the keys for creating, finding, refreshing and describing the lists, so each use
// must spell them alike.
constexpr char kAddList[] = "vg_listview_add_m3u";
constexpr char kPage[] = "vg_listview_m3u";
constexpr char kSongs[] = "vg_listview_m3ulist";
// Ends in a separator because create_playlist appends the name directly to it.
constexpr char16_t kFolder[] = u"a:\\playlist\\";

const qn_song_op_services& services() { return qn_song_op_services_get(); }

// A fixed row is an ordinary media record that holds only a caption and, when given, a tag in its
// path. The record starts zeroed and the copies stop at 259 characters, which keeps the text
// terminated. A null tag leaves the path empty, so such a row can only be told by its position.
void fixed_row(qn_list* page, const char* file, const char* key, const char16_t* tag) {
    qn_media_record r{};
    const std::u16string text = qn_song_ini_text(file, key, 259);
    std::u16string_view(text).substr(0, 259).copy(r.name, 259);
    if (tag) std::u16string_view(tag).copy(r.path, 259);
    qn_list_append(page, &r);
}

// Both counters get the same number because the whole list is already in the page;
// qn_m3ulist_songs_load sets them apart.
int32_t finish_load(qn_touch_listview* v, qn_list* page) {
    const int32_t n = qn_list_get_count(page);
    qn_listview_set_counters(v, n, n);
    return n;
}

// Without the service the list simply keeps its action rows.
void append_playlists(qn_list* page) {
    if (services().m3u_load_all) services().m3u_load_all(page);
}

// Copies the record out while the page is locked, so callers never hold a pointer into a page that
// may change. False means no list, a negative row, no page or no such item.
bool row_at(qn_listview* lv, int32_t row, qn_media_record* out) {
    if (!lv || row < 0) return false;
    qn_listview_lock_page(lv);
    auto* r = lv->page_list ? static_cast<qn_media_record*>(qn_list_get(lv->page_list, row)) : nullptr;
    if (r) *out = *r;
    qn_listview_unlock_page(lv);
    // After the unlock the pointer is only compared with null, not followed.
    return r != nullptr;
}

bool same(const char16_t* a, std::u16string_view b) { return a && std::u16string_view(a) == b; }

// The row-menu song (context item 9), when it names a file.
bool menu_song(qn_media_record* out) {
    void* record = nullptr;
    qn_context_get(QN_CONTEXT_MENU_RECORD, &record);
    if (!record) return false;
    // The whole record is copied before the path is tested, so out may be filled even when the
    // answer is false.
    std::memcpy(out, record, sizeof *out);
    return out->path[0] != 0;
}

// The list in multi-select mode (context item 10), when its rows may be selected.
qn_listview* multi_select_list() {
    void* list = nullptr;
    qn_context_get(QN_CONTEXT_MULTI_SELECT, &list);
    auto* lv = static_cast<qn_listview*>(list);
    // Null sends the callers on to the single-song way through the row menu.
    return lv && lv->multi_select == 1 ? lv : nullptr;
}

// Runs the loading dialog over the multi-select list with a job of that kind.
void run_bulk(qn_activity* a, qn_listview* lv, int32_t kind, const char16_t* path) {
    qn_song_op_job* job = nullptr;
    // Without a job nothing runs and no notice is shown from here. Once made, the job belongs to
    // this function, which frees it after the dialog call returns.
    if (qn_song_op_job_new(&job, kind, path) != 0) return;
    qn_loading_dialog_run(a, lv, lv->name, job);
    qn_song_op_job_free(job);
}

// The answer of a playlist addition as the notice the user sees.
const char* add_notice(int32_t answer) {
    // Only -1 and 2 are told apart; any other answer, 0 or 1 for example, reads as success.
    return answer == -1 ? "add_repeat" : answer == 2 ? "add_fail" : "add_success";
}

// Does nothing when the activity is null or has no list of that name open.
void refresh_list(qn_activity* a, const char* name) {
    qn_listview* lv = nullptr;
    if (a && qn_activity_find_listview(a, name, &lv) == 0 && lv) qn_listview_refresh_obj(a, lv);
}

// The result's close: the add-to-playlist list goes and the list below is refreshed; without
// one, the favourites or the playlist page is made again when its tab is the chosen one.
void on_result_close(qn_touch_dialog* d, void* data) {
    // Comes before the current list is looked up, so that the refresh is meant for the list that
    // remains. The null check may follow because the removal itself returns at once for a null
    // activity.
    qn_add_m3u_title_bar_remove_from(d->activity);
    qn_activity* a = d->activity;
    if (!a) return;
    qn_listview* current = nullptr;
    qn_activity_current_listview(a, &current);
    if (current) {
        qn_listview_refresh_obj(a, current);
        return;
    }
    // The callers pass string literals, so the pointer stays valid for as long as the notice is
    // open.
    const char* which = static_cast<const char*>(data);
    // Stays empty when the tab service is absent; then neither comparison below matches and no
    // list is made.
    char tab[64] = {};
    if (services().current_tab) services().current_tab(a, tab);
    if (which && std::strcmp(which, "collect") == 0 && std::strcmp(tab, "vg_listview_collect") == 0)
        qn_listview_create(a, "vg_listview_collect", u"collect");
    else if (which && std::strcmp(which, "m3u") == 0 && std::strcmp(tab, kPage) == 0)
        qn_listview_create(a, kPage, u"m3u");
}

// Selected rows take precedence over the row-menu song: in multi-select mode the job does the
// adding and none of the notice code below runs.
void add_to_playlist(qn_activity* a, const qn_media_record& row) {
    if (qn_listview* multi = multi_select_list()) return run_bulk(a, multi, QN_SONG_OP_PLAYLIST, row.path);
    qn_media_record song{};
    // Stands unless a song with a path is found, so a missing row-menu song is reported as a
    // failure.
    const char* notice = "add_fail";
    if (menu_song(&song)) {
        const int32_t answer = qn_m3u_add_checked(&song, row.path);
        notice = add_notice(answer);
        // The player is told only when the playlist really changed; a repeat (-1) or a failure (2)
        // leaves it as it was.
        if (answer != -1 && answer != 2 && services().player_list_changed)
            services().player_list_changed(row.path);
    }
    // The cast only fits the callback's parameter type; on_result_close reads the text and does
    // not write to it.
    qn_song_notice(notice, a, QN_NOTICE_LONG_MS, on_result_close, const_cast<char*>("m3u"));
    refresh_list(a, kAddList);
}

void add_to_collect(qn_activity* a) {
    if (qn_listview* multi = multi_select_list()) return run_bulk(a, multi, QN_SONG_OP_COLLECT, nullptr);
    qn_media_record song{};
    const char* notice = "add_fail";
    if (menu_song(&song)) {
        // A library song goes in as the library holds it; any other is read from its file.
        if (!qn_take_library_row(&song) && services().player_complete_record)
            services().player_complete_record(&song);
        // Keeps the low byte of the quality and adds the mqa value four bits up: quality 0x102
        // with mqa 1 gives 0x02 + 0x10 = 0x12. It follows the completion above because that step
        // may fill in the record.
        song.quality = (song.quality & 0xFF) + (song.mqa << 4);
        // An answer of 0 means the song went in; any other value is shown as a repeat. The link
        // notice below goes out either way, but the player is told only on 0.
        const int32_t answer = qn_insert_record(11, nullptr, &song, 0);
        if (services().link_notice) services().link_notice("1#1@[08]");
        notice = answer != 0 ? "add_repeat" : "add_success";
        if (answer == 0) {
            if (services().playing_plane_refresh_collect) services().playing_plane_refresh_collect(&song);
            if (services().player_list_changed) services().player_list_changed(u"collect");
        }
    }
    qn_song_notice(notice, a, QN_NOTICE_LONG_MS, on_result_close, const_cast<char*>("collect"));
    refresh_list(a, kAddList);
}

// The name checks both done callbacks share: 2 exists, 1 refused (the notice shown), 0 made.
int32_t create_playlist(qn_activity* a, const char16_t* name, char16_t* path) {
    // Without the checking service each name passes. The path is written only when the function
    // returns 0.
    if (services().m3u_name_is_valid && !services().m3u_name_is_valid(name)) {
        qn_touch_dialog_show("name_error", a, QN_NOTICE_LONG_MS, nullptr);
        return 1;
    }
    if (services().m3u_create && services().m3u_create(kFolder, name) == 2) {
        qn_touch_dialog_show("playlist_name_repeat", a, QN_NOTICE_SHORT_MS, nullptr);
        return 2;
    }
    // The name "rock" gives a:\playlist\rock.m3u. Callers must pass a zeroed buffer of 260
    // characters, since the copy below stops at 259 and adds no terminator itself.
    const std::u16string made = std::u16string(kFolder) + name + u".m3u";
    std::u16string_view(made).substr(0, 259).copy(path, 259);
    return 0;
}

void on_created_add_close(qn_touch_dialog* d, void*) {
    if (services().name_screen_close) services().name_screen_close(d->activity);
    qn_add_m3u_title_bar_remove_from(d->activity);
}

void on_created_close(qn_touch_dialog* d, void*) {
    qn_activity* a = d->activity;
    if (services().name_screen_close) services().name_screen_close(a);
    if (!a) return;
    qn_listview* page = nullptr;
    // The old page is destroyed first, so that the new one does not share its name with a stale
    // list.
    if (qn_activity_find_listview(a, kPage, &page) == 0 && page) qn_listview_destroy(page);
    qn_listview_create(a, kPage, u"m3u");
}

void own_radio_row(qn_activity* a, const qn_media_record& row) {
    // The stations are counted before the network is checked, so a user without any is told so
    // even when offline. An absent service counts as no stations, or below as no network.
    if (!services().radio_user_count || services().radio_user_count() == 0) {
        qn_song_notice_text("no_song", a, QN_NOTICE_SHORT_MS, "tv_no_song", "exception.ini", "noradio");
        return;
    }
    if (!services().network_connected || !services().network_connected()) {
        qn_touch_dialog_show("check_net_status", a, QN_NOTICE_SHORT_MS, nullptr);
        return;
    }
    // The key must begin with "list_radio_self": qn_radio_listview_row_type recognises own
    // stations by that prefix. The row's caption follows the slash.
    const std::u16string key = u"list_radio_self/" + std::u16string(row.name);
    qn_listview_create(a, "vg_listview_radio_item##7", key.c_str());
}

void open_playlist(qn_activity* a, const qn_media_record& row) {
    // A missing count service gives 0, which shows the same notice as an empty playlist.
    const int32_t songs = services().m3u_song_count ? services().m3u_song_count(row.path) : 0;
    if (songs < 1) {
        qn_touch_dialog_show("no_song", a, QN_NOTICE_SHORT_MS, nullptr);
        return;
    }
    // The playlist's path becomes the key of the songs list, where qn_m3ulist_songs_load reads it
    // back.
    qn_listview_reopen(a, kSongs, row.path);
}

}  // namespace

// The loader, the chooser and the row drawing all take the number from here. Were they to differ,
// taps and pictures would land on the wrong rows: the first playlist is row 3 in language 0 and
// row 4 in the others.
int32_t qn_m3u_page_fixed_rows(void) { return sys_data_get(SYS_DATA_LANGUAGE) == 0 ? 3 : 4; }

namespace {

// One action row: the ini file and key of its caption, and the tag for its path or null.
struct fixed_text {
    const char* file;
    const char* key;
    const char16_t* tag;
};

// The action rows, then every playlist.
int32_t load_with_actions(qn_touch_listview* v, qn_list** slot, const fixed_text* rows, int32_t count,
                          int32_t* total) {
    qn_list* page = qn_listview_page_list(slot);
    if (!v || !page) return -1;
    v->fixed_height = 1;
    // The table order becomes the row order, ahead of the playlists; qn_m3u_page_choose depends on
    // these positions.
    for (int32_t i = 0; i < count; ++i) fixed_row(page, rows[i].file, rows[i].key, rows[i].tag);
    append_playlists(page);
    const int32_t n = finish_load(v, page);
    if (total) *total = n;
    return n;
}

}  // namespace

int32_t qn_add_m3u_load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    // These two rows are recognised by tag and not by position. The tags must match those compared
    // in qn_add_m3u_choose and in the row drawing.
    static const fixed_text rows[] = {{"m3u.ini", "create", u"orlo_create"},
                                      {"m3u.ini", "collect", u"orlo_collect"}};
    return load_with_actions(v, slot, rows, 2, total);
}

int32_t qn_m3u_page_load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    // The user's own stations are not offered in the first language.
    static const fixed_text rows[] = {{"m3u.ini", "create", nullptr},
                                      {"m3u.ini", "save_list", nullptr},
                                      {"m3u.ini", "load_list", nullptr},
                                      {"radio.ini", "self_broadcast", nullptr}};
    // The count cuts the table from its end, so the optional station row has to stay last.
    return load_with_actions(v, slot, rows, qn_m3u_page_fixed_rows(), total);
}

int32_t qn_m3ulist_songs_load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    qn_list* page = qn_listview_page_list(slot);
    if (!v || !page || !v->listview) return -1;
    v->fixed_height = 1;
    char16_t path[260] = {};
    // Works on a copy of the key, so m3u_make_path can be given a buffer without touching the
    // list's own key.
    std::u16string_view(v->listview->key).substr(0, 259).copy(path, 259);
    if (services().m3u_make_path) services().m3u_make_path(path);
    const int32_t n = services().m3u_load_songs ? services().m3u_load_songs(path, page) : 0;
    // The first songs come as the page; a longer playlist shows every song all the same, the
    // rest read by the list's worker page by page like any list of the database.
    const int32_t shown = qn_list_get_count(page);
    // With 500 songs of which 100 are in the page, the counters become 500 and 100 and the
    // function returns 500. On a failed load n is negative, so the rows fall back to what the page
    // holds and the answer is -1.
    const int32_t rows = n > shown ? n : shown;
    qn_listview_set_counters(v, rows, shown);
    if (total) *total = rows;
    return n < 0 ? -1 : n;
}

void qn_add_m3u_choose(qn_activity* a, qn_listview* lv, int32_t row) {
    qn_media_record r{};
    // The record is a copy, so it stays usable while the actions below change or close the list.
    if (!row_at(lv, row, &r)) return;
    if (same(r.path, u"orlo_create")) {
        // The name screen gets qn_m3u_create_and_add as its callback, which carries on with the
        // name entered.
        if (services().name_screen_open) services().name_screen_open(a, "orlo_playlist_name", qn_m3u_create_and_add);
        return;
    }
    if (same(r.path, u"orlo_collect")) return add_to_collect(a);
    add_to_playlist(a, r);
}

void qn_m3u_page_choose(qn_activity* a, qn_listview* lv, int32_t row) {
    qn_media_record r{};
    if (!row_at(lv, row, &r)) return;
    const int32_t fixed = qn_m3u_page_fixed_rows();
    // Rows past the fixed ones become -1 and reach the default case. With three fixed rows, row 3
    // turns into -1 and opens a playlist; with four it stays 3 and opens the user's stations.
    switch (row < fixed ? row : -1) {
    case 0:
        if (services().name_screen_open) services().name_screen_open(a, "orlo_playlist_name", qn_m3u_create_only);
        return;
    case 1:
        if (qn_get_table_record_count(u"m3u") > 0 && services().m3u_save_dialog)
            services().m3u_save_dialog(a);
        else
            qn_touch_dialog_show("no_m3u", a, QN_NOTICE_LONG_MS, nullptr);
        return;
    case 2:
        if (services().playlist_files_present && services().playlist_files_present() && services().m3u_load_dialog)
            services().m3u_load_dialog(a);
        else
            qn_touch_dialog_show("no_m3u", a, QN_NOTICE_LONG_MS, nullptr);
        return;
    case 3:
        return own_radio_row(a, r);
    default:
        return open_playlist(a, r);
    }
}

void qn_m3u_create_and_add(qn_activity* a, const char16_t* name) {
    if (!name || !name[0]) return;
    char16_t path[260] = {};
    // A refused name and an existing one both end here; create_playlist has already shown the
    // notice.
    if (create_playlist(a, name, path) != 0) return refresh_list(a, kAddList);
    if (qn_listview* multi = multi_select_list()) return run_bulk(a, multi, QN_SONG_OP_NEW_PLAYLIST, path);
    qn_media_record song{};
    // Without a row-menu song the playlist has still been made, so this reports the creation
    // alone.
    const char* notice = "create_success";
    if (menu_song(&song)) notice = add_notice(qn_m3u_add_checked(&song, path));
    qn_song_notice(notice, a, QN_NOTICE_LONG_MS, on_created_add_close, nullptr);
    refresh_list(a, kAddList);
}

void qn_m3u_create_only(qn_activity* a, const char16_t* name) {
    char16_t path[260] = {};
    if (name && name[0]) {
        const int32_t made = create_playlist(a, name, path);
        // A refused name leaves the page unrefreshed; an existing or empty name falls through to
        // the refresh.
        if (made == 1) return;
        if (made == 0) qn_song_notice("add_success", a, QN_NOTICE_LONG_MS, on_created_close, nullptr);
    }
    refresh_list(a, kPage);
}

int32_t qn_add_m3u_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    // The touched row needs no check here, as row_at turns down negative and missing rows.
    if (lv) qn_add_m3u_choose(lv->activity, lv, qn_listview_touched_row(lv));
    return 1;
}

int32_t qn_m3u_page_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (lv) qn_m3u_page_choose(lv->activity, lv, qn_listview_touched_row(lv));
    return 1;
}

int32_t qn_add_m3u_listview_open(qn_activity* a) {
    if (!a) return 0;
    qn_listview* open = nullptr;
    if (qn_activity_find_listview(a, kAddList, &open) == 0 && open) {
        qn_add_m3u_title_bar_remove_from(a);
        // If the view is still there after the removal, no second list is made under the same
        // name.
        if (qn_activity_find_view(a, kAddList)) return 0;
    }
    qn_listview* lv = qn_listview_create(a, kAddList, u"add_m3u");
    if (!lv) return 0;
    if (services().title_bar_create) {
        std::u16string title = qn_song_ini_text("play_menu.ini", "add_playlist", 64);
        services().title_bar_create(a, "orlo_set_sub_back", title.c_str(), 1, kAddList);
    }
    return 0;
}

// The bar is looked up each time: its own back arrow may have taken it down meanwhile.
void qn_add_m3u_title_bar_remove_from(qn_activity* a) {
    qn_listview* lv = nullptr;
    if (!a || qn_activity_find_listview(a, kAddList, &lv) != 0 || !lv) return;
    void* bar = services().title_bar_of ? services().title_bar_of(lv) : nullptr;
    if (bar && services().title_bar_destroy) services().title_bar_destroy(bar);
}

int32_t qn_m3u_add_checked(qn_media_record* song, const char16_t* path) {
    if (!song || !path || !services().m3u_add_song) return 2;
    // Stays -1 without the count service, which skips the comparison after the addition.
    const int32_t before = services().m3u_song_count ? services().m3u_song_count(path) : -1;
    const int32_t answer = services().m3u_add_song(song, path);
    if (answer == -1 || answer == 2) return answer;
    // A playlist that vanished answers as if the song went in: only a grown count says so.
    if (before >= 0 && services().m3u_song_count(path) <= before) return 2;
    return answer;
}

// Must run before any of these lists is opened, as it ties each name to its loader, row drawing
// and click handler.
void qn_playlist_lists_install(void) {
    qn_listview_fill_desc(kAddList, qn_add_m3u_load, nullptr);
    qn_listview_fill_desc_rows(kAddList, nullptr, qn_playlist_bind_rows, qn_add_m3u_click);
    qn_listview_fill_desc(kPage, qn_m3u_page_load, nullptr);
    qn_listview_fill_desc_rows(kPage, nullptr, qn_playlist_bind_rows, qn_m3u_page_click);
    qn_listview_fill_desc(kSongs, qn_m3ulist_songs_load, nullptr);
    qn_listview_fill_desc_rows(kSongs, nullptr, nullptr, qn_listview_on_song_click);
}
