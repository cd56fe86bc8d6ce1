// The Qobuz account on the application side: saved and in-memory logins, the session kept in the
// system record, playback addresses for the player, the track-information lines and the cached
// picture lookup. Also the line records of the track-information lists, which the Tidal account
// fills too. Answers: 0 done, -1 not logged in or a bad argument, -2 refused.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"  // qn_info_record
#include "online/cache/cache.h"
#include "online/model/model.h"

struct qn_list;
struct qn_font;

// One line of a track-information list (a qn_list of 524-byte items, appended in display order).
enum : int32_t {
    QN_INFO_HEADING = 0,  // a contributor role
    QN_INFO_ENTRY = 1,    // a name under it
    QN_INFO_SECTION = 2,  // a section title
    QN_INFO_VALUE = 3,    // a value line
};
struct qn_info_line {
    char16_t text[260];  // NUL-terminated
    int32_t kind;
};
static_assert(sizeof(qn_info_line) == 524, "one information line is 524 bytes");

// Saved logins: "z:\qobuz_info", 260 bytes of user name and 260 of password. Reading leaves the
// buffers (at least 260 bytes each) as they are when the file can't be opened.
void qn_qobuz_read_login_info(char* user, char* password);
void qn_qobuz_write_login_info(const char* user, const char* password);
// The in-memory login fields the next login request uses.
void qn_qobuz_set_login_info(const char* user, const char* password);
void qn_qobuz_get_login_info(char* user, char* password);

// 0 logged in, -2 refused; `status` (may be null) gets the HTTP status or the service's
// subStatus.
int32_t qn_qobuz_login(const char* user, const char* password, int32_t* status);
// -1 without a session; else the logout request's result. The session ends either way.
int32_t qn_qobuz_logout(void);
int32_t qn_qobuz_is_logged_in(void);
// Copies the token, without a terminator, into a zeroed buffer of at least 128 bytes (at most
// 127 bytes are written). -1 for a null buffer; logged out: 0, the buffer untouched.
int32_t qn_qobuz_get_user_auth_token(char* destination);
// The session's login name (a copy that stays valid until this thread's next call), null when
// logged out.
const char* qn_qobuz_get_login_name(void);

// The playback address of `record` (path: the Qobuz track id) into `url` (1024 units). 0 with
// the address and the record's format fields set; -1 otherwise (a notice is posted).
int32_t qn_qobuz_get_stream_url(qn_media_record* record, char16_t* url);
// Appends the description, performers and release lines of the track's information row.
int32_t qn_qobuz_get_track_info(int32_t track_id, qn_list* lines);
// The cached picture of exactly this size (the caller deletes it), or null.
qobuz_image* qn_qobuz_cache_find_image(qobuz_cache* cache, const char* uuid, int32_t width,
                                       int32_t height);

// Information lines of a Qobuz track: "Description : ", "Performers : ", "Released_at : "
// sections, wrapped to 340 pixels in the GUI's font 0.
void qn_qobuz_description_lines(const qn_info_record* record, qn_list* lines);
// Appends `text` as value lines no wider than `width` pixels in `font` (sized 16 plus the
// settings' font offset). 0, or -1 for an empty text.
int32_t qn_info_wrap_text(qn_font* font, const char16_t* text, int32_t width, qn_list* lines);

// ---- Streaming lists ------------------------------------------------------------------------
// A streaming list's data key is its list name ("qobuz_home_albums", "tidal_collect_playlist",
// a search kind, a backslash and the query, ...). The list thread's init step fetches the
// name's request, stores the rows into the key's list table and tells the list view its size;
// a key whose table exists only has its rows counted.
struct qn_list_thread;
struct qn_listblock_req;
struct qn_listview;
struct qobuz_paged_list;
struct qobuz_search_result;
struct tidal_paged_list;

// The init step of the Qobuz item list: 0 loaded (and always for a search list); -1 list view
// missing or no request; -3 nothing fetched; -5 the list is empty.
int32_t qn_qobuz_list_load(qn_list_thread* thread, qn_listblock_req* request);
// Stores the rows of a fetched answer by list name: the rows (above 0), -5 none, -2 superseded
// or no memory (request type 1), -1 an argument missing. The request's total becomes the result.
int32_t qn_qobuz_item_list_load(qn_list_thread* thread, qobuz_paged_list* list,
                                qn_listblock_req* request, const char16_t* name);
int32_t qn_tidal_item_list_load(qn_list_thread* thread, tidal_paged_list* list,
                                qn_listblock_req* request, const char16_t* name);
// Empties `rows`, then for a key of the service whose table exists reads all its rows into it.
// 2 for a key of the service, 0 otherwise.
int32_t qn_qobuz_item_load_cached(qn_listview* listview, qn_list* rows);
int32_t qn_tidal_item_load_cached(qn_listview* listview, qn_list* rows);
// Drops every cached list table whose key begins with the prefix (null: nothing).
void qn_qobuz_drop_list_tables(const char16_t* prefix);

// Search history: "z:\qobuz_search_record" for the key "qobuz_record", else
// "z:\tidal_search_record" (a count, then 520-byte entries). Read appends the entries (at most
// 16) as 520-byte texts; load clears the list first. 0, or -1 for a null list.
int32_t qn_tidal_record_read(qn_list* list, const char16_t* key);
int32_t qn_tidal_record_load(qn_list* list, const char16_t* key);

// The Qobuz fetches, with the session's token and the country "US". Logged out: null. `status`
// gets -5 for an empty list, else the request's status. The caller deletes the answer.
// Featured lists: 0 artists, 1 albums ("type" names the list), 2 playlists (limit and offset
// go out when the limit is above 0). User lists: 0 tracks, 1 albums, 2 artists, 3 favourite
// playlists, 4 the user's own playlists.
enum : int32_t { QN_QOBUZ_FETCH_MAX = 10000 };  // no service total sizes a fetch beyond this
qobuz_paged_list* qn_qobuz_fetch_featured(int32_t what, const char* type, int32_t limit,
                                          int32_t offset, int32_t* status);
qobuz_paged_list* qn_qobuz_fetch_user_list(int32_t what, int32_t* status);
qobuz_paged_list* qn_qobuz_fetch_artist_albums(const char* artist_id, int32_t* status);
qobuz_paged_list* qn_qobuz_fetch_album_tracks(const char* album_id, int32_t* status);
qobuz_paged_list* qn_qobuz_fetch_artist_tracks(const char* artist_id, int32_t* status);
qobuz_paged_list* qn_qobuz_fetch_playlist_tracks(const char* playlist_id, int32_t* status);
qobuz_search_result* qn_qobuz_fetch_search(const char* type, const char* query, int32_t* status);

// The Qobuz item list "vg_listview_qobuz_item" (instances "##1", "##2", the playlist picker
// "##60"): what its descriptor calls. Page loader: 2 for a Qobuz key, 0 for another, -1 for a
// missing argument. Tap and scroll end answer as the list framework's handlers.
struct qn_touch_listview;
struct qn_view;
struct wmt_view;
struct wmt_event;
int32_t qn_qobuz_item_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                                int32_t* count);
int32_t qn_qobuz_item_setup_rows(qn_touch_listview* view);
int32_t qn_qobuz_item_on_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_qobuz_item_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event);
// Opens the level below `row`: the key is `text` (UTF-8), "##" and the row's name, as instance
// 1 or 2 of the list, unless a list with that key is open. 0, or -1 for a missing argument.
int32_t qn_qobuz_item_open_sublist(qn_listview* listview, const qn_media_record* row,
                                   const char* text, int32_t instance);
// Fills the Qobuz item list's descriptor (start-up).
void qn_qobuz_item_listview_install(void);
