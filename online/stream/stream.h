// Requests of the Tidal and Qobuz web APIs. A request object collects named parameters, builds
// the URL, form body and header lines of one endpoint chosen by its REQ code, runs the transfer
// on its own http_client and answers the HTTP status; `result` then reads the reply into the
// model object of that code, or into the service's error object for a status of 400 or above.
//
// Results of `perform` below 100: 22 a parameter the endpoint needs is absent or of the wrong
// kind, a header value holds a line break, or the service's base address is not configured;
// 23 the code has no endpoint; 12 no memory for the request texts; otherwise libcurl's code.
// In all three cases nothing is sent.
//
// Every value that goes into a path, query or form body is percent-encoded and every text is
// sized to its content, so a token, id or password always reaches the service whole.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "online/http/http.h"
#include "online/model/model.h"
#include "online/value/value.h"

#define STREAM_REQUEST_RECORD(T)                                             \
    const obj_class* cls;                                                    \
    curl_slist* header_list; /* owned; starts with the two base lines */     \
    http_client* client;     /* owned */                                     \
    obj_map* params;         /* owned; obj_integer or obj_string values */   \
    int32_t req_code;                                                        \
    int32_t status;                                                          \
    int32_t (*set_int)(T * self, const char* name, int32_t value);           \
    int32_t (*set_string)(T * self, const char* name, const char* text);     \
    void (*reset)(T * self);                                                 \
    int32_t (*perform)(T * self, int32_t code);                              \
    void* (*result)(T * self)

struct tidal_request {
    STREAM_REQUEST_RECORD(tidal_request);
};
struct qobuz_request {
    STREAM_REQUEST_RECORD(qobuz_request);
};

extern const obj_class tidal_request_class;
extern const obj_class qobuz_request_class;

// The log name of a code, "REQ_UNKNOWN" for a code without an endpoint.
const char* tidal_req_name(int32_t code);
const char* qobuz_req_name(int32_t code);

// The search escape: ASCII letters, digits and "_" as they are, a blank as "+", every other
// byte as "%" and two lower-case hex digits.
std::string stream_query_escape(const char* text);
// Escapes `text` as stream_query_escape does (the name of the Qobuz search encoding).
std::string qobuz_url_encode(const char* text);

// ---------------------------------------------------------------------------------------------
// Tidal. Getters answer the model object on their success status (else null) and fill `status`
// (may be null) with the HTTP status, replaced by the error reply's subStatus when that is above
// 0; edits answer 0 on success, 1 otherwise and -1 when a required text is null.

const char* tidal_app_token();  // the service token of the settings

tidal_session* tidal_login(const char* username, const char* password, int32_t* status);
int32_t tidal_logout(const char* session_id, int32_t* status);
tidal_subscription* tidal_get_user_subscription(const char* session_id, int32_t user_id,
                                                int32_t* status);
tidal_image* tidal_get_image(const char* uuid, int32_t width, int32_t height, int32_t* status);
tidal_playback* tidal_get_playback_from_track_by_urlpostpaywall(const char* session_id,
                                                                const char* sound_quality,
                                                                int32_t track_id,
                                                                int32_t* status);
tidal_search_result* tidal_get_search(const char* session_id, const char* country_code,
                                      const char* types, const char* query, int32_t limit,
                                      int32_t offset, int32_t* status);
void* tidal_get_by_id(int32_t code, const char* country_code, int32_t id, int32_t* status);
tidal_album* tidal_get_album_by_id(const char* country_code, int32_t id, int32_t* status);
tidal_artist* tidal_get_artist_by_id(const char* country_code, int32_t id, int32_t* status);
tidal_track* tidal_get_track_by_id(const char* country_code, int32_t id, int32_t* status);
tidal_video* tidal_get_video_by_id(const char* country_code, int32_t id, int32_t* status);
void* tidal_get_list_by_id(int32_t code, const char* country_code, int32_t id, int32_t limit,
                           int32_t offset, int32_t* status);
#define TIDAL_LIST_BY_ID(X)                                        \
    X(tidal_get_album_contributors_credits_from_album, 6, obj_list) \
    X(tidal_get_albums_similar_from_album, 8, tidal_paged_list)     \
    X(tidal_get_tracks_from_album, 9, tidal_paged_list)             \
    X(tidal_get_albums_from_artist, 11, tidal_paged_list)           \
    X(tidal_get_artist_relates_followers_from_artist, 13, tidal_paged_list) \
    X(tidal_get_artist_relates_influencers_from_artist, 14, tidal_paged_list) \
    X(tidal_get_artist_relates_from_artist, 15, tidal_paged_list)   \
    X(tidal_get_artist_relates_similar_from_artist, 16, tidal_paged_list) \
    X(tidal_get_toptracks_from_artist, 17, tidal_paged_list)        \
    X(tidal_get_videos_from_artist, 18, tidal_paged_list)           \
    X(tidal_get_track_contributors, 56, tidal_paged_list)           \
    X(tidal_get_tracks_from_radio, 57, tidal_paged_list)            \
    X(tidal_get_track_recommendations, 58, tidal_paged_list)
#define TIDAL_DECLARE_LIST_BY_ID(name, code, type)                                         \
    type* name(const char* country_code, int32_t id, int32_t limit, int32_t offset, \
               int32_t* status);
TIDAL_LIST_BY_ID(TIDAL_DECLARE_LIST_BY_ID)
#undef TIDAL_DECLARE_LIST_BY_ID
obj_list* tidal_get_albums_by_ids(const char* country_code, const char* ids, int32_t* status);
tidal_paged_list* tidal_get_albums_by_upc(const char* country_code, const char* upc,
                                          int32_t limit, int32_t offset, int32_t* status);
tidal_review* tidal_get_album_review_from_album(const char* country_code, int32_t id,
                                                int32_t include_image_links, int32_t* status);
tidal_artist_bio* tidal_get_artist_bio_from_artist(const char* country_code, int32_t id,
                                                   int32_t include_image_links, int32_t* status);
int32_t tidal_favorite_edit(int32_t code, const char* session_id, int32_t user_id,
                            const char* country_code, const char* ids, int32_t* status);
#define TIDAL_FAVORITE_ADDS(X)                                                      \
    X(tidal_add_albums_to_favorite, 19) X(tidal_add_artists_to_favorite, 20)        \
    X(tidal_add_playlists_to_favorite, 21) X(tidal_add_tracks_to_favorite, 22)      \
    X(tidal_add_videos_to_favorite, 23)
#define TIDAL_FAVORITE_DELS(X)                                                      \
    X(tidal_del_albums_from_favorite, 24) X(tidal_del_artists_from_favorite, 25)    \
    X(tidal_del_playlists_from_favorite, 26) X(tidal_del_tracks_from_favorite, 27)  \
    X(tidal_del_videos_from_favorite, 28)
#define TIDAL_DECLARE_ADD(name, code)                                                      \
    int32_t name(const char* session_id, int32_t user_id, const char* country_code, \
                 const char* ids, int32_t* status);
#define TIDAL_DECLARE_DEL(name, code) \
    int32_t name(const char* session_id, int32_t user_id, const char* ids, int32_t* status);
TIDAL_FAVORITE_ADDS(TIDAL_DECLARE_ADD)
TIDAL_FAVORITE_DELS(TIDAL_DECLARE_DEL)
#undef TIDAL_DECLARE_ADD
#undef TIDAL_DECLARE_DEL
tidal_paged_list* tidal_get_user_list(int32_t code, const char* session_id, int32_t user_id,
                                      const char* country_code, const char* order,
                                      const char* order_direction, int32_t limit,
                                      int32_t offset, int32_t* status);
#define TIDAL_USER_LISTS(X)                                                            \
    X(tidal_get_albums_from_favorite, 29) X(tidal_get_artists_from_favorite, 30)       \
    X(tidal_get_playlists_from_favorite, 31) X(tidal_get_tracks_from_favorite, 32)     \
    X(tidal_get_videos_from_favorite, 33) X(tidal_get_playlists_from_user, 34)
#define TIDAL_DECLARE_USER_LIST(name, code)                                             \
    tidal_paged_list* name(const char* session_id, int32_t user_id, const char* country_code, \
                           int32_t limit, int32_t offset, int32_t* status);
TIDAL_USER_LISTS(TIDAL_DECLARE_USER_LIST)
#undef TIDAL_DECLARE_USER_LIST
tidal_playlist* tidal_add_playlist(const char* session_id, int32_t user_id, const char* title,
                                   const char* description, int32_t* status);
int32_t tidal_add_tracks_to_playlist(const char* session_id, int32_t user_id, const char* etag,
                                     const char* uuid, const char* item_ids, int32_t to_index,
                                     int32_t* status);
int32_t tidal_del_tracks_from_playlist(const char* session_id, const char* etag,
                                       const char* uuid, const char* indexes, int32_t* status);
int32_t tidal_del_playlist(const char* session_id, const char* etag, const char* uuid,
                           int32_t* status);
int32_t tidal_mov_tracks_from_playlist(const char* session_id, int32_t user_id, const char* etag,
                                       const char* uuid, const char* indexes, int32_t to_index,
                                       int32_t* status);
int32_t tidal_upt_playlist(const char* session_id, const char* etag, const char* uuid,
                           const char* title, const char* description, int32_t* status);
tidal_paged_list* tidal_get_tracks_from_playlist(const char* session_id, const char* country_code,
                                                 const char* uuid, int32_t limit, int32_t offset,
                                                 int32_t* status);
tidal_playlist* tidal_get_playlist_by_uuid(const char* session_id, int32_t user_id,
                                           const char* country_code, const char* uuid,
                                           int32_t* status);
obj_list* tidal_get_promotes(const char* type, const char* country_code, int32_t* status);
tidal_paged_list* tidal_get_list_from_promote(int32_t code, const char* type, const char* cls,
                                              const char* country_code, int32_t limit,
                                              int32_t offset, int32_t* status);
#define TIDAL_PROMOTE_LISTS(X)                                                        \
    X(tidal_get_albums_from_promote, 48) X(tidal_get_artists_from_promote, 49)        \
    X(tidal_get_playlists_from_promote, 50) X(tidal_get_tracks_from_promote, 51)
#define TIDAL_DECLARE_PROMOTE(name, code)                                                \
    tidal_paged_list* name(const char* type, const char* cls, const char* country_code, \
                           int32_t limit, int32_t offset, int32_t* status);
TIDAL_PROMOTE_LISTS(TIDAL_DECLARE_PROMOTE)
#undef TIDAL_DECLARE_PROMOTE
tidal_paged_list* tidal_get_tracks_by_isrc(const char* country_code, const char* isrc,
                                           int32_t limit, int32_t offset, int32_t* status);
tidal_paged_list* tidal_get_videos_from_recommendations(const char* country_code, int32_t id,
                                                        int32_t limit, int32_t offset,
                                                        int32_t* status);

// ---------------------------------------------------------------------------------------------
// Qobuz. `token` is the session's user_auth_token. Getters and edits answer as Tidal's do;
// limit and offset go out only when the limit is above 0 and the offset 0 or more.

// What a list request of the favourites, the user's playlists or the featured lists asks for;
// null texts are left out.
struct qobuz_list_query {
    const char* countryCode;
    const char* genre_ids;
    const char* type;  // featured lists: "new-releases", "press-awards" ...
    int32_t limit;
    int32_t offset;
};

qobuz_session* qobuz_login(const char* user, const char* password, int32_t* status);
int32_t qobuz_logout(const char* token, int32_t* status);
qobuz_album* qobuz_get_album_by_id(const char* token, const char* country, const char* id,
                                   int32_t* status);
qobuz_artist* qobuz_get_artist_by_id(const char* token, const char* country, const char* id,
                                     int32_t* status);
qobuz_video* qobuz_get_video_by_id(const char* token, const char* country, const char* id,
                                   int32_t* status);
// Catalogue lists of an album, artist or track by id.
#define QOBUZ_LIST_BY_ID(X)                                                                  \
    X(qobuz_get_tracks_from_album, 9) X(qobuz_get_albums_from_artist, 11)                    \
    X(qobuz_get_toptracks_from_artist, 17) X(qobuz_get_album_contributors_credits_from_album, 6) \
    X(qobuz_get_album_review_from_album, 7) X(qobuz_get_albums_similar_from_album, 8)        \
    X(qobuz_get_artist_bio_from_artist, 12)                                                  \
    X(qobuz_get_artist_relates_followers_from_artist, 13)                                    \
    X(qobuz_get_artist_relates_influencers_from_artist, 14)                                  \
    X(qobuz_get_artist_relates_from_artist, 15)                                              \
    X(qobuz_get_artist_relates_similar_from_artist, 16) X(qobuz_get_videos_from_artist, 18)  \
    X(qobuz_get_track_contributors, 59) X(qobuz_get_tracks_from_radio, 60)                  \
    X(qobuz_get_track_recommendations, 61) X(qobuz_get_videos_from_recommendations, 64)
#define QOBUZ_DECLARE_LIST_BY_ID(name, code)                                          \
    void* name(const char* token, const char* country, const char* id, int32_t limit, \
               int32_t offset, int32_t* status);
QOBUZ_LIST_BY_ID(QOBUZ_DECLARE_LIST_BY_ID)
#undef QOBUZ_DECLARE_LIST_BY_ID
// The adds take (token, country, ids, status); the country is required but not sent. The
// removals take (token, ids, status).
#define QOBUZ_DECLARE_EDIT(name, code) int32_t name(const char* token, const char* country, \
                                                    const char* ids, int32_t* status);
QOBUZ_DECLARE_EDIT(qobuz_add_albums_to_favorite, 19)
QOBUZ_DECLARE_EDIT(qobuz_add_artists_to_favorite, 20)
QOBUZ_DECLARE_EDIT(qobuz_add_tracks_to_favorite, 22)
QOBUZ_DECLARE_EDIT(qobuz_add_videos_to_favorite, 23)
#undef QOBUZ_DECLARE_EDIT
int32_t qobuz_del_albums_from_favorite(const char* token, const char* ids, int32_t* status);
int32_t qobuz_del_artists_from_favorite(const char* token, const char* ids, int32_t* status);
int32_t qobuz_del_tracks_from_favorite(const char* token, const char* ids, int32_t* status);
int32_t qobuz_del_videos_from_favorite(const char* token, const char* ids, int32_t* status);
// Adding a playlist to the favourites subscribes to it; `ignored` is not used.
int32_t qobuz_add_playlists_to_favorite(const char* token, const char* ignored,
                                        const char* playlist_id, int32_t* status);
#define QOBUZ_QUERY_LISTS(X)                                                                  \
    X(qobuz_get_albums_from_favorite, 29) X(qobuz_get_artists_from_favorite, 30)              \
    X(qobuz_get_playlists_from_favorite, 31) X(qobuz_get_tracks_from_favorite, 32)            \
    X(qobuz_get_videos_from_favorite, 33) X(qobuz_get_playlists_from_user, 34)                \
    X(qobuz_get_albums_from_promote, 50) X(qobuz_get_artists_from_promote, 51)                \
    X(qobuz_get_playlists_from_promote, 52) X(qobuz_get_playlists_from_all_user, 53)          \
    X(qobuz_get_tracks_from_promote, 54)
#define QOBUZ_DECLARE_QUERY_LIST(name, code) \
    qobuz_paged_list* name(const char* token, const qobuz_list_query* query, int32_t* status);
QOBUZ_QUERY_LISTS(QOBUZ_DECLARE_QUERY_LIST)
#undef QOBUZ_DECLARE_QUERY_LIST
qobuz_file_url* qobuz_get_file_url(const char* token, const char* format_id, const char* track_id,
                                   int32_t* status);
int32_t qobuz_add_playlist(const char* token, const char* title, const char* description,
                           int32_t* status);
int32_t qobuz_add_tracks_to_playlist(const char* token, const char* playlist_id,
                                     const char* track_ids, int32_t* status);
int32_t qobuz_del_playlist(const char* token, const char* playlist_id, int32_t* status);
int32_t qobuz_del_tracks_from_playlist(const char* token, const char* playlist_id,
                                       const char* playlist_track_ids, int32_t* status);
int32_t qobuz_subscribe_playlist_by_uuid(const char* token, const char* playlist_id,
                                         int32_t* status);
// Removing a playlist from the favourites.
int32_t qobuz_unsubscribe_playlist_by_uuid(const char* token, const char* playlist_id,
                                           int32_t* status);
qobuz_playlist* qobuz_get_playlist_by_uuid(const char* token, const char* country,
                                           const char* uuid, int32_t* status);
qobuz_paged_list* qobuz_get_tracks_from_playlist(const char* token, const char* country,
                                                 const char* playlist_id, int32_t limit,
                                                 int32_t offset, int32_t* status);
int32_t qobuz_upt_playlist(const char* token, const char* etag, const char* uuid,
                           const char* title, const char* description, int32_t* status);
int32_t qobuz_mov_tracks_from_playlist(const char* token, const char* etag, const char* uuid,
                                       const char* indexes, int32_t to_index, int32_t* status);
qobuz_search_result* qobuz_get_search(const char* token, const char* type, const char* query,
                                      int32_t limit, int32_t offset, int32_t* status);
qobuz_paged_list* qobuz_get_track_by_id(const char* token, const char* country,
                                        const char* track_id, int32_t* status);
qobuz_image* qobuz_get_image(const char* address, int32_t width, int32_t height, int32_t* status);
// Entries whose requests the service side never settled; they answer 22 without a transfer.
obj_list* qobuz_get_albums_by_ids(const char* token, const char* country, const char* ids,
                                  int32_t* status);
qobuz_paged_list* qobuz_get_albums_by_upc(const char* token, const char* country,
                                          const char* upc, int32_t limit, int32_t offset,
                                          int32_t* status);
obj_list* qobuz_get_promotes(const char* token, const char* type, const char* country,
                             int32_t* status);
qobuz_paged_list* qobuz_get_tracks_by_isrc(const char* token, const char* country,
                                           const char* isrc, int32_t limit, int32_t offset,
                                           int32_t* status);
qobuz_subscription* qobuz_get_user_subscription(const char* token, int32_t* status);

