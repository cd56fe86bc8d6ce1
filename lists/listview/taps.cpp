// The taps of the library lists, the folder explorer and the menu pages. Each reads the row the
// finger went down on (the touch list view's selected row), opens what the row stands for on
// top of the list, and asks for the new list's covers once it has settled.
#include "lists/listview/taps.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "musicdb/media_record.h"
#include "quarn/device/device.h"
#include "quarn/activity/activity.h"
#include "quarn/fs/fs.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/openers.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"

namespace {

constexpr char kTag[] = "qn_listview_instance";
constexpr int32_t kNoticeMs = 1000;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kSnapFraction = 391;

// Shows `text` for one second through the list view's notice hook; with no hook installed the tap
// simply ends without a message.
void notice(qn_activity* a, const char* text) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (h->notice) h->notice(a, text, kNoticeMs);
}

// The answer is dereferenced untested, so a hook table has to exist before the first tap arrives.
// Single entries in it may be null, which is why each caller tests the one it needs.
const qn_listview_touch_hooks& touch_hooks() { return *qn_listview_get_touch_hooks(); }

// The list and its touched row's record; false when either is missing.
bool touched(qn_view* group, wmt_view* layer, qn_listview** lv, int32_t* row,
             qn_media_record* record) {
    *lv = qn_listview_of_group(group, layer);
    *row = qn_listview_touched_row(*lv);
    // The order matters: the record is read only once the list, its activity and a row of at least
    // 0 are known. The caller's `lv` and `row` are already written when this answers false, so
    // they must not be used then.
    return *lv && (*lv)->activity && *row >= 0 && qn_listview_row_record(*lv, *row, record) == 0;
}

// A child list keyed by a category word and the touched row's name.
int32_t open_category_child(qn_view* group, wmt_view* layer, const char16_t* word,
                            const char* child) {
    qn_listview* lv = nullptr;
    int32_t row = -1;
    qn_media_record record{};
    if (!touched(group, layer, &lv, &row, &record)) return 1;
    // Zero-filled, so the word copied in without its terminator is still a terminated string:
    // "album" takes units 0 to 4 and unit 5 stays 0 for the append that follows.
    char16_t key[260] = {};
    std::char_traits<char16_t>::copy(key, word, std::char_traits<char16_t>::length(word));
    qn_listview_key_append(key, record.name);
    qn_listview_reopen(lv->activity, child, key);
    qn_listview_start_cover_timer(lv);
    return 1;
}

int32_t backslashes(std::u16string_view path) {
    int32_t n = 0;
    for (char16_t c : path) n += c == u'\\';
    return n;
}

void open_folder(qn_listview* lv, const qn_media_record& record) {
    const qn_listview_touch_hooks& h = touch_hooks();
    // Without this hook the folder counts as filled and is opened.
    if (h.folder_is_empty && h.folder_is_empty(record.path)) {
        notice(lv->activity, "no_song");
        return;
    }
    // The depth picks the list's name, so each level of folders has its own. a:\Music holds one
    // backslash, giving depth 0 and the plain name; a:\Music\Rock holds two, giving depth 1 and
    // the suffix "##1".
    const int32_t depth = backslashes(record.path) - 1;
    char name[64];
    if (depth < 1)
        std::snprintf(name, sizeof name, "vg_listview_explorer");
    else
        std::snprintf(name, sizeof name, "vg_listview_explorer##%d", depth);
    qn_activity* a = lv->activity;
    // The name stands for a depth, not for one folder: a:\Music and a:\Books both ask for the
    // plain name. A view already under that name is closed first, so the new list can take it.
    qn_activity_close_view(a, name);
    // The folder's list may already be open under another name: no second one.
    if (qn_activity_has_listview_key(a, record.path)) return;
    qn_listview_create(a, name, record.path);
}

// Closes every list, opens the chosen one and tells the tab bar.
void open_main_choice(qn_listview* lv, const char* name, const char16_t* key) {
    // Taken before the closing, which covers `lv` as well. From here on only the activity and the
    // menu tables' constant strings are used.
    qn_activity* a = lv->activity;
    qn_listview_close_all(a);
    qn_listview_create(a, name, key);
    if (touch_hooks().tab_on_list) touch_hooks().tab_on_list(a, name);
}

// One row of a menu page: the list it opens and that list's data key. The position in the table is
// the row's number on the page, so the tables must keep the page's order.
struct main_row {
    const char* name;
    const char16_t* key;
};

// Turns the touched row into an entry of `rows`. `count` is the only bound on that index, so it
// must equal the table's length. A row outside it opens nothing, yet the tap still counts as
// handled.
int32_t main_page_click(qn_view* group, wmt_view* layer, const main_row* rows, int32_t count) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const int32_t row = qn_listview_touched_row(lv);
    if (!lv || !lv->activity || row < 0 || row >= count) return 1;
    open_main_choice(lv, rows[row].name, rows[row].key);
    return 1;
}

}  // namespace

int32_t qn_listview_on_explorer_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = nullptr;
    int32_t row = -1;
    qn_media_record record{};
    if (!touched(group, layer, &lv, &row, &record)) return 1;
    const qn_listview_touch_hooks& h = touch_hooks();
    // The record's `has_child_file` decides what the tap does: 3 opens a folder, 4 a playlist, 5 a
    // book, and every other value is played as a row of this list.
    switch (record.has_child_file) {
    case 3:
        open_folder(lv, record);
        break;
    case 4:
        // Unlike the folder test, a missing hook here counts as an empty playlist, so the notice
        // shows and nothing opens.
        if (!h.playlist_song_count || h.playlist_song_count(record.path) < 1) {
            notice(lv->activity, "no_song");
        } else {
            qn_listview_reopen(lv->activity, "vg_listview_m3ulist", record.path);
        }
        break;
    case 5:
        if (h.open_book) h.open_book(lv->activity, record.path);
        break;
    default:
        qn_listview_play_online_row(lv, &record, row, layer);
        break;
    }
    // Reached from every case, also after a notice or when a row was played.
    qn_listview_start_cover_timer(lv);
    return 1;
}

int32_t qn_listview_on_storage_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const int32_t row = qn_listview_touched_row(lv);
    // Limits the row to 0 or 1 before it indexes the three tables below, which run in parallel:
    // row 0 is drive a: with "no_tf", row 1 is drive c: with "no_otg".
    if (!lv || !lv->activity || row < 0 || row > 1) return 1;
    static const char16_t* const kRoots[] = {u"a:\\", u"c:\\"};
    static const char16_t* const kPatterns[] = {u"a:\\*", u"c:\\*"};
    static const char* const kMissing[] = {"no_tf", "no_otg"};
    const qn_listview_touch_hooks& h = touch_hooks();
    // A storage taken out counts as gone while its folder still answers.
    if (system_if_storage_mounted(kRoots[row]) == 0 || qfaccessW(kRoots[row], 0) != 0) {
        notice(lv->activity, kMissing[row]);
        qn_log_debug(kTag, "no tf card\n");
        return 1;
    }
    // Asked only after the drive was found present, so a missing drive gets its own notice and not
    // "no_song". The hook and the opener take the pattern with the star, the presence tests the
    // bare root.
    if (h.folder_is_empty && h.folder_is_empty(kPatterns[row])) {
        notice(lv->activity, "no_song");
        qn_log_debug(kTag, "no tf card\n");
        return 1;
    }
    qn_explorer_open_storage(lv->activity, kPatterns[row]);
    return 1;
}

int32_t qn_listview_on_album_click(qn_view* group, wmt_view* layer, wmt_event*) {
    return open_category_child(group, layer, u"album", "vg_listview_songs_of_an_album");
}

int32_t qn_listview_on_artist_click(qn_view* group, wmt_view* layer, wmt_event*) {
    return open_category_child(group, layer, u"artist", "vg_listview_albums_of_an_artist");
}

int32_t qn_listview_on_genre_click(qn_view* group, wmt_view* layer, wmt_event*) {
    return open_category_child(group, layer, u"genre", "vg_listview_albums_of_a_genre");
}

int32_t qn_listview_on_artist_album_click(qn_view* group, wmt_view* layer, wmt_event* event) {
    // No category word is passed here, unlike the album, artist and genre taps: the child's key is
    // left to the shared opener.
    return qn_listview_open_row_list(group, layer, event,
                                     "vg_listview_songs_of_an_album_and_an_artist");
}

int32_t qn_listview_on_genre_album_click(qn_view* group, wmt_view* layer, wmt_event* event) {
    return qn_listview_open_row_list(group, layer, event,
                                     "vg_listview_songs_of_an_album_and_a_genre");
}

int32_t qn_listview_on_category_click(qn_view* group, wmt_view* layer, wmt_event*) {
    // In the page's row order: row 2, for example, opens "vg_listview_album" with the key "album".
    // A row added here also needs the count passed below raised.
    static const main_row kRows[] = {{"vg_listview_all", u"all"},
                                     {"vg_listview_main_explorer", u"main_explorer"},
                                     {"vg_listview_album", u"album"},
                                     {"vg_listview_artist", u"artist"},
                                     {"vg_listview_genre", u"genre"}};
    return main_page_click(group, layer, kRows, 5);
}

int32_t qn_listview_on_songlist_click(qn_view* group, wmt_view* layer, wmt_event*) {
    static const main_row kRows[] = {{"vg_listview_collect", u"collect"},
                                     {"vg_listview_history", u"history"},
                                     {"vg_listview_m3u", u"m3u"}};
    return main_page_click(group, layer, kRows, 3);
}

int32_t qn_listview_on_format_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const int32_t row = qn_listview_touched_row(lv);
    // `touch` is tested as well, since this tap reads the page's rows directly instead of through
    // `touched`.
    if (!lv || !lv->activity || !lv->touch || row < 0) return 1;
    // The side menu and its strip stay: the format's songs lie over them like any list page,
    // and nothing brings them back once the page is left.
    qn_activity* a = lv->activity;
    // At least 1, because the row is divided by it below.
    const int32_t size = lv->touch->page_size > 0 ? lv->touch->page_size : 1;
    qn_media_record record{};
    // The lock spans the lookup and the copy, so the page cannot be exchanged between them by code
    // that takes the same lock. It is released before any list is opened.
    qn_listview_lock_page(lv);
    const auto* item =
        lv->touch->data_list
            ? static_cast<const qn_media_record*>(qn_list_get(lv->touch->data_list, row % size))
            : nullptr;
    // The row number counts through the whole list while the page holds a stretch of it: with a
    // page size of 20, row 47 is entry 7. The entry is copied here because after the unlock `item`
    // may only be tested for null, not read.
    if (item) record = *item;
    qn_listview_unlock_page(lv);
    if (!item) return 1;
    char16_t key[260] = u"format";
    qn_listview_key_append(key, record.name);
    qn_listview_reopen(a, "vg_listview_songs_of_format", key);
    qn_listview_start_cover_timer(lv);
    return 1;
}

int32_t qn_listview_on_online_home_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const int32_t row = qn_listview_touched_row(lv);
    if (!lv || !lv->activity) return 1;
    // Only the exact key "tidal" selects that service; any other key is handled as Qobuz.
    const bool tidal = std::u16string_view(lv->key) == u"tidal";
    const qn_listview_touch_hooks& h = touch_hooks();
    qn_activity* a = lv->activity;
    switch (row) {
    case 0:
        qn_listview_reopen(a, tidal ? "vg_listview_tidal_home" : "vg_listview_qobuz_home",
                           tidal ? u"tidal_home" : u"qobuz_home");
        break;
    case 1:
        qn_listview_reopen(a, tidal ? "vg_listview_tidal_collect" : "vg_listview_qobuz_collect",
                           tidal ? u"tidal_collect" : u"qobuz_collect");
        break;
    case 2:
        // Both services pass the same first name; the last argument tells them apart.
        if (h.streaming_search)
            h.streaming_search(a, "orlo_tidal_search", tidal ? "tidal_record" : "qobuz_record");
        break;
    case 3:
        if (h.streaming_logout) h.streaming_logout(a, tidal ? "tidal" : "qobuz");
        break;
    // A row of -1 ends here too, which is why the guard at the top does not test the row.
    default:
        break;
    }
    return 1;
}

int32_t qn_listview_on_main_scroll(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv || !lv->activity) return 0;
    wmt_scene* scene = lv->activity->scene;
    // While the scene is still scrolling another layer, this drag is refused with 0. A scroll of
    // this very layer does not block it, so a moving page can be caught again.
    if (scene && !wmt_scene_scroll_finished(scene) && wmt_scene_scroll_target(scene) != layer)
        return 0;
    // Cover work is halted before the page moves: the pending timer is dropped and the hook is
    // told 0.
    qn_listview_kill_timer(QN_LISTVIEW_COVER_TIMER);
    if (touch_hooks().covers_run) touch_hooks().covers_run(lv, 0);
    // An event `y` of exactly 0 counts as -1.
    lv->touch_state.drag_direction = event->y > 0 ? 1 : -1;
    return qn_listview_on_swipe(lv, group, layer, event);
}

int32_t qn_listview_on_main_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv || !lv->activity) return 0;
    qn_activity* a = lv->activity;
    // Asked before the snap and kept for the last step: a held page is not brought to rest in its
    // content.
    const bool held = qn_listview_animation_ended(lv, layer) == 1;
    // Any name other than the category page's is taken for the song-list page, so the page to
    // remove is always the opposite one of the pair.
    const bool category = std::strcmp(lv->name, "vg_listview_main_category") == 0;
    qn_listview* other = nullptr;
    if (qn_activity_find_listview(
            a, category ? "vg_listview_main_songlist" : "vg_listview_main_category", &other) == 0 &&
        other)
        qn_listview_destroy(other);
    // Skipped while the activity is marked as dragged.
    if (!a->dragged) qn_scroll_snap2(layer, event, kSnapFraction, 1, kSnapMs);
    int32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    qn_scroll_get_range_x(a, layer, &min_x, &max_x);
    qn_scroll_get_range_y(a, layer, &min_y, &max_y);
    // A page slid out of reach sideways, or down out of its vertical range, is gone.
    const bool out_x = max_x > min_x && layer->x >= max_x;
    const bool out_y = max_y > min_y && min_y >= layer->y;
    if (out_x || out_y) {
        qn_listview_destroy(lv);
        // Leaves at once, as the step below would still use the destroyed list.
        return 1;
    }
    if (!held) qn_listview_rest_in_content(lv, layer, event->time);
    return 1;
}
