// The row menu: a small list "vg_listview_menu" stacked over a list when the menu zone of a row
// is tapped, above that list's layer, and closed with that list. Its row 0 repeats the tapped
// row; the entries below it are the actions that fit the list (chosen by the menu key), and a
// tap on one closes the menu and carries the action out.
// What the menu and the row removal need of the modules above (the player, playlists, the
// explorer, the radio favourites, screens) comes through qn_row_ops_set_services.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_activity;
struct qn_activity_hooks;
struct qn_list;
struct qn_listview;
struct qn_media_record;
struct qn_touch_listview;
struct qn_view;

enum : int32_t {
    QN_MENU_KEY_UNITS = 260,  // a menu key: 259 characters and the terminating zero
    QN_MENU_ENTRIES_MAX = 3,
};

// What a tap on a menu row does.
enum qn_row_menu_action : int32_t {
    QN_MENU_ACT_NONE = 0,
    QN_MENU_ACT_ADD_TO_PLAYLIST,
    QN_MENU_ACT_CONFIRM_REMOVE,
    QN_MENU_ACT_SAVE_PLAYLIST_AS,
    QN_MENU_ACT_SONG_INFO,
    QN_MENU_ACT_ADD_BOOK_FAVOURITE,
    QN_MENU_ACT_REMOVE_BOOK,
    QN_MENU_ACT_ADD_STATION,
    QN_MENU_ACT_STREAM_ADD_FAVOURITE,
    QN_MENU_ACT_STREAM_REMOVE_FAVOURITE,
    QN_MENU_ACT_STREAM_CHOOSE_PLAYLIST,
    QN_MENU_ACT_STREAM_REMOVE_FROM_PLAYLIST,
    QN_MENU_ACT_STREAM_TRACK_INFO,
};

// The services of the modules above the list framework that the row menu and the row removal
// use. Every entry may be absent: an absent entry does nothing (answers 0, or -1 for the file
// and library writes, so nothing counts as removed).
struct qn_row_ops_services {
    // The player: what it plays (its source path), closing it, posting it a message, keeping its
    // current index right after a row of its list went.
    void (*player_path)(char16_t* path, int32_t units);
    void (*player_close)(void);
    void (*player_post)(int32_t message, intptr_t value);
    // Completes a record from its file's tags: 0.
    int32_t (*complete_record)(qn_media_record* record);
    // A folder with everything in it, and the library's clean-up after it (the explorer's).
    int32_t (*delete_dir)(const char16_t* path);
    int32_t (*explorer_after_delete)(const char16_t* pattern, const char16_t* key);
    // Playlist files: a song out of a playlist, a playlist file itself.
    int32_t (*m3ulist_remove_song)(const qn_media_record* record, const char16_t* path);
    int32_t (*m3ulist_remove)(const char16_t* path);
    // 1 when a data key is one of a streaming service's (pattern: "tidal_", "qobuz_" or null
    // for either).
    int32_t (*is_online_source)(const char16_t* key, const char16_t* pattern);
    // Screens: song information, the "save playlist as" choice.
    void (*song_info)(qn_activity* activity, const qn_media_record* record);
    void (*save_playlist_as)(qn_activity* activity, const char16_t* path);
    // Adds a station to the radio favourites: 1 added, 0 already there, -1 the radio database
    // did not open, -2 the insert failed.
    int32_t (*radio_add_favourite)(const qn_media_record* station);
    // Opens the book or bookmark remove dialog of a book menu key ("book", "book_list",
    // "book_recent", "book_collect", "book_mark") for the row in context item 9.
    void (*book_remove)(qn_activity* activity, const char16_t* menu_key);
    // The streaming actions (favourites, playlists, track information) of a row; the menu key
    // is "menu_" and the streaming list's key. Track information finds the row in context item
    // 9 as well.
    void (*streaming_action)(qn_activity* activity, int32_t action, const char16_t* menu_key,
                             const qn_media_record* record);
    // Tells a connected link controller that the list under a link key changed.
    void (*link_reset_data)(const char* key);
};
void qn_row_ops_set_services(const qn_row_ops_services* services);
const qn_row_ops_services& qn_row_ops_services_get(void);

// Fills the menu list's descriptor slots (loader, row set-up, tap): once at start-up.
void qn_listview_menu_install(void);
// Fills the activity hook that closes a list view by name, which the touch rule uses to close
// the menu when a tap lands beside it (on another layer).
void qn_listview_fill_activity_hooks(qn_activity_hooks* hooks);
// Closes the list view of that name (the first registered one): 1 when one was open, else 0.
int32_t qn_listview_close_named(qn_activity* activity, const char* name);

// The menu key of a row of a list with the data key `source_key`: into `out`
// (QN_MENU_KEY_UNITS), cut to fit.
void qn_listview_menu_key(const char16_t* source_key, const qn_media_record* record, char16_t* out);
// Opens the row menu for a record: the menu list view, or null (null activity or name, or the
// creation failed).
qn_listview* qn_listview_menu_open(qn_activity* activity, const char* name,
                                   const qn_media_record* record, const char16_t* source_key);
// The menu's page loader and filler (the first row's text is `first_text`).
int32_t qn_listview_menu_load(qn_touch_listview* view, qn_list** list, int32_t page_size,
                              int32_t* count);
int32_t qn_listview_menu_fill(qn_touch_listview* view, qn_list* list, const char* first_text);
// The text keys of a menu key's entries, with the file each is read from: the count.
int32_t qn_listview_menu_entries(const char16_t* menu_key, const char* files[QN_MENU_ENTRIES_MAX],
                                 const char* keys[QN_MENU_ENTRIES_MAX]);
// The action of menu row `row` (1..3) for a menu key.
qn_row_menu_action qn_listview_menu_action(const char16_t* menu_key, int32_t row);
// The menu's tap: 1, or 0 for a radio-centre menu row other than row 1.
int32_t qn_listview_menu_on_click(qn_view* view, wmt_view* layer, wmt_event* event);
// A menu-zone tap on a row of a list (the touch hook): closes an open menu and opens the row's.
// 1 when the menu took the tap.
int32_t qn_listview_row_menu_tap(qn_listview* listview, const qn_media_record* record, int32_t row);
// A list goes: the row menu opened over it goes with it (its page closed by Back, a swipe or a
// storage taken out leaves no menu behind on the screen under it).
void qn_listview_row_menu_list_gone(qn_listview* listview);
