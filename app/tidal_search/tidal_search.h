// The Tidal account on the application side: saved and in-memory logins, the session and the
// subscription kept in the system record, playback addresses for the player, the contributors
// of a track and the cached picture lookup. Answers: 0 done, -1 not logged in or a bad
// argument, -2 refused.
#pragma once

#include <cstdint>

#include "app/qobuz/qobuz.h"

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
void qn_tidal_play_info_open(qn_activity* activity, const char* name);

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
