// The list-view descriptors, their lookup for the current theme, and the text menus.
#include "lists/listview/descriptors.h"

#include <cstdio>
#include <cstring>

#include "musicdb/media_record.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/loaders.h"
#include "lists/listview/rows.h"
#include "lists/listview/small_lists.h"
#include "lists/listview/taps.h"
#include "quarn/system/list.h"

namespace {

// The fixed stem of the stored paths, always naming theme1. Its length matters as well as its
// text: the lookup skips sizeof kPrefix - 1 = 26 characters to get back to the list name, so
// building a row's path and reading it must use the same constant.
constexpr char kPrefix[] = "z:\\layout\\theme1\\listview\\";

// One compile-time entry per list. The table constructor copies it into the mutable descriptor at
// the same index, so later fills change the descriptor and never this source row.
struct row {
    // Must be non-null in each row: it is formatted with %s and passed to strcmp while the table
    // is built. An entry left out of kRows would be zero-initialised and break that.
    const char* name;
    qn_listview_page_loader loader;
    qn_listblock_fn init;
};

// Lists whose loader slot is null belong to other modules: creating one fails, logged, until
// their owners fill the slot.
const row kRows[QN_LISTVIEW_DESC_ROWS] = {
    {"vg_listview_all", qn_listview_load_all, nullptr},
    {"vg_listview_main_explorer", qn_listview_load_explorer_menu, nullptr},
    {"vg_listview_explorer", qn_listview_load_folder, nullptr},
    {"vg_listview_album", qn_listview_load_album, nullptr},
    {"vg_listview_artist", qn_listview_load_artist, nullptr},
    {"vg_listview_genre", qn_listview_load_genre, nullptr},
    {"vg_listview_albums_of_an_artist", qn_listview_load_drill_down, nullptr},
    {"vg_listview_songs_of_an_album_and_an_artist", qn_listview_load_drill_down, nullptr},
    {"vg_listview_songs_of_an_album", qn_listview_load_drill_down, nullptr},
    {"vg_listview_songs_of_a_genre", qn_listview_load_drill_down, nullptr},
    {"vg_listview_collect", qn_listview_load_collect, nullptr},
    {"vg_listview_history", qn_listview_load_history, nullptr},
    {"vg_listview_bt", nullptr, nullptr},
    {"vg_listview_wifi", nullptr, nullptr},
    {"vg_listview_add_m3u", nullptr, nullptr},
    {"vg_listview_check_an_album", qn_listview_load_drill_down, nullptr},
    {"vg_listview_m3u", nullptr, nullptr},
    {"vg_listview_m3ulist", nullptr, nullptr},
    {"vg_listview_menu", nullptr, nullptr},
    {"vg_listview_tidal_collect", nullptr, nullptr},
    {"vg_listview_tidal_home", nullptr, nullptr},
    {"vg_listview_tidal_item", nullptr, qn_tidal_list_fetch},
    {"vg_listview_songs_of_artist_all", qn_listview_load_drill_down, nullptr},
    {"vg_listview_tidal_record", nullptr, nullptr},
    {"vg_listview_tune_save", nullptr, nullptr},
    {"vg_listview_tune_load", nullptr, nullptr},
    {"vg_listview_firmware_update", nullptr, nullptr},
    {"vg_listview_language", qn_language_load, nullptr},
    {"vg_listview_sys_set_language", qn_language_load, nullptr},
    {"vg_listview_cur_songlist", qn_cur_songlist_load, nullptr},
    {"vg_listview_albums_of_a_genre", qn_listview_load_drill_down, nullptr},
    {"vg_listview_songs_of_an_album_and_a_genre", qn_listview_load_drill_down, nullptr},
    {"vg_listview_fm", nullptr, nullptr},
    {"vg_listview_step", nullptr, nullptr},
    {"vg_listview_eula", qn_eula_load, nullptr},
    {"vg_listview_certificate", nullptr, nullptr},
    {"vg_listview_sys_set", nullptr, nullptr},
    {"vg_listview_play_set", nullptr, nullptr},
    {"vg_listview_main_category", qn_listview_load_category_menu, nullptr},
    {"vg_listview_main_songlist", qn_listview_load_songlist_menu, nullptr},
    {"vg_listview_dac_set", nullptr, nullptr},
    {"vg_listview_main_format", qn_listview_load_format, nullptr},
    {"vg_listview_songs_of_format", qn_listview_load_drill_down, nullptr},
    {"vg_listview_theme", nullptr, nullptr},
    {"vg_listview_book", nullptr, nullptr},
    {"vg_listview_main_book", nullptr, nullptr},
    {"vg_listview_book_list", nullptr, nullptr},
    {"vg_listview_book_collect", nullptr, nullptr},
    {"vg_listview_book_recent", nullptr, nullptr},
    {"vg_listview_bookmark", nullptr, nullptr},
    {"vg_listview_radio_item", nullptr, nullptr},
    {"vg_listview_tidal_play_info", nullptr, qn_play_info_fetch},
    {"vg_listview_smb", nullptr, nullptr},
    {"vg_listview_share", nullptr, nullptr},
    {"vg_listview_recent_add", qn_recent_add_load, qn_recent_add_init},
    {"vg_listview_online_home_t", qn_listview_load_online_menu, nullptr},
    {"vg_listview_online_home_q", qn_listview_load_online_menu, nullptr},
    {"vg_listview_qobuz_collect", nullptr, nullptr},
    {"vg_listview_qobuz_home", nullptr, nullptr},
    {"vg_listview_qobuz_item", nullptr, nullptr},
    {"vg_listview_record_operation", nullptr, nullptr},
    {"vg_listview_record_set", nullptr, nullptr},
    {"vg_listview_record_params", nullptr, nullptr},
};

// The gesture handlers of the lists this framework serves itself: the default set with the
// list's own tap, scroll end and drag. Lists of other modules keep empty slots for their owners.
struct gesture_row {
    // Must match a name in kRows exactly. A misspelled name is not reported; the list just ends up
    // with no handlers.
    const char* name;
    qn_view_gesture_fn click;
    qn_view_gesture_fn scroll_end;  // null: the default
    qn_view_gesture_fn drag;        // null: the default
};

constexpr qn_view_gesture_fn kRedraw = qn_listview_on_scroll_end_redraw;

// Searched from the top with the first match winning, so order matters only if a name were
// repeated.
const gesture_row kGestureRows[] = {
    {"vg_listview_all", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_main_explorer", qn_listview_on_storage_click, nullptr, nullptr},
    {"vg_listview_explorer", qn_listview_on_explorer_click, kRedraw, nullptr},
    {"vg_listview_album", qn_listview_on_album_click, nullptr, nullptr},
    {"vg_listview_artist", qn_listview_on_artist_click, nullptr, nullptr},
    {"vg_listview_genre", qn_listview_on_genre_click, nullptr, nullptr},
    {"vg_listview_albums_of_an_artist", qn_listview_on_artist_album_click, nullptr, nullptr},
    {"vg_listview_songs_of_an_album_and_an_artist", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_songs_of_an_album", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_songs_of_a_genre", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_collect", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_history", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_check_an_album", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_songs_of_artist_all", qn_listview_on_song_click, kRedraw, nullptr},
    {"vg_listview_albums_of_a_genre", qn_listview_on_genre_album_click, kRedraw, nullptr},
    {"vg_listview_songs_of_an_album_and_a_genre", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_main_category", qn_listview_on_category_click, qn_listview_on_main_scroll_end,
     qn_listview_on_main_scroll},
    {"vg_listview_main_songlist", qn_listview_on_songlist_click, qn_listview_on_main_scroll_end,
     qn_listview_on_main_scroll},
    {"vg_listview_main_format", qn_listview_on_format_click, nullptr, nullptr},
    {"vg_listview_songs_of_format", qn_listview_on_song_click, kRedraw, nullptr},
    {"vg_listview_recent_add", qn_listview_on_song_click, nullptr, nullptr},
    {"vg_listview_online_home_t", qn_listview_on_online_home_click, nullptr, nullptr},
    {"vg_listview_online_home_q", qn_listview_on_online_home_click, nullptr, nullptr},
    {"vg_listview_cur_songlist", qn_cur_songlist_click, nullptr, nullptr},
    {"vg_listview_eula", qn_eula_click, nullptr, nullptr},
    {"vg_listview_language", qn_language_click, nullptr, nullptr},
    {"vg_listview_sys_set_language", qn_sys_set_language_click, nullptr, nullptr},
};

// The default gesture set with a list's own tap (and scroll end and drag when given).
qn_view_gestures default_gestures(qn_view_gesture_fn click, qn_view_gesture_fn scroll_end,
                                  qn_view_gesture_fn drag) {
    // Value-initialised so that slots not assigned below, long_press among them, start out null.
    qn_view_gestures g{};
    g.drag = drag ? drag : qn_listview_on_scroll;
    g.fling = qn_listview_on_fling;
    // Unlike drag and scroll_end, a null click has no default and stays null, which leaves the
    // list without a tap handler.
    g.click = click;
    g.down = qn_listview_on_down;
    g.scroll_end = scroll_end ? scroll_end : qn_listview_on_scroll_end;
    return g;
}

qn_view_gestures gestures_of(const char* name) {
    for (const gesture_row& r : kGestureRows)
        if (std::strcmp(r.name, name) == 0) return default_gestures(r.click, r.scroll_end, r.drag);
    // A list missing from kGestureRows gets a wholly empty set, without even the default drag and
    // fling. For example, vg_listview_bt starts with no gestures until one of the fill functions
    // supplies them.
    return {};
}

// The descriptors as they stand at run time. The constructor joins kRows with the matching gesture
// row, the fill functions then overwrite single slots by name, and the lookup hands out copies.
// Anything the constructor leaves alone, such as destroy_hook, starts out zeroed.
struct table {
    qn_listview_desc rows[QN_LISTVIEW_DESC_ROWS]{};
    table() {
        for (int32_t i = 0; i < QN_LISTVIEW_DESC_ROWS; ++i) {
            qn_listview_desc& d = rows[i];
            // For vg_listview_all this gives z:\layout\theme1\listview\vg_listview_all.listview.
            // The lookup depends on this exact shape, prefix then name then extension, to recover
            // the name.
            std::snprintf(d.path, sizeof d.path, "%s%s.listview", kPrefix, kRows[i].name);
            d.loader = kRows[i].loader;
            d.init = kRows[i].init;
            // The bare name is kept next to the path because the fill functions compare against
            // it, while the lookup by theme works from the path.
            std::snprintf(d.handler.name, sizeof d.handler.name, "%s", kRows[i].name);
            d.handler.handlers = gestures_of(kRows[i].name);
            // Only the genre list starts with its own row setup. Other lists share the default one
            // until qn_listview_fill_desc_rows replaces it.
            d.row_setup = std::strcmp(kRows[i].name, "vg_listview_genre") == 0 ? qn_listview_genre_row_setup
                                                                              : qn_listview_default_row_setup;
            d.binder = qn_listview_bind_visible_rows;
        }
    }
};

table& descriptors() {
    // Built on the first call, so a module may fill its slots during its own start-up without
    // caring whether this table was initialised first. The language guards the construction only;
    // later writes to the rows take no lock.
    static table t;
    return t;
}

// Appends one row per key until the first key without a text.
int32_t fill_menu(qn_list* page, const char* file, const char* const* keys, int32_t count,
                  const char16_t* const* tags) {
    // A null page gives -1, which callers can tell apart from a count of 0 for a page that stayed
    // empty.
    if (!page) return -1;
    // One zeroed record is reused for each row, so without tags the path stays empty and only the
    // name changes.
    qn_media_record record{};
    for (int32_t i = 0; i < count; ++i) {
        // A missing text ends the whole menu instead of skipping one row. If album had no text in
        // the category menu, only all and explorer would be added, and artist and genre would not
        // be tried.
        if (qn_get_text_from_ini(file, keys[i], record.name, 260) != 0) break;
        if (tags) {
            // The copy below writes no terminator, so the old tag must be cleared first. In the
            // online menu, collect written over recommend would otherwise read as collectnd.
            std::memset(record.path, 0, sizeof record.path);
            std::char_traits<char16_t>::copy(record.path, tags[i],
                                             std::char_traits<char16_t>::length(tags[i]));
        }
        qn_list_append(page, &record);
    }
    // This is the page's total, so rows that were already there before the call are counted too.
    return qn_list_get_count(page);
}

}  // namespace

// Exposes the live rows, QN_LISTVIEW_DESC_ROWS of them in kRows order. The pointer stays valid
// until static destruction at exit, and later fills show through it.
const qn_listview_desc* qn_listview_desc_table(void) { return descriptors().rows; }

// Finds the row by its exact name and returns 0, or -1 for a null or unknown name. A name with a
// ## suffix does not match here; only qn_listview_find_desc strips it.
int32_t qn_listview_fill_desc(const char* name, qn_listview_page_loader loader,
                              void (*destroy_hook)(qn_listview* listview)) {
    if (!name) return -1;
    for (qn_listview_desc& d : descriptors().rows) {
        if (std::strcmp(d.handler.name, name) != 0) continue;
        // Both slots are overwritten without a null check, so passing a null hook removes one set
        // earlier. Row setup, binder, init and gestures keep their values.
        d.loader = loader;
        d.destroy_hook = destroy_hook;
        return 0;
    }
    return -1;
}

int32_t qn_listview_fill_desc_rows(const char* name, int32_t (*row_setup)(qn_touch_listview* view),
                                   qn_view_draw_rect_fn binder, qn_view_gesture_fn click) {
    if (!name) return -1;
    for (qn_listview_desc& d : descriptors().rows) {
        if (std::strcmp(d.handler.name, name) != 0) continue;
        // Null means the default here, so this call can also undo an earlier custom row setup or
        // binder, including the genre list's own.
        d.row_setup = row_setup ? row_setup : qn_listview_default_row_setup;
        d.binder = binder ? binder : qn_listview_bind_visible_rows;
        // Replaces the whole gesture set, so a long press set earlier is lost, as are the scroll
        // end and drag that kGestureRows gives the main menus. Call
        // qn_listview_fill_desc_long_press after this, not before.
        d.handler.handlers = default_gestures(click, nullptr, nullptr);
        return 0;
    }
    return -1;
}

int32_t qn_listview_fill_desc_long_press(const char* name, qn_view_gesture_fn long_press) {
    if (!name) return -1;
    for (qn_listview_desc& d : descriptors().rows) {
        if (std::strcmp(d.handler.name, name) != 0) continue;
        // Touches this one slot and leaves the other gestures alone. Null clears it.
        d.handler.handlers.long_press = long_press;
        return 0;
    }
    return -1;
}

// Copies the matching descriptor to out and points its path at the current theme. Being a copy, it
// does not see later fills, so slots must be filled before the lookup. The last parameter is
// ignored.
int32_t qn_listview_find_desc(const char* name, qn_listview_desc* out, char* suffix,
                              const char16_t*) {
    if (!name || !out || !suffix) return -1;
    // Work on a local copy, since the name is cut at the suffix. Anything past 63 characters is
    // dropped before matching.
    char base[64];
    std::snprintf(base, sizeof base, "%s", name);
    if (char* hash = std::strstr(base, "##")) {
        // The suffix keeps its ## and is saved before the cut: vg_listview_all##2 gives suffix ##2
        // and base vg_listview_all. The caller's buffer must hold 64 bytes. Without ## in the name
        // it is not written, so the caller should set it beforehand.
        std::snprintf(suffix, 64, "%s", hash);
        *hash = 0;
    }
    for (const qn_listview_desc& d : descriptors().rows) {
        // Recovers the name from the stored path by skipping the prefix and cutting at the
        // extension. Name and .listview must fit in 63 characters together, so a list name longer
        // than 54 would lose part of its extension and never match.
        char listed[64];
        std::snprintf(listed, sizeof listed, "%s", d.path + sizeof kPrefix - 1);
        if (char* dot = std::strstr(listed, ".listview")) *dot = 0;
        if (std::strcmp(listed, base) != 0) continue;
        *out = d;
        // The stored theme number counts from zero while the folders count from one, so 0 selects
        // theme1 and 1 selects theme2. Only the copy is changed; the table row must keep theme1
        // for the prefix skip to work next time.
        std::snprintf(out->path, sizeof out->path, "z:\\layout\\theme%d\\listview\\%s.listview",
                      static_cast<int32_t>(sys_data_get(SYS_DATA_THEME)) + 1, base);
        return 0;
    }
    return -1;
}

int32_t qn_listview_fill_category_menu(qn_list* page) {
    // Keys are both the lookup names and the row order. The count passed below is written by hand
    // and must change along with the list.
    static const char* const keys[] = {"all", "explorer", "album", "artist", "genre"};
    return fill_menu(page, "category.ini", keys, 5, nullptr);
}

int32_t qn_listview_fill_explorer_menu(qn_list* page) {
    static const char* const keys[] = {"tf", "otg"};
    // Runs parallel to keys, one tag per key, and ends up in the record's path: tf carries a and
    // otg carries c. Since tf comes first, a missing text for it leaves out otg as well.
    static const char16_t* const tags[] = {u"a", u"c"};
    return fill_menu(page, "explorer.ini", keys, 2, tags);
}

int32_t qn_listview_fill_songlist_menu(qn_list* page) {
    static const char* const keys[] = {"love", "history", "song_list"};
    return fill_menu(page, "songlist.ini", keys, 3, nullptr);
}

int32_t qn_listview_fill_online_menu(qn_list* page) {
    static const char* const keys[] = {"recommend", "collect", "search", "exit"};
    // The tags repeat the keys, so a row can be identified by its path whatever text is shown as
    // its name.
    static const char16_t* const tags[] = {u"recommend", u"collect", u"search", u"exit"};
    return fill_menu(page, "tidal.ini", keys, 4, tags);
}

int32_t qn_listview_fill_desc_gestures(const char* name, const qn_view_gestures* gestures) {
    if (!name || !gestures) return -1;
    for (qn_listview_desc& d : descriptors().rows) {
        if (std::strcmp(d.handler.name, name) != 0) continue;
        // Copies the set as given, without filling in defaults: null slots stay null, and an
        // earlier long press is replaced too. The caller's struct need not outlive the call.
        d.handler.handlers = *gestures;
        return 0;
    }
    return -1;
}

// Lets other modules build a menu from their own file under the same rules. The keys array must
// hold at least count entries, and the rows carry an empty path. A count of zero adds nothing and
// returns the page's present size.
int32_t qn_listview_fill_ini_menu(qn_list* page, const char* file, const char* const* keys,
                                  int32_t count) {
    return fill_menu(page, file, keys, count, nullptr);
}

int32_t qn_listview_fill_desc_init(const char* name, qn_listblock_fn init) {
    if (!name) return -1;
    for (qn_listview_desc& d : descriptors().rows) {
        if (std::strcmp(d.handler.name, name) != 0) continue;
        // Replaces any built-in init, such as the one vg_listview_recent_add starts with, and null
        // removes it. The loader is left as it was.
        d.init = init;
        return 0;
    }
    return -1;
}
