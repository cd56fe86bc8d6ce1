// The page loaders of the list workers, their init functions, the item cache, the streaming
// list fetch and the services the loaders ask of the modules above.
#pragma once

#include <cstdint>

#include "lists/listthread/listthread.h"

struct qn_cached_item;
struct qn_list;
struct qn_touch_listview;
struct tidal_paged_list;
struct tidal_search_result;

enum : int32_t {
    QN_INFO_LINE_SIZE = 524,  // one play-information row
    // No service total sizes a fetch beyond this many items.
    QN_TIDAL_FETCH_MAX = 10000,
};

// Installs the loader table into the list workers (done by qn_touch_listview_register).
void qn_listblock_install_loaders(void);
const qn_listblock_loader* qn_listblock_loader_table(void);

int32_t qn_listblock_load_db(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_listblock_load_playing(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_listblock_load_book(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_listblock_load_online(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_listblock_load_recent_add(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_listblock_load_play_info(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_listblock_load_none(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_recent_add_init(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_play_info_fetch(qn_list_thread* thread, qn_listblock_req* request);
int32_t qn_tidal_list_fetch(qn_list_thread* thread, qn_listblock_req* request);

// 1 when the request's rows are not all inside the loaded page, else 0 (0 for a null argument).
int32_t qn_listblock_needs_load(qn_list_thread* thread, qn_listblock_req* request,
                                qn_touch_listview* view);
// Copies rows first .. last of the page list into the item cache.
void qn_listview_keep_rows(qn_listview* listview, qn_list* list, int32_t first, int32_t last);
qn_cached_item* qn_listview_find_cached_item(qn_list* cache, int32_t row);
// The look ahead of a list of database pages shown from content offset `scroll_y`, `height`
// tall: the rows on screen and a margin ahead in the direction the list moved since the last
// call. 1 with `request`'s start, count and keep set when one of them is neither in the page
// nor in the item cache, else 0.
int32_t qn_listview_plan_ahead(qn_listview* listview, int32_t scroll_y, int32_t height,
                               qn_listblock_req* request);

// The text of a streaming service's error code (at least 1024 bytes of room): 0, or -1 for an
// unknown code or a null buffer (the buffer is left as it was).
int32_t qn_tidal_error_text(int32_t code, char* text);

// What the loaders ask of the player and the streaming screens; an absent entry does nothing.
struct qn_listview_services {
    // The data key of the list the player plays (player parameter 21).
    void (*playing_key)(char16_t* out, int32_t chars);
    // Fills the play-information rows (QN_INFO_LINE_SIZE each) of a track.
    void (*track_info)(int32_t qobuz, const qn_media_record* track, qn_list* rows);
};
void qn_listview_set_services(const qn_listview_services* services);
// The data key of the list the player plays (empty without the service).
void qn_listview_playing_key(char16_t* out, int32_t chars);

// The Tidal client the list fetch talks through. The default calls the streaming requests; tests
// put a fake in. `what` selects the list: promoted 0 tracks, 1 albums, 2 playlists; user lists
// 0 favourite tracks, 1 albums, 2 artists, 3 playlists, 4 the user's own playlists.
struct qn_tidal_list_client {
    tidal_paged_list* (*promoted)(int32_t what, const char* type, const char* cls,
                                  const char* country, int32_t limit, int32_t offset,
                                  int32_t* status);
    tidal_paged_list* (*user_list)(int32_t what, const char* session_id, int32_t user_id,
                                   const char* country, int32_t limit, int32_t offset,
                                   int32_t* status);
    tidal_paged_list* (*album_tracks)(const char* country, int32_t id, int32_t limit,
                                      int32_t offset, int32_t* status);
    tidal_paged_list* (*artist_albums)(const char* country, int32_t id, int32_t limit,
                                       int32_t offset, int32_t* status);
    tidal_paged_list* (*artist_top_tracks)(const char* country, int32_t id, int32_t limit,
                                           int32_t offset, int32_t* status);
    tidal_paged_list* (*playlist_tracks)(const char* session_id, const char* country,
                                         const char* uuid, int32_t limit, int32_t offset,
                                         int32_t* status);
    tidal_search_result* (*search)(const char* session_id, const char* country, const char* type,
                                   const char* query, int32_t limit, int32_t offset,
                                   int32_t* status);
    // 1 with the logged-in session id (128 bytes) and user id, 0 when logged out.
    int32_t (*session)(char* session_id, int32_t* user_id);
    // Stores a fetched list into the key's list table; sets the request's total; rows stored.
    int32_t (*item_list_load)(qn_list_thread* thread, tidal_paged_list* list,
                              qn_listblock_req* request, const char16_t* key);
    void (*drop_list_tables)(const char16_t* prefix);
    void (*release)(void* object);
};
// Null restores the default client.
void qn_tidal_set_list_client(const qn_tidal_list_client* client);
// The client that talks to the service (the streaming lists start from it to install theirs).
const qn_tidal_list_client* qn_tidal_default_list_client(void);
// Under the thread's queue lock, the list view of the request's list name takes the request's
// total as its row total and row count: 0, or -1 when no such list view (with rows) is open.
int32_t qn_streaming_publish_total(qn_list_thread* thread, qn_listblock_req* request);

// The fetches (status: -5 when the service answers an empty list, else the request's status).
tidal_paged_list* qn_tidal_fetch_promoted(int32_t what, int32_t* status);
tidal_paged_list* qn_tidal_fetch_user_list(int32_t what, int32_t* status);
tidal_paged_list* qn_tidal_fetch_album_tracks(int32_t id, int32_t* status);
tidal_paged_list* qn_tidal_fetch_artist_albums(int32_t id, int32_t* status);
tidal_paged_list* qn_tidal_fetch_artist_top_tracks(int32_t id, int32_t* status);
tidal_search_result* qn_tidal_fetch_search(const char* type, const char* query, int32_t* status);
// Pages of 100; every page but the last is stored at once for the request's key.
tidal_paged_list* qn_tidal_fetch_playlist_tracks(qn_list_thread* thread, qn_listblock_req* request,
                                                 const char* uuid, int32_t* status);
