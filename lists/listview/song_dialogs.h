// The song operation dialogs (the remove confirmations and the "loading" dialog that adds or
// removes the rows selected in multi-select mode), the multi-select bar's actions and the three
// playlist lists. What they need of higher modules (playlists, the name screen, the settings
// title bar, the player, the link, the radio favourites, the recorder) comes through one table
// of services that the application fills at start-up; an absent entry does nothing.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"
#include "lists/listview/song_ops.h"

struct qn_list;
struct qn_touch_listview;
struct qn_view;
struct wmt_view;
struct wmt_event;

// The job of one song operation: one per dialog, the dialog's user data.
enum : int32_t {
    QN_SONG_OP_SINGLE = 0,      // a single-row confirmation
    QN_SONG_OP_COLLECT = 1,     // add the selected rows to the favourites
    QN_SONG_OP_PLAYLIST = 2,    // add them to a playlist
    QN_SONG_OP_NEW_PLAYLIST = 3,  // add them to a playlist just created
    QN_SONG_OP_REMOVE = 4,      // remove the selected rows
};
struct qn_song_op_job {
    int32_t delete_file;  // 1: the files go too
    int32_t confirmed;    // "yes" 1, "no" 0
    int32_t kind;
    char listview_name[64];
    qn_media_record row;  // the row of a single-row removal
    int32_t done;         // kind 4: the removal has run
    int32_t reserved;
    int32_t failed;       // a bulk addition added nothing
    char16_t playlist[260];
    qn_ticked_rows* ticked;    // bulk kinds: the rows to act on; owned, freed with the job
    qn_loading_frames frames;  // bulk kinds: the loading dialog's picture
};

// Allocates a zeroed job with the kind and, when given, the playlist path: 0, or -1.
int32_t qn_song_op_job_new(qn_song_op_job** out, int32_t kind, const char16_t* path);
void qn_song_op_job_free(qn_song_op_job* job);
// Opens "loading" for the named list with a copy of the job's kind, delete-file flag and path
// and the list's ticked rows, taken now; its thread does the work. Null for a null activity, name
// or job, or when no list view of that name exists.
qn_touch_dialog* qn_loading_dialog_run(qn_activity* activity, void* argument,
                                       const char* listview_name, const qn_song_op_job* job);

// What the song operations and the playlist lists ask of the application.
struct qn_song_op_services {
    // Playlists.
    int32_t (*m3u_load_all)(qn_list* records);
    int32_t (*m3u_load_songs)(const char16_t* path, qn_list* records);
    int32_t (*m3u_make_path)(char16_t* path);
    int32_t (*m3u_name_is_valid)(const char16_t* name);  // 1 valid
    int32_t (*m3u_create)(const char16_t* folder, const char16_t* name);  // 2: exists
    // -1 already there, 2 failed (also for a playlist that is gone), else added.
    int32_t (*m3u_add_song)(qn_media_record* record, const char16_t* path);
    int32_t (*m3u_add_song_quiet)(qn_media_record* record, const char16_t* path);
    void (*m3u_notify_change)(const char16_t* path, int32_t flag);
    int32_t (*m3u_song_count)(const char16_t* path);
    void (*m3u_save_dialog)(qn_activity* activity);  // save every playlist as a file
    void (*m3u_load_dialog)(qn_activity* activity);  // load the playlist files
    int32_t (*playlist_files_present)(void);  // a:\playlist_data\ holds a playlist file
    // The playlist-name screen: opens it with the done callback, which gets the typed text.
    void (*name_screen_open)(qn_activity* activity, const char* layout,
                             void (*done)(qn_activity* activity, const char16_t* text));
    void (*name_screen_close)(qn_activity* activity);  // with its keyboard
    // The settings title bar ("orlo_set_sub_back").
    void* (*title_bar_create)(qn_activity* activity, const char* layout, const char16_t* title,
                              int32_t numbered, const char* owner);
    void (*title_bar_destroy)(void* title_bar);  // closes its owner list too
    void* (*title_bar_of)(qn_listview* listview);  // the list's settings title bar, or null
    // The player.
    void (*player_list_changed)(const char16_t* key);
    int32_t (*player_complete_record)(qn_media_record* record);
    void (*playing_plane_refresh_collect)(const qn_media_record* record);
    // 1 while the player is open and its current list key is `key`.
    int32_t (*player_plays_list)(const char16_t* key);
    // The link's list-changed notice ("1#1@[08]" ...).
    void (*link_notice)(const char* key);
    // Screens: the empty state ("orlo_exception" with a text key) and the label bar's tab.
    void (*empty_state)(qn_activity* activity, const char* key);
    void (*current_tab)(qn_activity* activity, char* out);  // 64 bytes
    int32_t (*is_online_key)(const char16_t* key);
    // Radio favourites: 1 when the row is the station playing (it stays), 0 removed (the
    // player's position corrected for the removed row), -1 failed.
    int32_t (*radio_remove_favourite)(const qn_media_record* row, int32_t removed_row);
    int32_t (*radio_user_count)(void);  // stations of "a:\radio.txt"
    int32_t (*network_connected)(void);
    // The recorder's own remove dialog for its selected rows.
    void (*record_remove_selected)(qn_activity* activity);
};
void qn_song_op_set_services(const qn_song_op_services* services);
const qn_song_op_services& qn_song_op_services_get(void);

// The views of a single-row confirmation: what it shows, hides and writes.
struct qn_remove_confirm_plan {
    int32_t delete_file = 0;   // the job starts with the files going too
    int32_t box_checked = 0;   // the check box shows checked
    int32_t hide_warning = 0;  // "remove_song_tv_warning"
    int32_t hide_box = 0;      // "remove_song_iv_select" and its words
    int32_t show_sure = 0;     // "remove_song_tv_sure"
    int32_t show_db_sure = 0;  // "remove_db_song_tv_sure"
    const char* sure_file = nullptr;  // the text of the shown "sure" view, or null: the layout's
    const char* sure_key = nullptr;
    int32_t sure_question = 0;  // "?" follows the text
};
qn_remove_confirm_plan qn_remove_confirm_plan_for(const char* listview_name,
                                                  const char16_t* key,
                                                  const qn_media_record* row);

// The player's index and count after the radio favourite at `removed` went: 1 when they were
// corrected (count above 0), 0 when nothing changed.
int32_t qn_radio_position_after_removal(int32_t* index, int32_t* count, int32_t removed);

// Bulk additions of the ticked rows (on the loading dialog's thread), as they were taken when
// the operation started. 0 when the target grew, -1 when nothing was added or there are no rows.
// `frame` is called while the rows go; `stop` (or null) stops the addition between two rows at
// power-off or when the drive of the next row went (qn_loading_stopped), and gets the rows done.
int32_t qn_song_op_add_selected(qn_ticked_rows* rows, const qn_song_op_job* job,
                                void (*frame)(void* user), void* user,
                                qn_loading_frames* stop = nullptr);

// The playlist lists.
int32_t qn_add_m3u_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                        int32_t* total);
int32_t qn_m3u_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                         int32_t* total);
int32_t qn_m3ulist_songs_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                              int32_t* total);
int32_t qn_add_m3u_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_m3u_page_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_m3ulist_songs_click(qn_view* group, wmt_view* layer, wmt_event* event);
// Adds the song to the playlist: -1 already there, 2 failed, else added. A playlist that is gone
// (nothing was added) counts as failed.
int32_t qn_m3u_add_checked(qn_media_record* song, const char16_t* path);
// The fixed rows of the playlist page: 3 with the language setting 0, else 4.
int32_t qn_m3u_page_fixed_rows(void);
// The add-to-playlist list's tap on row `row`, and the playlist page's (what the clicks do).
void qn_add_m3u_choose(qn_activity* activity, qn_listview* listview, int32_t row);
void qn_m3u_page_choose(qn_activity* activity, qn_listview* listview, int32_t row);
// The done callbacks of the name screen: create-and-add (from the add-to-playlist list) and
// create (from the playlist page).
void qn_m3u_create_and_add(qn_activity* activity, const char16_t* name);
void qn_m3u_create_only(qn_activity* activity, const char16_t* name);
// Fills the descriptor slots of the three playlist lists.
void qn_playlist_lists_install(void);

// Notice durations.
enum : int32_t {
    QN_NOTICE_LONG_MS = 2000,
    QN_NOTICE_SHORT_MS = 1000,
};
