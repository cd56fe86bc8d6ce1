// The row menu list: its menu key, its entries (one table, first matching test wins), its page
// loader and row set-up, opening it over a list, and the menu-zone tap that opens it.
#include "lists/listview/row_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/scrollbar.h"
#include "lists/listview/title_bar.h"
#include "musicdb/media_record.h"
#include "musicdb/musicdb.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/system/list.h"

namespace {

using sv = std::u16string_view;

// Builds the small action menu for a tapped row. The tap turns the list's data key and the row's
// record into a menu key, and the menu list view is created with that key. The page loader looks
// the same key up to choose the entries and fills one text row for each, below a placeholder row 0
// that is then overwritten with the tapped record. Last, the menu remembers the list it was opened
// over and is raised above it. The descriptor slots must be installed before the first menu is
// opened.
constexpr char kMenuName[] = "vg_listview_menu";

qn_row_ops_services g_services{};

sv view_of(const char16_t* text) { return text ? sv(text) : sv(); }
bool has(sv text, sv part) { return text.find(part) != sv::npos; }

// Copies text into a zero-terminated field of `units`, cut to fit.
void put(char16_t* out, int32_t units, sv text) {
    const size_t n = std::min<size_t>(text.size(), size_t(units - 1));
    text.copy(out, n);
    out[n] = 0;
}

// ---- Entries ---------------------------------------------------------------------------------

struct entry {
    const char* file;
    const char* key;
};
constexpr entry kCollect = {"listview_menu.ini", "add_to_my_collection"};
constexpr entry kAddTo = {"listview_menu.ini", "add_to_playlist"};
constexpr entry kTrackInfo = {"listview_menu.ini", "show_track_info"};
constexpr entry kUncollect = {"listview_menu.ini", "remove_from_my_collection"};
constexpr entry kOutOfPlaylist = {"listview_menu.ini", "remove_from_playlist"};
constexpr entry kRmList = {"listview_menu.ini", "rm_list"};

struct entry_set {
    int32_t count;
    entry rows[QN_MENU_ENTRIES_MAX];
};
constexpr entry_set kA = {3, {kCollect, kAddTo, kTrackInfo}};
constexpr entry_set kB = {2, {kCollect, kAddTo, {}}};

// Expects a key that passed is_streaming_menu; what is neither a home nor a search key is treated
// as a collect key. The key's text must be zero-terminated, since k.data() is passed on without
// its length. The row order here has to match streaming_action, which maps the same row numbers to
// actions.
entry_set streaming_entries(sv k) {
    if (has(k, u"tidal_home") || has(k, u"qobuz_home")) {
        if (has(k, u"_tracks")) return kA;
        if (has(k, u"qobuz_home_artists") || has(k, u"qobuz_home_playlist")) return {1, {kCollect}};
        return kB;
    }
    if (has(k, u"tidal_search") || has(k, u"qobuz_search"))
        return qn_listview_key_backslashes(k.data()) <= 1 && !has(k, u"_tracks") ? kB : kA;
    // tidal_collect / qobuz_collect
    if (has(k, u"albums_tracks") || has(k, u"artists_tracks")) return kA;
    // "albums_tracks", "artists_tracks" and "playlist_tracks##" all contain "tracks", so they must
    // be tested before the plain "tracks" case, which would otherwise offer removal from the
    // collection for them.
    if (has(k, u"playlist_tracks##")) return {3, {kCollect, kOutOfPlaylist, kTrackInfo}};
    if (has(k, u"tracks")) return {3, {kUncollect, kAddTo, kTrackInfo}};
    if (has(k, u"qobuz_collect_artists") || has(k, u"qobuz_collect_playlist"))
        return {1, {kUncollect}};
    return {2, {kUncollect, kAddTo}};
}

// Searches inside the key rather than at its start, because menu keys of streaming lists carry the
// prefix "menu_".
bool is_streaming_menu(sv k) {
    return has(k, u"tidal_home") || has(k, u"qobuz_home") || has(k, u"tidal_search") ||
           has(k, u"qobuz_search") || has(k, u"tidal_collect") || has(k, u"qobuz_collect");
}

bool is_radio_centre(sv k) { return k == u"list_radio_center" || k.starts_with(u"net_radio"); }
bool is_book_key(sv k) { return k == u"book" || k == u"book_list" || k == u"book_recent"; }

// The entries of a menu key; the tests run in this order and the first that holds wins.
entry_set entries_of(sv k) {
    // The special keys come before the broad "collect" test further down: "list_radio_collect",
    // "book_collect" and "menu_tidal_collect" all contain that word and would otherwise get the
    // entries of a local list. The exact key "m3u" has no dot, so it passes this first test and
    // reaches its own two entries.
    if (has(k, u".m3u")) return {1, {kRmList}};
    if (k == u"list_radio_collect") return {1, {{"radio.ini", "rm_broadcast"}}};
    if (is_radio_centre(k)) return {1, {kCollect}};
    if (k == u"m3u") return {2, {kRmList, {"m3u.ini", "save_list"}}};
    if (k == u"folder") return {1, {{"listview_menu.ini", "rm_folder"}}};
    if (has(k, u"book_collect")) return {1, {kUncollect}};
    if (has(k, u"book_mark")) return {1, {{"listview_menu.ini", "rm"}}};
    if (is_book_key(k)) return {2, {kCollect, {"listview_menu.ini", "rm_file"}}};
    if (is_streaming_menu(k)) return streaming_entries(k);
    // The local lists end here, and so does an empty or unknown key. "history", "collect" and
    // "playlist_song" offer removal from the list as row 2, while others such as "media" and
    // "recent" offer deletion.
    const entry add = {"listview_menu.ini", "add_list"}, info = {"listview_menu.ini", "song_info"};
    if (has(k, u"history") || has(k, u"collect") || has(k, u"playlist_song"))
        return {3, {add, kOutOfPlaylist, info}};
    return {3, {add, {"listview_menu.ini", "delete"}, info}};
}

// ---- The menu list ---------------------------------------------------------------------------

int32_t menu_row_setup(qn_touch_listview* view) {
    static const char* const kViews[][2] = {
        {"imageview", "listview_menu_iv_icon"},
        {"imageview", "listview_menu_iv_line"},
        {"textview", "listview_menu_tv_title"},
    };
    qn_row_template entries[std::size(kViews)]{};
    for (size_t i = 0; i < std::size(kViews); ++i) {
        std::snprintf(entries[i].kind, sizeof entries[i].kind, "%s", kViews[i][0]);
        std::snprintf(entries[i].name, sizeof entries[i].name, "%s", kViews[i][1]);
    }
    return qn_listview_setup_row_views(view, entries, int32_t(std::size(entries)));
}

// Finds the menu by its registered name; `menu` stays null when none is open.
qn_listview* open_menu(qn_activity* a) {
    qn_listview* menu = nullptr;
    qn_activity_find_listview(a, kMenuName, &menu);
    return menu;
}

// The menu lies over the list it was opened from and the bars stacked over that list, however
// high they stand (the recordings over the recorder screen): a menu under its list would be
// made but never seen, and Back would close the page under it first.
void lift_over(qn_listview* menu, const qn_listview* list) {
    if (!menu->view || !list->view) return;
    // Takes the highest z-order among the list and its bars. With the list at 5, the title bar at
    // 6 and the scrollbar at 7, a menu at 7 moves to 8, while one at 9 stays where it is.
    int32_t top = list->view->z;
    for (const wmt_view* bar : {qn_sub_back_get_view(list->sub_back),
                                list->scrollbar ? list->scrollbar->view : nullptr})
        if (bar) top = std::max(top, bar->z);
    if (menu->view->z > top) return;
    // The flag WMT_GEOM_Z asks for the z-order alone, so the rectangle is only a filler argument.
    const wmt_rect unused = {0, 0, 0, 0};
    wmt_view_set_geometry(menu->view, &unused, top + 1, WMT_GEOM_Z);
}

// The menu keys of the book lists (kinds 47 to 50).
const char* book_menu_key(int32_t kind) {
    static const char* const kKeys[] = {"book_list", "book_collect", "book_recent", "book_mark"};
    // Kind 49 gives index 2, "book_recent"; a kind outside the range gives null, meaning the list
    // is no book list.
    return kind >= 47 && kind <= 50 ? kKeys[kind - 47] : nullptr;
}

}  // namespace

void qn_row_ops_set_services(const qn_row_ops_services* services) {
    g_services = services ? *services : qn_row_ops_services{};
}
const qn_row_ops_services& qn_row_ops_services_get(void) { return g_services; }

int32_t qn_listview_close_named(qn_activity* activity, const char* name) {
    qn_listview* lv = nullptr;
    // The search answers 0 even when nothing matches, hence the separate test of lv. Its lock is
    // released before the destroy starts, so the destroy is free to use the registry.
    if (!activity || !name || qn_activity_find_listview(activity, name, &lv) != 0 || !lv) return 0;
    qn_listview_destroy(lv);
    return 1;
}

void qn_listview_fill_activity_hooks(qn_activity_hooks* hooks) {
    if (!hooks) return;
    hooks->close_list_view = [](qn_activity* activity, const char* name) {
        qn_listview_close_named(activity, name);
    };
    hooks->clear_list_press = [](qn_activity* activity) {
        // The callback runs with the registry lock held, so clearing a press must not lead back
        // into a registry operation.
        qn_activity_foreach_listview(
            activity, [](qn_listview* lv, void*) { qn_listview_clear_press(lv); }, nullptr);
    };
}

void qn_listview_menu_install(void) {
    qn_listview_fill_desc(kMenuName, qn_listview_menu_load, nullptr);
    qn_listview_fill_desc_rows(kMenuName, menu_row_setup, nullptr, qn_listview_menu_on_click);
}

void qn_listview_menu_key(const char16_t* source_key, const qn_media_record* r, char16_t* out) {
    if (!out) return;
    const sv k = view_of(source_key);
    const sv path = r ? sv(r->path) : sv();
    // Radio keys are settled before the record is looked at, so a station's path cannot turn its
    // menu into a playlist or folder menu.
    if (k == u"list_radio_collect" || is_radio_centre(k)) return put(out, QN_MENU_KEY_UNITS, k);
    if (has(path, u".m3u"))
        return put(out, QN_MENU_KEY_UNITS, qn_is_playlist_key(r->path) ? sv(u"m3u") : path);
    if (r && r->has_child_file == 3) return put(out, QN_MENU_KEY_UNITS, u"folder");
    if (r && r->has_child_file == 5) return put(out, QN_MENU_KEY_UNITS, u"book");
    if (has(k, u"book_")) return put(out, QN_MENU_KEY_UNITS, k);
    if (has(k, u"tidal_") || has(k, u"qobuz_")) {
        // The second put starts at the zero left by the first, at index 5, and has 255 units left.
        // "tidal_home" becomes "menu_tidal_home", and a source key longer than 254 characters is
        // cut.
        put(out, QN_MENU_KEY_UNITS, u"menu_");
        return put(out + 5, QN_MENU_KEY_UNITS - 5, k);
    }
    // "history" and "collect" are tested before the playlist check, so a key that fits several
    // kinds takes the earlier one. A null source key ends as "media" unless the playlist check
    // accepts it.
    const sv kind = has(k, u"history")               ? u"history"
                    : has(k, u"collect")             ? u"collect"
                    : qn_is_playlist_key(source_key) ? u"playlist_song"
                    : has(k, u"recent")              ? u"recent"
                                                     : u"media";
    put(out, QN_MENU_KEY_UNITS, kind);
}

int32_t qn_listview_menu_entries(const char16_t* menu_key, const char* files[QN_MENU_ENTRIES_MAX],
                                 const char* keys[QN_MENU_ENTRIES_MAX]) {
    const entry_set set = entries_of(view_of(menu_key));
    // Only the first set.count slots are written; the caller must not read the ones after them.
    for (int32_t i = 0; i < set.count; ++i) {
        if (files) files[i] = set.rows[i].file;
        if (keys) keys[i] = set.rows[i].key;
    }
    return set.count;
}

int32_t qn_listview_menu_fill(qn_touch_listview* view, qn_list* list, const char* first_text) {
    if (!view || !list || !first_text) return -1;
    qn_list_clear(list);
    qn_media_record row{};
    // Each byte is widened by itself, so first_text has to be plain ASCII. The limit of 259 leaves
    // the last unit of the zeroed name as its terminator.
    for (int32_t i = 0; first_text[i] && i < 259; ++i) row.name[i] = char16_t(first_text[i]);
    qn_list_append(list, &row);
    // Without an owning list view there is no menu key, so the list holds row 0 alone and the call
    // still succeeds.
    if (!view->listview) return 0;
    const entry_set set = entries_of(view_of(view->listview->key));
    for (int32_t i = 0; i < set.count; ++i) {
        qn_media_record e{};
        qn_get_text_from_ini(set.rows[i].file, set.rows[i].key, e.name, 260);
        qn_list_append(list, &e);
    }
    return 0;
}

int32_t qn_listview_menu_load(qn_touch_listview* view, qn_list** list, int32_t page_size,
                              int32_t* count) {
    if (!view || !list || !count) return -1;
    // A list made by an earlier load is used again; the filler clears it, so repeated loads do not
    // pile up rows.
    if (!*list) *list = qn_list_create(16, int32_t(sizeof(qn_media_record)), 64);
    if (!*list) return -1;
    view->fixed_height = 1;
    qn_listview_menu_fill(view, *list, "todo");
    const int32_t rows = qn_list_get_count(*list);
    qn_listview_set_counters(view, rows, page_size);
    *count = rows;
    return rows;
}

qn_listview* qn_listview_menu_open(qn_activity* activity, const char* name,
                                   const qn_media_record* record, const char16_t* source_key) {
    if (!activity || !name) return nullptr;
    char16_t key[QN_MENU_KEY_UNITS] = {};
    qn_listview_menu_key(source_key, record, key);
    qn_listview* menu = qn_listview_create(activity, name, key);
    if (!menu) return nullptr;
    // Replaces the placeholder in row 0 with the tapped record, under the page lock. The tap
    // handler later reads its target from this row; without a record the placeholder stays.
    if (record && menu->page_list) {
        qn_listview_lock_page(menu);
        qn_list_set(menu->page_list, 0, record);
        qn_listview_unlock_page(menu);
    }
    return menu;
}

int32_t qn_listview_row_menu_tap(qn_listview* lv, const qn_media_record* record, int32_t) {
    if (!lv || !record) return 0;
    qn_activity* a = lv->activity;
    if (qn_listview* menu = open_menu(a)) qn_listview_destroy(menu);
    // A menu that is still registered after the destroy blocks a second one of the same name. The
    // tap counts as handled either way.
    if (open_menu(a)) return 1;
    char16_t key[QN_LIST_KEY_MAX + 1] = {};
    put(key, QN_LIST_KEY_MAX + 1, lv->key);
    const char* book = book_menu_key(lv->kind);
    if (book) {
        for (int32_t i = 0; book[i]; ++i) key[i] = char16_t(book[i]);
        // Ends the key after the book name, so the tail of a longer list key does not remain:
        // "book_list" puts the zero at index 9.
        key[std::strlen(book)] = 0;
    }
    // The book actions read their row from the context: the menu row may be gone by then.
    if (book || (lv->kind == 2 && record->has_child_file == 5))
        qn_context_set(QN_CONTEXT_MENU_RECORD, record);
    if (qn_listview* menu = qn_listview_menu_open(a, kMenuName, record, key)) {
        // The link back to the list lets qn_listview_row_menu_list_gone recognise which menu
        // belongs to it.
        menu->opened_over = lv;
        lift_over(menu, lv);
    }
    return 1;
}

void qn_listview_row_menu_list_gone(qn_listview* lv) {
    qn_listview* menu = lv ? open_menu(lv->activity) : nullptr;
    // Only the menu opened over this very list is closed, so another list going away leaves it
    // open.
    if (menu && menu != lv && menu->opened_over == lv) qn_listview_destroy(menu);
}
