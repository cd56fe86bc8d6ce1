// The Tidal account on the application side: saved and in-memory logins, the session and the
// subscription kept in the system record, playback addresses for the player, the contributors
// of a track and the cached picture lookup. Answers: 0 done, -1 not logged in or a bad
// argument, -2 refused.
#pragma once

#include <cstdint>

#include "app/qobuz/qobuz.h"
#include "quarn/dialog/dialog.h"

// Saved logins: "z:\tidal_info" (two 260-byte fields), as for Qobuz.
void qn_tidal_read_login_info(char* user, char* password);
void qn_tidal_write_login_info(const char* user, const char* password);
void qn_tidal_set_login_info(const char* user, const char* password);
void qn_tidal_get_login_info(char* user, char* password);

// 0 with a session and a subscription; -2 refused, or logged in without a subscription (the
// session is kept, addresses are refused until a later login).
int32_t qn_tidal_login(const char* user, const char* password, int32_t* status);
int32_t qn_tidal_logout(void);
int32_t qn_tidal_is_logged_in(void);
// Copies the session id, without a terminator, into a zeroed buffer of at least 64 bytes (at
// most 63 bytes are written). -1 for a null buffer; logged out: 0, the buffer untouched.
int32_t qn_tidal_get_session_id(char* destination);
int32_t qn_tidal_get_user_id(void);  // 0 when logged out

// The playback address of `record` (id: the Tidal track id; quality 0..3) into `url` (1024
// units), the quality capped by the subscription. 0, or -1 (a notice is posted).
int32_t qn_tidal_get_stream_url(qn_media_record* record, char16_t* url);
// Contributors grouped under their roles: heading lines and entry lines. 0; 1 when the service
// gave no answer; -1 when the answer could not be walked.
int32_t qn_tidal_get_track_info(int32_t track_id, qn_list* lines);
tidal_image* qn_tidal_cache_find_image(tidal_cache* cache, const char* uuid, int32_t width,
                                       int32_t height);

// Shutdown: both services' logouts, each bounded to a few seconds.
void qn_streaming_logout_at_shutdown(void);

// Opens the streaming track information list ("tidal_play_info" or "qobuz_play_info") of the
// record in context item 9.
struct qn_activity;
int32_t qn_tidal_play_info_open(qn_activity* activity, const char* name);

// ---- Streaming lists ------------------------------------------------------------------------
// The Tidal item list "vg_listview_tidal_item" (instances "##1", "##2", the playlist picker
// "##60"), the home and collection pages of both services, and their start-up install.
struct qn_canvas;
struct qn_list;
struct qn_listview;
struct qn_touch_listview;
struct qn_view;
struct wmt_event;
struct wmt_rect;
struct wmt_view;
int32_t qn_tidal_item_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                                int32_t* count);
int32_t qn_tidal_item_setup_rows(qn_touch_listview* view);
int32_t qn_tidal_item_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_item_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_item_open_sublist(qn_listview* listview, const qn_media_record* row,
                                   const char* text, int32_t instance);
// The Tidal list's row binder: the list framework's common one.
int32_t qn_tidal_item_bind_row(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                               const wmt_rect* rect, int32_t n, int32_t first);
// 1 when a list or key text is present and contains "tidal_", else 0.
int32_t qn_tidal_is_tidal_name(const char16_t* text);
void qn_tidal_item_listview_install(void);

// The entry pages: page loaders answer their row count (-1 for a missing argument), taps 1.
int32_t qn_tidal_home_page_load(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* n);
int32_t qn_tidal_collect_page_load(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* n);
int32_t qn_qobuz_home_page_load(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* n);
int32_t qn_qobuz_collect_page_load(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* n);
int32_t qn_tidal_home_setup_rows(qn_touch_listview* v);
int32_t qn_tidal_collect_setup_rows(qn_touch_listview* v);
int32_t qn_qobuz_home_setup_rows(qn_touch_listview* v);
int32_t qn_qobuz_collect_setup_rows(qn_touch_listview* v);
int32_t qn_tidal_home_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_collect_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_qobuz_home_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_qobuz_collect_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
void qn_streaming_pages_install(void);
// Both item lists, the four pages and the Tidal fetch's session and row store.
void qn_streaming_lists_install(void);

// ---- Streaming search -----------------------------------------------------------------------
// One search view serves both services; its history key ("tidal_record" or "qobuz_record")
// picks the service and the history file. Everything here runs on the GUI thread.

enum : int32_t {
    QN_SEARCH_TEXT_UNITS = 260,  // one history entry, and the edited text
    QN_SEARCH_KEY_UNITS = 64,
    QN_SEARCH_HISTORY_MAX = 16,
};

struct qn_tidal_search {
    wmt_view* view;
    qn_screen_desc desc;
    qn_activity* activity;
    int32_t value;  // the caller's value (always 0)
    char16_t text[QN_SEARCH_TEXT_UNITS];
    char16_t key[QN_SEARCH_KEY_UNITS];
};

struct qn_tidal_search_label {
    const char* name;  // "tidal_search_label"
    wmt_view* view;
    qn_screen_desc desc;
};

qn_tidal_search* qn_tidal_search_create(qn_activity* activity, const char* screen, int32_t value,
                                        const char* key);
// The view's destroy: -1 for no record, else 0.
int32_t qn_tidal_search_destroy(qn_tidal_search* search);
// Moves the shown search view with the library screens (wmt_view_set_geometry arguments): 0.
int32_t qn_tidal_search_event(qn_activity* activity, const wmt_rect* rect, int32_t value,
                              uint32_t flags);
int32_t qn_tidal_search_on_text(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_search_on_search(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_search_on_cancel(qn_view* view, wmt_view* layer, wmt_event* event);
void qn_tidal_search_on_keyboard_done(int32_t value);

// The result-tab bar ("orlo_tidal_search_label") with the tab of `key` marked; null when its
// layout or the module tab bar's view group is missing. An earlier bar is closed first.
qn_tidal_search_label* qn_tidal_search_label_create(qn_activity* activity, const char* screen,
                                                    const char* key);
int32_t qn_tidal_search_label_destroy(qn_tidal_search_label* bar);
int32_t qn_tidal_search_tab_tracks(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_search_tab_albums(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_search_tab_artists(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_search_tab_playlist(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_search_tab_on_down(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_tidal_search_tab_on_up(qn_view* view, wmt_view* layer, wmt_event* event);
// The service word of the last bar made: "tidal" or "qobuz".
const char* qn_tidal_search_service(void);

// The history: the file of a key is "z:\qobuz_search_record" for "qobuz_record", else
// "z:\tidal_search_record". A rewrite reads the file's entries, puts the added text first, leaves
// out the given text and "root_text", keeps 16 and replaces the file whole; a file that cannot be
// written leaves the history as it was. 0, or -1 when nothing was written.
int32_t qn_tidal_record_add(qn_activity* activity, const char16_t* key, const char16_t* text);
int32_t qn_tidal_record_remove_text(qn_activity* activity, const char16_t* key,
                                    const char16_t* text);
// Opens the history list "vg_listview_tidal_record" with the key unless one is shown: 0.
int32_t qn_tidal_record_open(qn_activity* activity, const char* key);
// Destroys the open history list and opens it again with its key (`fallback` when none is open),
// so that it shows the file.
void qn_tidal_record_reopen(qn_activity* activity, const char16_t* fallback);
int32_t qn_tidal_record_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                                  int32_t* count);
int32_t qn_tidal_record_setup_rows(qn_touch_listview* view);
void qn_tidal_record_draw_row(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                              int32_t row);
int32_t qn_tidal_record_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
// A menu-zone tap on a history row: the row's text leaves the history.
void qn_tidal_record_select(qn_listview* listview, int32_t row);

// Opens the result list of a search kind and text (the key cut to 259 units) unless a list with
// that key is open.
void qn_tidal_search_open_results(qn_activity* activity, const char* kind, const char16_t* text);

// ---- Play information and the track information view ---------------------------------------
struct qn_tidal_track_info {
    qn_view* group;
    wmt_view* view;
    qn_screen_desc desc;
    qn_activity* activity;
};

int32_t qn_play_info_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                               int32_t* count);
int32_t qn_play_info_setup_rows(qn_touch_listview* view);
void qn_play_info_draw_row(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                           int32_t row);
int32_t qn_play_info_on_drag(qn_view* group, wmt_view* layer, wmt_event* event);
// The information lines of a track for the list thread: the Qobuz fill for a Qobuz key, else the
// Tidal contributors.
void qn_play_info_fill(int32_t qobuz, const qn_media_record* track, qn_list* lines);

qn_tidal_track_info* qn_tidal_track_info_create(qn_activity* activity, const char* screen,
                                                const qn_media_record* record);
int32_t qn_tidal_track_info_destroy(qn_tidal_track_info* info);
// The duration text of the view: "unknown" of "music.ini" for 0 or less, "%02d:%02d" under an
// hour, else "%02d:%02d:%02d".
void qn_tidal_duration_text(int32_t ms, char16_t* out, int32_t units);

// Fills the list slots and hooks of the search, the history and the information lists.
void qn_tidal_search_install(void);
