// The Tidal endpoints as rows and the entry functions over them.
#include <algorithm>
#include <mutex>
#include <string>
#include <list>

#include "online/stream/stream_private.h"

namespace {

using R = stream_result;
// Base for every row below except 62, which is resolved against the image base.
constexpr stream_base API = stream_base::api;

// The parameter has the same name as the header it fills, so an entry function sets it under the
// header's own name. A row using this line identifies the application; a row using SESSION carries
// a value in the session header.
#define TOKEN "X-Tidal-Token:{X-Tidal-Token}"
#define SESSION "X-Tidal-SessionId:{X-Tidal-SessionId}"
// Two header lines in one literal, split by the line feed. The playlist edits, rows 39, 40, 41, 45
// and 46, use it to send the ETag of the version they refer to. ETag is not in brackets, so an
// edit without it ends with 22 and nothing is sent.
#define VERSION SESSION "\nIf-None-Match:{ETag}"
// Begins with "&", so it must follow a part that has already opened the query with "?". With limit
// 50 and offset 100 it adds "&limit=50&offset=100"; if either one is missing, the whole part
// disappears and the request is still valid.
#define PAGE "[&limit={limit#}&offset={offset#}]"
// Opens the query, so it comes straight after the path and before PAGE. The country is mandatory
// wherever this is used.
#define CC "?countryCode={countryCode}"
// Used in place of CC, never together with it, because both open the query with "?". All three
// parameters are mandatory.
#define ORDER "?order={order}&orderDirection={orderDirection}&countryCode={countryCode}"

// A catalogue read with the application token: no form body, not signed. The "X-Tidal-Token" after
// the header line is the list of required parameters, not a second header.
#define GET_T(code, name, url, result, cls) \
    {code, name, "GET", API, url, nullptr, TOKEN, "X-Tidal-Token", result, cls, false}
// The same read with the session header instead of the token. A request that sets only
// X-Tidal-Token ends with 22 on such a row.
#define GET_S(code, name, url, result, cls) \
    {code, name, "GET", API, url, nullptr, SESSION, "X-Tidal-SessionId", result, cls, false}
// The adjacent literals join into one template: row 19 gets the body "albumIds={+ids}", so ids
// "1,2" are sent as "albumIds=1%2c2". `key` is the service's field name and `value` the name of
// our parameter, and the two may differ.
#define FAV_ADD(code, name, kind, key, value)                                                 \
    {code, name, "POST", API, "users/{userId#}/favorites/" kind CC, key "={+" value "}", SESSION, \
     "X-Tidal-SessionId", R::none, nullptr, false}
// A removal has no form body: the ids are the last path segment, as in
// "users/{userId#}/favorites/albums/{ids}". It names no country, so callers need not set one.
#define FAV_DEL(code, name, kind, value)                                                      \
    {code, name, "DELETE", API, "users/{userId#}/favorites/" kind "/{" value "}", nullptr, SESSION, \
     "X-Tidal-SessionId", R::none, nullptr, false}

// The codes run from 1 to 63 in order, and the entry functions below and the X-macro lists in
// stream.h use them as plain numbers, so a renumbered row must be changed there too. The result
// kind and class decide what the reply is read into, and the callers cast to that type without a
// check. Row 7 adds its image links only for a value above 0, row 12 for any integer that is set.
// Row 43 has limit and offset outside brackets, so there both are mandatory.
const stream_endpoint rows[] = {
    {1, "REQ_LOGIN", "POST", API, "login/username", "username={+username}&password={+password}",
     TOKEN, "X-Tidal-Token", R::object, &tidal_session_class, false},
    {2, "REQ_LOGOUT", "POST", API, "logout", "", SESSION, "X-Tidal-SessionId", R::none, nullptr,
     false},
    GET_T(3, "REQ_GET_ALBUM_BY_ID", "albums/{id#}" CC, R::object, &tidal_album_class),
    GET_T(4, "REQ_GET_ALBUMS_BY_IDS", "albums?ids={ids}&countryCode={countryCode}", R::list,
          &tidal_album_class),
    GET_T(5, "REQ_GET_ALBUMS_BY_UPC", "albums?upc={upc}&countryCode={countryCode}" PAGE, R::paged,
          &tidal_album_class),
    GET_T(6, "REQ_GET_ALBUM_CONTRIBUTORS_CREDITS_FROM_ALBUM", "albums/{id#}/credits" CC PAGE,
          R::list, &tidal_credits_class),
    GET_T(7, "REQ_GET_ALBUM_REVIEW_FROM_ALBUM",
          "albums/{id#}/review" CC "[&includeImageLinks=true{?>includeImageLinks}]", R::object,
          &tidal_review_class),
    GET_T(8, "REQ_GET_ALBUMS_SIMILAR_FROM_ALBUM", "albums/{id#}/similar" CC PAGE, R::paged,
          &tidal_album_class),
    GET_T(9, "REQ_GET_TRACKS_FROM_ALBUM", "albums/{id#}/tracks" CC PAGE, R::paged,
          &tidal_track_class),
    GET_T(10, "REQ_GET_ARTIST_BY_ID", "artists/{id#}" CC, R::object, &tidal_artist_class),
    GET_T(11, "REQ_GET_ALBUMS_FROM_ARTIST", "artists/{id#}/albums" CC PAGE, R::paged,
          &tidal_album_class),
    GET_T(12, "REQ_GET_ARTIST_BIO_FROM_ARTIST",
          "artists/{id#}/bio" CC "[&includeImageLinks=true{?includeImageLinks#}]", R::object,
          &tidal_artist_bio_class),
    GET_T(13, "REQ_GET_ARTIST_RELATES_FOLLOWERS_FROM_ARTIST", "artists/{id#}/followers" CC PAGE,
          R::paged, &tidal_related_artist_class),
    GET_T(14, "REQ_GET_ARTIST_RELATES_INFLUENCERS_FROM_ARTIST",
          "artists/{id#}/influencers" CC PAGE, R::paged, &tidal_related_artist_class),
    GET_T(15, "REQ_GET_ARTIST_RELATES_FROM_ARTIST", "artists/{id#}/related" CC PAGE, R::paged,
          &tidal_related_artist_class),
    GET_T(16, "REQ_GET_ARTIST_RELATES_SIMILAR_FROM_ARTIST", "artists/{id#}/similar" CC PAGE,
          R::paged, &tidal_related_artist_class),
    GET_T(17, "REQ_GET_TOPTRACKS_FROM_ARTIST", "artists/{id#}/toptracks" CC PAGE, R::paged,
          &tidal_track_class),
    GET_T(18, "REQ_GET_VIDEOS_FROM_ARTIST", "artists/{id#}/videos" CC PAGE, R::paged,
          &tidal_video_class),
    FAV_ADD(19, "REQ_ADD_ALBUMS_TO_FAVORITE", "albums", "albumIds", "ids"),
    FAV_ADD(20, "REQ_ADD_ARTISTS_TO_FAVORITE", "artists", "artistIds", "ids"),
    FAV_ADD(21, "REQ_ADD_PLAYLISTS_TO_FAVORITE", "playlists", "uuids", "uuids"),
    FAV_ADD(22, "REQ_ADD_TRACKS_TO_FAVORITE", "tracks", "trackIds", "ids"),
    FAV_ADD(23, "REQ_ADD_VIDEOS_TO_FAVORITE", "videos", "videoIds", "ids"),
    FAV_DEL(24, "REQ_DEL_ALBUMS_FROM_FAVORITE", "albums", "ids"),
    FAV_DEL(25, "REQ_DEL_ARTISTS_FROM_FAVORITE", "artists", "ids"),
    FAV_DEL(26, "REQ_DEL_PLAYLISTS_FROM_FAVORITE", "playlists", "uuids"),
    FAV_DEL(27, "REQ_DEL_TRACKS_FROM_FAVORITE", "tracks", "ids"),
    FAV_DEL(28, "REQ_DEL_VIDEOS_FROM_FAVORITE", "videos", "ids"),
    GET_S(29, "REQ_GET_ALBUMS_FROM_FAVORITE", "users/{userId#}/favorites/albums" ORDER PAGE,
          R::paged, &tidal_album_class),
    GET_S(30, "REQ_GET_ARTISTS_FROM_FAVORITE", "users/{userId#}/favorites/artists" ORDER PAGE,
          R::paged, &tidal_artist_class),
    GET_S(31, "REQ_GET_PLAYLISTS_FROM_FAVORITE", "users/{userId#}/favorites/playlists" ORDER PAGE,
          R::paged, &tidal_playlist_class),
    GET_S(32, "REQ_GET_TRACKS_FROM_FAVORITE", "users/{userId#}/favorites/tracks" ORDER PAGE,
          R::paged, &tidal_track_class),
    GET_S(33, "REQ_GET_VIDEOS_FROM_FAVORITE", "users/{userId#}/favorites/videos" ORDER PAGE,
          R::paged, &tidal_video_class),
    GET_S(34, "REQ_GET_PLAYLISTS_FROM_USER", "users/{userId#}/playlists" ORDER PAGE, R::paged,
          &tidal_playlist_class),
    GET_S(35, "REQ_GET_FAVORITE_IDS", "users/{userId#}/favorites/ids", R::none, nullptr),
    GET_S(36, "REQ_GET_PLAYBACK_FROM_TRACK",
          "tracks/{id#}/streamurl?soundQuality={soundQuality}&urlusagemode={urlusagemode}"
          "&assetpresentation={assetpresentation}",
          R::object, &tidal_playback_class),
    GET_S(37, "REQ_GET_PLAYBACK_FROM_VIDEO",
          "videos/{id#}/streamurl?soundQuality={soundQuality}&urlusagemode={urlusagemode}"
          "&assetpresentation={assetpresentation}",
          R::none, nullptr),
    {38, "REQ_ADD_PLAYLIST", "POST", API, "users/{userId#}/playlists",
     "title={+title}&description={+description}", SESSION, "X-Tidal-SessionId", R::playlist_etag,
     nullptr, false},
    {39, "REQ_ADD_TRACKS_TO_PLAYLIST", "POST", API, "playlists/{uuid}/items",
     "itemIds={+indexs}&toIndex={toIndex#}", VERSION, "X-Tidal-SessionId", R::none, nullptr, false},
    {40, "REQ_DEL_PLAYLIST", "DELETE", API, "playlists/{uuid}", nullptr, VERSION,
     "X-Tidal-SessionId", R::none, nullptr, false},
    {41, "REQ_DEL_TRACKS_FROM_PLAYLIST", "DELETE", API, "playlists/{uuid}/items/{indexs}", nullptr,
     VERSION, "X-Tidal-SessionId", R::none, nullptr, false},
    {42, "REQ_GET_PLAYLIST_BY_UUID", "GET", API, "playlists/{uuid}" CC, nullptr, SESSION,
     "X-Tidal-SessionId", R::playlist_etag, nullptr, false},
    GET_S(43, "REQ_GET_PLAYLISTS_BY_USERID",
          "users/{userId#}/playlists" ORDER "&limit={limit#}&offset={offset#}", R::paged,
          &tidal_playlist_class),
    GET_S(44, "REQ_GET_TRACKS_FROM_PLAYLIST", "playlists/{uuid}/items" ORDER PAGE, R::paged,
          &tidal_track_class),
    {45, "REQ_UPT_PLAYLIST", "POST", API, "playlists/{uuid}",
     "title={+title}&description={+description}", VERSION, "X-Tidal-SessionId", R::none, nullptr,
     false},
    {46, "REQ_MOV_TRACKS_FROM_PLAYLIST", "POST", API, "playlists/{uuid}/items/{indexs}",
     "&toIndex={toIndex#}", VERSION, "X-Tidal-SessionId", R::none, nullptr, false},
    GET_T(47, "REQ_GET_PROMOTES", "{*type}" CC, R::list, &tidal_promote_class),
    GET_T(48, "REQ_GET_ALBUMS_FROM_PROMOTE", "{*type}/{*class}/albums" CC PAGE, R::paged,
          &tidal_album_class),
    GET_T(49, "REQ_GET_ARTISTS_FROM_PROMOTE", "{*type}/{*class}/artists" CC PAGE, R::paged,
          &tidal_artist_class),
    GET_T(50, "REQ_GET_PLAYLISTS_FROM_PROMOTE", "{*type}/{*class}/playlists" CC PAGE, R::paged,
          &tidal_playlist_class),
    GET_T(51, "REQ_GET_TRACKS_FROM_PROMOTE", "{*type}/{*class}/tracks" CC PAGE, R::paged,
          &tidal_track_class),
    GET_T(52, "REQ_GET_VIDEOS_FROM_PROMOTE", "{*type}/{*class}/videos" CC PAGE, R::paged,
          &tidal_video_class),
    GET_S(53, "REQ_GET_SEARCH",
          "search?query={+query}&countryCode={countryCode}&types={types}" PAGE, R::object,
          &tidal_search_result_class),
    GET_T(54, "REQ_GET_TRACK_BY_ID", "tracks/{id#}" CC, R::object, &tidal_track_class),
    GET_T(55, "REQ_GET_TRACKS_BY_ISRC", "tracks?isrc={isrc}&countryCode={countryCode}" PAGE,
          R::paged, &tidal_track_class),
    GET_T(56, "REQ_GET_TRACK_CONTRIBUTORS", "tracks/{id#}/contributors" CC PAGE, R::paged,
          &tidal_contributor_class),
    GET_T(57, "REQ_GET_TRACKS_FROM_RADIO", "tracks/{id#}/radio" CC PAGE, R::paged,
          &tidal_track_class),
    GET_T(58, "REQ_GET_TRACK_RECOMMENDATIONS", "tracks/{id#}/recommendations" CC PAGE, R::paged,
          &tidal_track_sources_class),
    GET_S(59, "REQ_GET_USER_SUBSCRIPTION", "users/{userId#}/subscription", R::object,
          &tidal_subscription_class),
    GET_T(60, "REQ_GET_VIDEO_BY_ID", "videos/{id#}" CC, R::object, &tidal_video_class),
    GET_S(61, "REQ_GET_VIDEOS_FROM_RECOMMENDATIONS:", "videos/{id#}/recommendations" CC PAGE,
          R::paged, &tidal_video_class),
    {62, "REQ_GET_IMAGE", "GET", stream_base::image, "images/{/uuid}/{width#}x{height#}.jpg",
     nullptr, nullptr, nullptr, R::image, nullptr, false},
    GET_S(63, "REQ_GET_PLAYBACK_FROM_TRACK_BY_URLPOSTPAYWALL",
          "tracks/{id#}/urlpostpaywall?audioquality={soundQuality}&urlusagemode={urlusagemode}"
          "&assetpresentation={assetpresentation}",
          R::object, &tidal_playback_class),
};

// The success status is compared exactly, so an endpoint that answers another 2xx code has to pass
// its own: 201 for a new playlist, 204 for a deleted one.
constexpr int32_t kOk = 200;

// Passing null is the way to leave a parameter out. Inside a bracketed template part that drops
// the part; elsewhere the request ends with 22.
stream_arg text(const char* name, const char* value) { return stream_text(name, value); }
// An integer has no value that means "not set", so 0 and negative numbers count as present. To
// leave out a numeric parameter, pass a null text under its name, as page_limit and note do.
stream_arg num(const char* name, int32_t value) { return stream_int(name, value); }

// limit and offset go out only as a pair with a positive limit and an offset of 0 or more.
stream_arg page_limit(int32_t limit, int32_t offset) {
    // With limit 20 and offset 0 both helpers yield integers. With limit 0, or with offset -1,
    // both yield a null text and PAGE drops out of the URL.
    return limit > 0 && offset >= 0 ? num("limit", limit) : text("limit", nullptr);
}
// Must test the same condition as page_limit. If only one of the pair were set, the bracketed part
// would vanish and the caller's paging would be lost without an error.
stream_arg page_offset(int32_t limit, int32_t offset) {
    return limit > 0 && offset >= 0 ? num("offset", offset) : text("offset", nullptr);
}

// Runs one read and hands back the reply's object as a T. Nothing checks T against the row, so it
// must fit the row's result: tidal_paged_list for R::paged, obj_list for R::list, otherwise the
// model type. Functions that serve several codes use T = void and leave the cast to their callers.
template <typename T>
T* get(int32_t code, std::initializer_list<stream_arg> args, int32_t* status,
       int32_t success = kOk) {
    // Stays null unless the call ends with `success`, so a null return covers every kind of
    // failure.
    void* object = nullptr;
    // The numeric result is dropped here; a caller that wants to tell a refused request from a
    // failed transfer has to pass `status`.
    stream_call(tidal_service, code, args, success, &object, status);
    return static_cast<T*>(object);
}

// Edits: 0 on the success status, 1 otherwise (-1 when no request could be made).
int32_t edit(int32_t code, std::initializer_list<stream_arg> args, int32_t* status,
             int32_t success = kOk) {
    // No object is asked for, since these rows have no reply to hand over.
    int32_t result = stream_call(tidal_service, code, args, success, nullptr, status);
    // Tested first, because the comparison below would turn -1 into an ordinary failure of 1.
    if (result == -1) return -1;
    // Results below 100, where nothing was sent or the transfer failed, and HTTP errors all become
    // 1; only `status` tells them apart.
    return result == success ? 0 : 1;
}

}  // namespace

const stream_service tidal_service = {
    "TIDAL_HTTP",       rows,
    static_cast<int32_t>(sizeof(rows) / sizeof(rows[0])),
    true,               &tidal_error_class,
    &tidal_paged_list_class, &tidal_image_class,
};

// Returns a pointer the caller does not own and must not free. It remains usable after later
// calls, even when the token has changed in between.
const char* tidal_app_token() {
    // The settings may change (a settings screen); each value handed out stays valid.
    static std::mutex lock;
    // Only the newest entry is compared, so the list grows by one with each change seen: tokens A,
    // B, A leave three entries, while repeated calls with the same token add none.
    static std::list<std::string> kept;  // a list: earlier texts stay where they are
    // Covers the comparison and the append together. Without it two threads could change the list
    // at once, or both append the same new token.
    std::lock_guard<std::mutex> guard(lock);
    std::string token = online_settings_get().tidal_token;
    // The empty test has to come first, because back() on an empty list is undefined.
    if (kept.empty() || kept.back() != token) kept.push_back(token);
    // The pointer holds because list nodes do not move and a stored string is not changed
    // afterwards. In a vector, growth could move the strings and leave earlier pointers dangling.
    return kept.back().c_str();
}

// Performs row 1, which sends both texts in the form body with the form escape: a password "a b&c"
// goes out as "a+b%26c", so its "&" cannot begin a new field.
tidal_session* tidal_login(const char* username, const char* password, int32_t* status) {
    // This early return, like the others in this file, leaves *status untouched, so a caller
    // should set it beforehand if it means to read it.
    if (username == nullptr || password == nullptr) return nullptr;
    return get<tidal_session>(1,
                              {text("X-Tidal-Token", tidal_app_token()),
                               text("username", username), text("password", password)},
                              status);
}

// Answers 0 once a request could be made, whatever came of it, and -1 otherwise. Whether the
// service ended the session can be read only from `status`.
int32_t tidal_logout(const char* session_id, int32_t* status) {
    if (session_id == nullptr) return -1;
    // The session to end is named by the header alone; the form body of row 2 is empty.
    int32_t result = stream_call(tidal_service, 2, {text("X-Tidal-SessionId", session_id)}, kOk,
                                 nullptr, status);
    return result == -1 ? -1 : 0;
}

tidal_subscription* tidal_get_user_subscription(const char* session_id, int32_t user_id,
                                                int32_t* status) {
    if (session_id == nullptr) return nullptr;
    // The user id is part of the path, and row 59 asks for neither a country nor paging.
    return get<tidal_subscription>(
        59, {text("X-Tidal-SessionId", session_id), num("userId", user_id)}, status);
}

// Needs neither token nor session, since row 62 has no header lines. The dashes of the uuid become
// path separators: "ab-cd" at 320 by 320 gives "images/ab/cd/320x320.jpg".
tidal_image* tidal_get_image(const char* uuid, int32_t width, int32_t height, int32_t* status) {
    if (uuid == nullptr) return nullptr;
    return get<tidal_image>(62, {text("uuid", uuid), num("width", width), num("height", height)},
                            status);
}

tidal_playback* tidal_get_playback_from_track_by_urlpostpaywall(const char* session_id,
                                                                const char* sound_quality,
                                                                int32_t track_id,
                                                                int32_t* status) {
    if (session_id == nullptr || sound_quality == nullptr) return nullptr;
    // The quality is set as soundQuality, the name rows 36 and 37 use too, but row 63 sends it as
    // "audioquality". The usage mode and presentation are fixed here, so the caller chooses only
    // the quality.
    return get<tidal_playback>(63,
                               {text("X-Tidal-SessionId", session_id),
                                text("soundQuality", sound_quality),
                                text("urlusagemode", "STREAM"),
                                text("assetpresentation", "FULL"), num("id", track_id)},
                               status);
}

tidal_search_result* tidal_get_search(const char* session_id, const char* country_code,
                                      const char* types, const char* query, int32_t limit,
                                      int32_t offset, int32_t* status) {
    if (session_id == nullptr || country_code == nullptr || types == nullptr || query == nullptr)
        return nullptr;
    // The order of this list does not matter, because the templates pick parameters by name. The
    // query takes the search escape, so "blue moon" is sent as "blue+moon", while types and
    // country are percent-encoded.
    return get<tidal_search_result>(
        53,
        {text("X-Tidal-SessionId", session_id), text("countryCode", country_code),
         text("query", query), text("types", types), page_limit(limit, offset),
         page_offset(limit, offset)},
        status);
}

// Works for token rows that need just an id and a country, such as 3, 10, 54 and 60. The caller
// must cast the result to the model type of the code it passed. A session row would end with 22,
// because no session id is set.
void* tidal_get_by_id(int32_t code, const char* country_code, int32_t id, int32_t* status) {
    if (country_code == nullptr) return nullptr;
    return get<void>(code,
                     {text("X-Tidal-Token", tidal_app_token()),
                      text("countryCode", country_code), num("id", id)},
                     status);
}
// The code and the cast belong together: 3 is the row whose class is the album. The three
// functions below pair 10, 54 and 60 with their types in the same way.
tidal_album* tidal_get_album_by_id(const char* country_code, int32_t id, int32_t* status) {
    return static_cast<tidal_album*>(tidal_get_by_id(3, country_code, id, status));
}
tidal_artist* tidal_get_artist_by_id(const char* country_code, int32_t id, int32_t* status) {
    return static_cast<tidal_artist*>(tidal_get_by_id(10, country_code, id, status));
}
tidal_track* tidal_get_track_by_id(const char* country_code, int32_t id, int32_t* status) {
    return static_cast<tidal_track*>(tidal_get_by_id(54, country_code, id, status));
}
tidal_video* tidal_get_video_by_id(const char* country_code, int32_t id, int32_t* status) {
    return static_cast<tidal_video*>(tidal_get_by_id(60, country_code, id, status));
}

// As tidal_get_by_id, with paging added. The pointer is a tidal_paged_list or an obj_list
// depending on the row's result kind, so the caller has to know which one its code gives.
void* tidal_get_list_by_id(int32_t code, const char* country_code, int32_t id, int32_t limit,
                           int32_t offset, int32_t* status) {
    if (country_code == nullptr) return nullptr;
    return get<void>(code,
                     {text("X-Tidal-Token", tidal_app_token()),
                      text("countryCode", country_code), num("id", id),
                      page_limit(limit, offset), page_offset(limit, offset)},
                     status);
}
// The type column of the list must agree with the row: code 6 is read as R::list and so gives an
// obj_list, the others are R::paged and give a tidal_paged_list. A wrong type would still compile,
// because the cast is from void*.
#define TIDAL_DEFINE_LIST_BY_ID(name, code, type)                                       \
    type* name(const char* country_code, int32_t id, int32_t limit, int32_t offset,     \
               int32_t* status) {                                                       \
        return static_cast<type*>(                                                      \
            tidal_get_list_by_id(code, country_code, id, limit, offset, status));       \
    }
// stream.h declares these functions from the same list, so an entry added there gets its
// declaration and its definition together.
TIDAL_LIST_BY_ID(TIDAL_DEFINE_LIST_BY_ID)

obj_list* tidal_get_albums_by_ids(const char* country_code, const char* ids, int32_t* status) {
    if (country_code == nullptr || ids == nullptr) return nullptr;
    // All ids travel in one text and come back as one plain list, so there is no limit or offset
    // to give.
    return get<obj_list>(4,
                         {text("X-Tidal-Token", tidal_app_token()),
                          text("countryCode", country_code), text("ids", ids)},
                         status);
}

tidal_paged_list* tidal_get_albums_by_upc(const char* country_code, const char* upc,
                                          int32_t limit, int32_t offset, int32_t* status) {
    if (country_code == nullptr || upc == nullptr) return nullptr;
    // The code is passed as text, not as a number: a 12-digit UPC does not fit an int32_t, and
    // leading zeros would be lost.
    return get<tidal_paged_list>(5,
                                 {text("X-Tidal-Token", tidal_app_token()),
                                  text("countryCode", country_code), text("upc", upc),
                                  page_limit(limit, offset), page_offset(limit, offset)},
                                 status);
}

// Shared by the review (row 7) and the biography (row 12). A `links` of 0 becomes a null text,
// because row 12 asks only that the parameter be present and would count an integer 0 as a yes.
// The number itself is never sent: it merely switches on the literal "&includeImageLinks=true".
static void* note(int32_t code, const char* country_code, int32_t id, int32_t links,
                  int32_t* status) {
    if (country_code == nullptr) return nullptr;
    return get<void>(code,
                     {text("X-Tidal-Token", tidal_app_token()),
                      text("countryCode", country_code), num("id", id),
                      links != 0 ? num("includeImageLinks", links)
                                 : text("includeImageLinks", nullptr)},
                     status);
}
tidal_review* tidal_get_album_review_from_album(const char* country_code, int32_t id,
                                                int32_t include_image_links, int32_t* status) {
    return static_cast<tidal_review*>(note(7, country_code, id, include_image_links, status));
}
tidal_artist_bio* tidal_get_artist_bio_from_artist(const char* country_code, int32_t id,
                                                   int32_t include_image_links, int32_t* status) {
    return static_cast<tidal_artist_bio*>(note(12, country_code, id, include_image_links, status));
}

// Unlike the functions built on it, this one answers the status itself, not 0 or 1; they compare
// it with 200.
int32_t tidal_favorite_edit(int32_t code, const char* session_id, int32_t user_id,
                            const char* country_code, const char* ids, int32_t* status) {
    // The country is not tested, since the removals pass null for it. An add without one is
    // stopped by its URL template with 22.
    if (session_id == nullptr || ids == nullptr) return -1;
    // The two playlist rows, 21 to add and 26 to remove, name their parameter "uuids"; the other
    // favourite rows name it "ids". The wrong name would leave the template without its value and
    // end with 22.
    const bool playlists = code == 21 || code == 26;
    // A local target, so the caller's *status is written only after a request could be made.
    int32_t given = 0;
    int32_t result = stream_call(tidal_service, code,
                                 {text("X-Tidal-SessionId", session_id), num("userId", user_id),
                                  text("countryCode", country_code),
                                  text(playlists ? "uuids" : "ids", ids)},
                                 kOk, nullptr, &given);
    if (result == -1) return -1;
    if (status != nullptr) *status = given;
    // The two values differ when an error reply carries a subStatus: for a 401 with subStatus 6001
    // a caller that passed `status` gets 6001, one that passed null gets 401.
    return status != nullptr ? given : result;
}
// The country test sits here because the shared function lets a null country through.
#define TIDAL_DEFINE_ADD(name, code)                                                      \
    int32_t name(const char* session_id, int32_t user_id, const char* country_code,       \
                 const char* ids, int32_t* status) {                                      \
        if (country_code == nullptr) return -1;                                           \
        return tidal_favorite_edit(code, session_id, user_id, country_code, ids, status) ==  \
                       kOk                                                                \
                   ? 0                                                                    \
                   : 1;                                                                   \
    }
// Passes a null country, which is harmless as the removal templates do not name one.
#define TIDAL_DEFINE_DEL(name, code)                                                          \
    int32_t name(const char* session_id, int32_t user_id, const char* ids, int32_t* status) { \
        return tidal_favorite_edit(code, session_id, user_id, nullptr, ids, status) == kOk    \
                   ? 0                                                                        \
                   : 1;                                                                       \
    }
// Yields the adds for codes 19 to 23 and the removals for 24 to 28. Within each group the
// signature is the same, and only the code selects the kind of item.
TIDAL_FAVORITE_ADDS(TIDAL_DEFINE_ADD)
TIDAL_FAVORITE_DELS(TIDAL_DEFINE_DEL)

tidal_paged_list* tidal_get_user_list(int32_t code, const char* session_id, int32_t user_id,
                                      const char* country_code, const char* order,
                                      const char* order_direction, int32_t limit,
                                      int32_t offset, int32_t* status) {
    // A null country passes this test and is caught by the ORDER template instead: the result is
    // still null, but *status then holds 22 rather than keeping its old value.
    if (session_id == nullptr || order == nullptr || order_direction == nullptr) return nullptr;
    // Serves the session rows 29 to 34, which share one set of parameters, so one list fits them
    // all.
    return get<tidal_paged_list>(
        code,
        {text("X-Tidal-SessionId", session_id), text("countryCode", country_code),
         text("order", order), text("orderDirection", order_direction), num("userId", user_id),
         page_limit(limit, offset), page_offset(limit, offset)},
        status);
}
// Fixes the order to date, descending. A caller that wants another order calls tidal_get_user_list
// directly with the same code.
#define TIDAL_DEFINE_USER_LIST(name, code)                                                 \
    tidal_paged_list* name(const char* session_id, int32_t user_id, const char* country_code, \
                           int32_t limit, int32_t offset, int32_t* status) {               \
        return tidal_get_user_list(code, session_id, user_id, country_code, "DATE", "DESC", \
                                   limit, offset, status);                                 \
    }
TIDAL_USER_LISTS(TIDAL_DEFINE_USER_LIST)

tidal_playlist* tidal_add_playlist(const char* session_id, int32_t user_id, const char* title,
                                   const char* description, int32_t* status) {
    if (session_id == nullptr || title == nullptr || description == nullptr) return nullptr;
    // Success is 201 here. With the default of 200 a playlist that had been created would be
    // reported as a null result.
    return get<tidal_playlist>(38,
                               {text("X-Tidal-SessionId", session_id), text("title", title),
                                text("description", description), num("userId", user_id)},
                               status, 201);
}

int32_t tidal_add_tracks_to_playlist(const char* session_id, int32_t user_id, const char* etag,
                                     const char* uuid, const char* item_ids, int32_t to_index,
                                     int32_t* status) {
    if (session_id == nullptr || etag == nullptr || uuid == nullptr || item_ids == nullptr)
        return -1;
    // The item ids are set under the name "indexs", which row 39 sends as the form field
    // "itemIds". The etag must be the playlist's, as it goes out in the If-None-Match line.
    return edit(39,
                {text("X-Tidal-SessionId", session_id), text("ETag", etag), text("uuid", uuid),
                 text("indexs", item_ids), num("toIndex", to_index), num("userId", user_id)},
                status);
}

int32_t tidal_del_tracks_from_playlist(const char* session_id, const char* etag,
                                       const char* uuid, const char* indexes, int32_t* status) {
    if (session_id == nullptr || etag == nullptr || uuid == nullptr || indexes == nullptr)
        return -1;
    // The indexes form a path segment here, not a form field. They are percent-encoded, so a "/"
    // in the text cannot split the path.
    return edit(41,
                {text("X-Tidal-SessionId", session_id), text("ETag", etag), text("uuid", uuid),
                 text("indexs", indexes)},
                status);
}

int32_t tidal_del_playlist(const char* session_id, const char* etag, const char* uuid,
                           int32_t* status) {
    if (session_id == nullptr || etag == nullptr || uuid == nullptr) return -1;
    // Deleting the playlist counts as done only on 204, whereas removing tracks from it expects
    // 200.
    return edit(40, {text("X-Tidal-SessionId", session_id), text("ETag", etag), text("uuid", uuid)},
                status, 204);
}

int32_t tidal_mov_tracks_from_playlist(const char* session_id, int32_t user_id, const char* etag,
                                       const char* uuid, const char* indexes, int32_t to_index,
                                       int32_t* status) {
    if (session_id == nullptr || etag == nullptr || uuid == nullptr || indexes == nullptr)
        return -1;
    // The indexes to move go into the path and only the target position into the form body, unlike
    // adding, where both are form fields.
    return edit(46,
                {text("X-Tidal-SessionId", session_id), text("ETag", etag), text("uuid", uuid),
                 text("indexs", indexes), num("toIndex", to_index), num("userId", user_id)},
                status);
}

int32_t tidal_upt_playlist(const char* session_id, const char* etag, const char* uuid,
                           const char* title, const char* description, int32_t* status) {
    if (session_id == nullptr || etag == nullptr || uuid == nullptr || title == nullptr ||
        description == nullptr)
        return -1;
    // Row 45 always sends title and description together, so a caller changing one must pass the
    // current text of the other.
    return edit(45,
                {text("X-Tidal-SessionId", session_id), text("ETag", etag), text("uuid", uuid),
                 text("title", title), text("description", description)},
                status);
}

tidal_paged_list* tidal_get_tracks_from_playlist(const char* session_id, const char* country_code,
                                                 const char* uuid, int32_t limit, int32_t offset,
                                                 int32_t* status) {
    if (session_id == nullptr || country_code == nullptr || uuid == nullptr) return nullptr;
    // A limit of 500 becomes 100, so a caller paging through a long playlist must advance its
    // offset by what it received, not by what it asked for. The cap comes before the paging
    // helpers so that both see the same limit; 0 and negative limits pass unchanged and leave
    // paging out.
    limit = std::min(limit, 100);  // the service pages playlist items by at most 100
    // Sorted by index, ascending, so the items arrive in playlist order.
    return get<tidal_paged_list>(
        44,
        {text("X-Tidal-SessionId", session_id), text("countryCode", country_code),
         text("uuid", uuid), text("order", "INDEX"), text("orderDirection", "ASC"),
         page_limit(limit, offset), page_offset(limit, offset)},
        status);
}

tidal_playlist* tidal_get_playlist_by_uuid(const char* session_id, int32_t user_id,
                                           const char* country_code, const char* uuid,
                                           int32_t* status) {
    if (session_id == nullptr || country_code == nullptr || uuid == nullptr) return nullptr;
    // Row 42 has the result kind playlist_etag, as row 38 has for a new playlist, instead of a
    // plain object with a class.
    return get<tidal_playlist>(42,
                               {text("X-Tidal-SessionId", session_id),
                                text("countryCode", country_code), text("uuid", uuid),
                                num("userId", user_id)},
                               status);
}

obj_list* tidal_get_promotes(const char* type, const char* country_code, int32_t* status) {
    if (type == nullptr || country_code == nullptr) return nullptr;
    // The type may hold several path segments, because its template keeps "/": "x/y" with country
    // US gives "x/y?countryCode=US".
    return get<obj_list>(47,
                         {text("X-Tidal-Token", tidal_app_token()),
                          text("countryCode", country_code), text("type", type)},
                         status);
}

// Type and class are the two leading parts of the path: with code 48, "featured" and "new" give
// "featured/new/albums?countryCode=US". Either may contain "/" itself. `cls` is set under the name
// "class", which is a keyword and cannot name a C++ parameter.
tidal_paged_list* tidal_get_list_from_promote(int32_t code, const char* type, const char* cls,
                                              const char* country_code, int32_t limit,
                                              int32_t offset, int32_t* status) {
    if (type == nullptr || cls == nullptr || country_code == nullptr) return nullptr;
    return get<tidal_paged_list>(code,
                                 {text("X-Tidal-Token", tidal_app_token()),
                                  text("countryCode", country_code), text("type", type),
                                  text("class", cls), page_limit(limit, offset),
                                  page_offset(limit, offset)},
                                 status);
}
#define TIDAL_DEFINE_PROMOTE(name, code)                                                  \
    tidal_paged_list* name(const char* type, const char* cls, const char* country_code,  \
                           int32_t limit, int32_t offset, int32_t* status) {             \
        return tidal_get_list_from_promote(code, type, cls, country_code, limit, offset,  \
                                           status);                                      \
    }
// Defines the functions for codes 48 to 51. Row 52, the videos, has the same parameters and result
// kind, so the shared function can serve it when given that code.
TIDAL_PROMOTE_LISTS(TIDAL_DEFINE_PROMOTE)

tidal_paged_list* tidal_get_tracks_by_isrc(const char* country_code, const char* isrc,
                                           int32_t limit, int32_t offset, int32_t* status) {
    if (country_code == nullptr || isrc == nullptr) return nullptr;
    // An ISRC contains letters, so it is a text parameter. It can match several tracks, hence the
    // paged result.
    return get<tidal_paged_list>(55,
                                 {text("X-Tidal-Token", tidal_app_token()),
                                  text("countryCode", country_code), text("isrc", isrc),
                                  page_limit(limit, offset), page_offset(limit, offset)},
                                 status);
}

// Row 61 is a session row, so the value has to be set under X-Tidal-SessionId; under X-Tidal-Token
// the request would end with 22.
tidal_paged_list* tidal_get_videos_from_recommendations(const char* country_code, int32_t id,
                                                        int32_t limit, int32_t offset,
                                                        int32_t* status) {
    if (country_code == nullptr) return nullptr;
    // This endpoint takes the application token in its session line.
    return get<tidal_paged_list>(61,
                                 {text("X-Tidal-SessionId", tidal_app_token()),
                                  text("countryCode", country_code), num("id", id),
                                  page_limit(limit, offset), page_offset(limit, offset)},
                                 status);
}
