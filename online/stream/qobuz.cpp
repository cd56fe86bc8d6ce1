// The Qobuz endpoints as rows and the entry functions over them.
#include <algorithm>
#include <cstdlib>

#include "online/stream/stream_private.h"

namespace {

using R = stream_result;
constexpr stream_base API = stream_base::api;

// The names with a dollar sign are not among the arguments that the entry functions below pass;
// those functions supply the plain names.
#define APP "app_id={$app_id}"
// Starts with an ampersand, so it has to follow a first query item, which APP provides in the rows
// that use it.
#define USER "&user_auth_token={sessionId}"
// Paging as header lines: the rows using this put it in the headers column, not in the address.
// Each line has its own brackets, and the entry functions pass null texts for limit and offset
// when the page is unusable. The # mark goes with arguments passed through num().
#define PAGE_LINES "[limit:{limit#}]\n[offset:{offset#}]"
// The placeholder has the header's own name, so functions over these rows must pass the token as
// "X-Qobuz-SessionId" and not as "sessionId".
#define SESSION "X-Qobuz-SessionId:{X-Qobuz-SessionId}"
#define CATALOG "X-Qobuz-Token:{X-Qobuz-Token}"
// Opens the query with a question mark, so it stands directly after the path, and PAGE, which
// starts with an ampersand, may follow it.
#define CC "?countryCode={countryCode}"
// Paging inside the address, with limit and offset in one pair of brackets, since one without the
// other makes no page.
#define PAGE "[&limit={limit#}&offset={offset#}]"
// Two header lines joined by a newline. The playlist edits in rows 47 and 48 use it to send the
// caller's ETag along with the session.
#define VERSION SESSION "\nIf-None-Match:{ETag}"

// The common row: a GET without a body and with the last field false. Rows needing another method,
// a body or a different last field are written out in braces. The pieces are joined as adjacent
// string literals, so a macro argument that goes into an address must be a literal, not a
// variable.
#define ROW(code, name, url, headers, params, result, cls) \
    {code, name, "GET", API, url, nullptr, headers, params, result, cls, false}
// One address serves several kinds of answer, told apart by the extra item. Row 7 passes
// "&extra=review", which lands between the album id and the user token; row 9 passes an empty
// literal and sends no extra item at all.
#define ALBUM_GET(code, name, extra, result, cls) \
    ROW(code, name, "album/get?" APP "&album_id={id}" extra USER, PAGE_LINES, "sessionId", result, cls)
// Unlike ALBUM_GET, the macro writes "&extra=" itself, so a row gives the bare word, such as
// "albums" for row 11.
#define ARTIST_GET(code, name, extra, result, cls)                                             \
    ROW(code, name, "artist/get?" APP "&artist_id={id}&extra=" extra USER, PAGE_LINES, "sessionId", \
        result, cls)
// The verb becomes part of the path and the key names the query item, while the argument is called
// ids in each of these rows. That lets favorite() serve them all. The key is not uniform: videos
// are added under "videoIds" and deleted under "videos".
#define FAVORITE(code, name, verb, key) \
    ROW(code, name, "favorite/" verb "?" APP "&" key "={ids}" USER, nullptr, "sessionId", R::none, nullptr)
// The type is fixed by the row and the class must suit it, as the list elements are built from the
// class and not from the type text.
#define USER_LIST(code, name, type, cls)                                                      \
    ROW(code, name, "favorite/getUserFavorites?" APP "&type=" type USER, PAGE_LINES,          \
        "sessionId", R::paged, cls)
// Here the type comes from the caller. Rows 51, 54 and 55 share the path "catalog" and differ in
// the class their elements are read as, so the caller's type has to fit the row. The genre item is
// bracketed because a query may carry no genres.
#define FEATURED(code, name, path, cls)                                                       \
    ROW(code, name, path "/getFeatured?" APP "&type={type}[&genre_ids={genre_ids}]", PAGE_LINES, \
        "sessionId", R::paged, cls)
// The type is fixed by the row, so a type in the caller's query does not reach the address. Limit
// and offset stand outside brackets, unlike in PAGE, so a caller should give a usable page. The
// token travels in a header instead of the address.
#define PICKS(code, name, type)                                                               \
    ROW(code, name, "playlist/getFeatured?" APP "&type=" type "&offset={offset#}&limit={limit#}", \
        "X-User-Auth-Token:{sessionId}\ncache-control: no-cache", "sessionId", R::paged,        \
        &qobuz_playlist_class)
// Row 60 expands to "tracks/{id}/radio?countryCode={countryCode}" followed by the optional page.
#define TRACKS_OF(code, name, kind, cls)                                                      \
    ROW(code, name, "tracks/{id}/" kind CC PAGE, CATALOG, "X-Qobuz-Token", R::paged, cls)
// The two rows that set the last field to true. Their address holds request_sig and request_ts,
// which qobuz_get_file_url does not pass. The parameter column also lists urlusagemode and
// assetpresentation, which no placeholder uses but the caller still supplies.
#define FILE_URL(code, name, result, cls)                                                      \
    {code, name, "GET", API,                                                                   \
     "track/getFileUrl?" APP "&user_auth_token={sessionId}&request_sig={request_sig}"          \
     "&track_id={id}&format_id={soundQuality}&request_ts={request_ts}",                        \
     nullptr, nullptr, "sessionId,soundQuality,urlusagemode,assetpresentation,id", result, cls, \
     true}

// The columns are code, name, method, base, address, body, headers, parameters, result kind,
// element class and a flag. Codes run from 1 to 65 without gaps, in table order, and the functions
// below refer to rows by these numbers, so renumbering a row means changing its callers. Names do
// not identify a row: 42 and 43 carry the same one. The placeholders must match the argument names
// in the entry functions letter for letter.
const stream_endpoint rows[] = {
    ROW(1, "REQ_LOGIN", "user/login?" APP,
        "username:{username}\npassword:{password}\ndevice_manufacturer_id:{$secret}\n"
        "X-App-Id:{$app_id}",
        "username,password", R::object, &qobuz_session_class),
    {2, "REQ_LOGOUT", "POST", API, "logout", "", SESSION, "X-Qobuz-SessionId", R::none, nullptr,
     false},
    ROW(3, "REQ_GET_ALBUM_BY_ID", "album/get?" APP "&album_id={id}", nullptr, "id", R::object,
        &qobuz_album_class),
    ROW(4, "REQ_GET_ALBUMS_BY_IDS", "albums?ids={ids}&countryCode={countryCode}", CATALOG,
        "X-Qobuz-Token", R::list, &qobuz_album_class),
    ROW(5, "REQ_GET_ALBUMS_BY_UPC", "albums?upc={upc}&countryCode={countryCode}" PAGE, CATALOG,
        "X-Qobuz-Token", R::paged, &qobuz_album_class),
    ALBUM_GET(6, "REQ_GET_ALBUM_CONTRIBUTORS_CREDITS_FROM_ALBUM", "&extra=credits", R::list,
              &qobuz_credits_class),
    ALBUM_GET(7, "REQ_GET_ALBUM_REVIEW_FROM_ALBUM", "&extra=review", R::object,
              &qobuz_review_class),
    ALBUM_GET(8, "REQ_GET_ALBUMS_SIMILAR_FROM_ALBUM", "&extra=similar", R::paged,
              &qobuz_album_class),
    ALBUM_GET(9, "REQ_GET_TRACKS_FROM_ALBUM", "", R::paged, &qobuz_track_class),
    ROW(10, "REQ_GET_ARTIST_BY_ID", "artist/get?" APP "&artist_id={id}", nullptr, "id", R::object,
        &qobuz_artist_class),
    ARTIST_GET(11, "REQ_GET_ALBUMS_FROM_ARTIST", "albums", R::paged, &qobuz_album_class),
    ARTIST_GET(12, "REQ_GET_ARTIST_BIO_FROM_ARTIST", "bio", R::object, &qobuz_artist_bio_class),
    ARTIST_GET(13, "REQ_GET_ARTIST_RELATES_FOLLOWERS_FROM_ARTIST", "followers", R::paged,
               &qobuz_related_artist_class),
    ARTIST_GET(14, "REQ_GET_ARTIST_RELATES_INFLUENCERS_FROM_ARTIST", "influencers", R::paged,
               &qobuz_related_artist_class),
    ARTIST_GET(15, "REQ_GET_ARTIST_RELATES_FROM_ARTIST", "related", R::paged,
               &qobuz_related_artist_class),
    ARTIST_GET(16, "REQ_GET_ARTIST_RELATES_SIMILAR_FROM_ARTIST", "similar", R::paged,
               &qobuz_related_artist_class),
    ARTIST_GET(17, "REQ_GET_TOPTRACKS_FROM_ARTIST", "tracks", R::paged, &qobuz_track_class),
    ARTIST_GET(18, "REQ_GET_VIDEOS_FROM_ARTIST", "videos", R::paged, &qobuz_video_class),
    FAVORITE(19, "REQ_ADD_ALBUMS_TO_FAVORITE", "create", "album_ids"),
    FAVORITE(20, "REQ_ADD_ARTISTS_TO_FAVORITE", "create", "artist_ids"),
    ROW(21, "REQ_ADD_PLAYLISTS_TO_FAVORITE", "playlist/subscribe?" APP "&playlist_id={ids}" USER,
        nullptr, "sessionId", R::none, nullptr),
    FAVORITE(22, "REQ_ADD_TRACKS_TO_FAVORITE", "create", "track_ids"),
    FAVORITE(23, "REQ_ADD_VIDEOS_TO_FAVORITE", "create", "videoIds"),
    FAVORITE(24, "REQ_DEL_ALBUMS_FROM_FAVORITE", "delete", "album_ids"),
    FAVORITE(25, "REQ_DEL_ARTISTS_FROM_FAVORITE", "delete", "artist_ids"),
    {26, "REQ_DEL_PLAYLISTS_FROM_FAVORITE", "DELETE", API,
     "users/{userId#}/favorites/playlists/{uuids}", nullptr, SESSION, "X-Qobuz-SessionId",
     R::none, nullptr, false},
    FAVORITE(27, "REQ_DEL_TRACKS_FROM_FAVORITE", "delete", "track_ids"),
    FAVORITE(28, "REQ_DEL_VIDEOS_FROM_FAVORITE", "delete", "videos"),
    USER_LIST(29, "REQ_GET_ALBUMS_FROM_FAVORITE", "albums", &qobuz_album_class),
    USER_LIST(30, "REQ_GET_ARTISTS_FROM_FAVORITE", "artists", &qobuz_artist_class),
    USER_LIST(31, "REQ_GET_PLAYLISTS_FROM_FAVORITE", "playlists", &qobuz_playlist_class),
    USER_LIST(32, "REQ_GET_TRACKS_FROM_FAVORITE", "tracks", &qobuz_track_class),
    USER_LIST(33, "REQ_GET_VIDEOS_FROM_FAVORITE", "videos", &qobuz_video_class),
    ROW(34, "REQ_GET_PLAYLISTS_FROM_USER", "playlist/getUserPlaylists?" APP USER, PAGE_LINES,
        "sessionId", R::paged, &qobuz_playlist_class),
    ROW(35, "REQ_GET_FAVORITE_IDS", "users/{userId#}/favorites/ids", SESSION, "X-Qobuz-SessionId",
        R::none, nullptr),
    FILE_URL(36, "REQ_GET_PLAYBACK_FROM_TRACK", R::object, &qobuz_file_url_class),
    FILE_URL(37, "REQ_GET_PLAYBACK_FROM_VIDEO", R::none, nullptr),
    ROW(38, "REQ_ADD_PLAYLIST", "playlist/create?" APP USER,
        "is_collaborative:0\nis_public:0\nname:{title}\ndescription:{description}",
        "sessionId,title,description", R::object, &qobuz_playlist_class),
    ROW(39, "REQ_ADD_TRACKS_TO_PLAYLIST",
        "playlist/addTracks?" APP "&playlist_id={playlist_id}&track_ids={track_id}" USER, nullptr,
        "sessionId", R::none, nullptr),
    ROW(40, "REQ_DEL_PLAYLIST", "playlist/delete?" APP "&playlist_id={uuid}" USER, nullptr,
        "sessionId", R::none, nullptr),
    ROW(41, "REQ_DEL_TRACKS_FROM_PLAYLIST",
        "playlist/deleteTracks?" APP "&playlist_id={playlist_id}&playlist_track_ids={track_id}" USER,
        nullptr, "sessionId", R::none, nullptr),
    ROW(42, "QOBUZ_REQ_SUBSCRIBE_PLAYLIST_BY_UUID",
        "playlist/subscribe?" APP "&playlist_id={uuid}" USER, nullptr, "sessionId", R::none,
        nullptr),
    ROW(43, "QOBUZ_REQ_SUBSCRIBE_PLAYLIST_BY_UUID",
        "playlist/unsubscribe?" APP "&playlist_id={uuid}" USER, nullptr, "sessionId", R::none,
        nullptr),
    ROW(44, "REQ_GET_PLAYLIST_BY_UUID", "playlists/{uuid}" CC, SESSION, "X-Qobuz-SessionId",
        R::object, &qobuz_playlist_class),
    ROW(45, "REQ_GET_PLAYLISTS_BY_USERID",
        "users/{userId#}/playlists?order={order}&orderDirection={orderDirection}"
        "&countryCode={countryCode}&limit={limit#}&offset={offset#}",
        SESSION, "X-Qobuz-SessionId", R::paged, &qobuz_playlist_class),
    ROW(46, "REQ_GET_TRACKS_FROM_PLAYLIST",
        "playlist/get?" APP "&playlist_id={uuid}&extra=tracks" USER, PAGE_LINES, "sessionId",
        R::paged, &qobuz_track_class),
    {47, "REQ_UPT_PLAYLIST", "POST", API, "playlists/{uuid}",
     "title={+title}&description={+description}", VERSION, "X-Qobuz-SessionId", R::none, nullptr,
     false},
    {48, "REQ_MOV_TRACKS_FROM_PLAYLIST", "POST", API, "playlists/{uuid}/items/{indexs}",
     "&toIndex={toIndex#}", VERSION, "X-Qobuz-SessionId", R::none, nullptr, false},
    ROW(49, "REQ_GET_PROMOTES", "{*type}" CC, CATALOG, "X-Qobuz-Token", R::list,
        &qobuz_promote_class),
    FEATURED(50, "REQ_GET_ALBUMS_FROM_PROMOTE", "album", &qobuz_album_class),
    FEATURED(51, "REQ_GET_ARTISTS_FROM_PROMOTE", "catalog", &qobuz_artist_class),
    PICKS(52, "REQ_GET_PLAYLISTS_FROM_PROMOTE", "last-created"),
    PICKS(53, "QOBUZ_REQ_GET_PLAYLISTS_FROM_ALL_USER", "editor-picks"),
    FEATURED(54, "REQ_GET_TRACKS_FROM_PROMOTE", "catalog", &qobuz_track_class),
    FEATURED(55, "REQ_GET_VIDEOS_FROM_PROMOTE", "catalog", &qobuz_video_class),
    ROW(56, "REQ_GET_SEARCH",
        "{types}/search?" APP "&query={+query}&limit={limit#}&offset={offset#}",
        "X-User-Auth-Token:{sessionId}", "sessionId", R::object, &qobuz_search_result_class),
    ROW(57, "REQ_GET_TRACK_BY_ID", "track/get?" APP "&track_id={id}", nullptr, "id", R::paged,
        &qobuz_track_class),
    ROW(58, "REQ_GET_TRACKS_BY_ISRC", "tracks?isrc={isrc}&countryCode={countryCode}" PAGE,
        CATALOG, "X-Qobuz-Token", R::paged, &qobuz_track_class),
    TRACKS_OF(59, "REQ_GET_TRACK_CONTRIBUTORS", "contributors", &qobuz_contributor_class),
    TRACKS_OF(60, "REQ_GET_TRACKS_FROM_RADIO", "radio", &qobuz_track_class),
    TRACKS_OF(61, "REQ_GET_TRACK_RECOMMENDATIONS", "recommendations",
              &qobuz_track_sources_class),
    ROW(62, "REQ_GET_USER_SUBSCRIPTION", "users/{userId#}/subscription", SESSION,
        "X-Qobuz-SessionId", R::object, &qobuz_subscription_class),
    ROW(63, "REQ_GET_VIDEO_BY_ID", "video/get?" APP "&video_id={id}", nullptr, "id", R::object,
        &qobuz_video_class),
    ROW(64, "REQ_GET_VIDEOS_FROM_RECOMMENDATIONS:", "videos/{id}/recommendations" CC PAGE, SESSION,
        "X-Qobuz-SessionId", R::paged, &qobuz_video_class),
    {65, "REQ_GET_IMAGE", "GET", stream_base::whole, "{=uuid}", nullptr, nullptr,
     "uuid,width#,height#", R::image, nullptr, false},
};

// Handed to stream_call with each request and compared with its answer in edit().
constexpr int32_t kOk = 200;

stream_arg text(const char* name, const char* value) { return stream_text(name, value); }
stream_arg num(const char* name, int32_t value) { return stream_int(name, value); }
// A null text under the argument's name. A null pointer given to text() produces the same
// argument, which is why optional fields of a query can be passed on unchecked.
stream_arg none(const char* name) { return stream_text(name, nullptr); }
// Limit and offset are used together or not at all: 50 and 0 make a page, while 0 and 0 or 50 and
// -1 make none, and the callers then send both as null texts.
bool paged(int32_t limit, int32_t offset) { return limit > 0 && offset >= 0; }

// The answer of stream_call is dropped, so a caller learns of a failure from the null pointer and
// from status. The cast is unchecked: T must be the type that the row's result kind and class
// produce, for example qobuz_paged_list for a paged row.
template <typename T>
T* get(int32_t code, std::initializer_list<stream_arg> args, int32_t* status) {
    void* object = nullptr;
    stream_call(qobuz_service, code, args, kOk, &object, status);
    return static_cast<T*>(object);
}

// For requests whose outcome is all that matters. The answer is folded into three values: -1 stays
// -1, 200 becomes 0 and anything else, such as 401, becomes 1. No object is asked for, even where
// the row declares one.
int32_t edit(int32_t code, std::initializer_list<stream_arg> args, int32_t* status) {
    int32_t result = stream_call(qobuz_service, code, args, kOk, nullptr, status);
    if (result == -1) return -1;
    return result == kOk ? 0 : 1;
}

}  // namespace

// The row count is computed from the array, so a new row is included without a second edit. The
// fields are positional and must keep the order of stream_service.
const stream_service qobuz_service = {
    "QOBUZ_HTTP",       rows,
    static_cast<int32_t>(sizeof(rows) / sizeof(rows[0])),
    false,              &qobuz_error_class,
    &qobuz_paged_list_class, &qobuz_image_class,
};

// Empty texts pass the check; null ones return before any request. As in the other functions here,
// such an early return leaves *status untouched, so a caller that reads it should set it
// beforehand.
qobuz_session* qobuz_login(const char* user, const char* password, int32_t* status) {
    if (user == nullptr || password == nullptr) return nullptr;
    return get<qobuz_session>(1, {text("username", user), text("password", password)}, status);
}

int32_t qobuz_logout(const char* token, int32_t* status) {
    if (token == nullptr) return -1;
    // Unlike edit(), any answer but -1 counts as success, so a token the service refuses still
    // reports 0.
    int32_t result =
        stream_call(qobuz_service, 2, {text("X-Qobuz-SessionId", token)}, kOk, nullptr, status);
    return result == -1 ? -1 : 0;
}

// Shared by the rows that fetch one item by id. Their addresses use only the id and the
// application's own values; token and country are nevertheless required and passed along. The
// untyped result is cast by each wrapper, whose type has to match the row's class.
static void* by_id(int32_t code, const char* token, const char* country, const char* id,
                   int32_t* status) {
    if (token == nullptr || country == nullptr || id == nullptr) return nullptr;
    return get<void>(code,
                     {text("sessionId", token), text("countryCode", country), text("id", id)},
                     status);
}
qobuz_album* qobuz_get_album_by_id(const char* token, const char* country, const char* id,
                                   int32_t* status) {
    return static_cast<qobuz_album*>(by_id(3, token, country, id, status));
}
qobuz_artist* qobuz_get_artist_by_id(const char* token, const char* country, const char* id,
                                     int32_t* status) {
    return static_cast<qobuz_artist*>(by_id(10, token, country, id, status));
}
qobuz_video* qobuz_get_video_by_id(const char* token, const char* country, const char* id,
                                   int32_t* status) {
    return static_cast<qobuz_video*>(by_id(63, token, country, id, status));
}
// Row 57 is declared as paged, so even a single track arrives as a list and not as a bare track
// object.
qobuz_paged_list* qobuz_get_track_by_id(const char* token, const char* country,
                                        const char* track_id, int32_t* status) {
    return static_cast<qobuz_paged_list*>(by_id(57, token, country, track_id, status));
}

// The catalogue lists by id. The album tracks, artist albums and top tracks send the id as
// text; the other kinds set it as a number, which their requests do not take, so they answer 22
// without a transfer.
static void* list_by_id(int32_t code, const char* token, const char* country, const char* id,
                        int32_t limit, int32_t offset, int32_t* status) {
    if (token == nullptr || country == nullptr || id == nullptr) return nullptr;
    const bool text_id = code == 9 || code == 11 || code == 17;
    // Only an upper bound: 1000 becomes 500, while 0 or a negative limit stays as it is and
    // paged() then drops the page. The album tracks of code 9 pass their limit on unchanged.
    if (code == 11 || code == 17) limit = std::min(limit, 500);
    return get<void>(code,
                     {text("sessionId", token), text("countryCode", country),
                      text_id ? text("id", id) : num("id", std::atoi(id)),
                      paged(limit, offset) ? num("limit", limit) : none("limit"),
                      paged(limit, offset) ? num("offset", offset) : none("offset")},
                     status);
}
// Defines one public function per pair of name and code. They all return an untyped pointer, so
// the caller casts to what the row with that code yields.
#define QOBUZ_DEFINE_LIST_BY_ID(name, code)                                            \
    void* name(const char* token, const char* country, const char* id, int32_t limit,  \
               int32_t offset, int32_t* status) {                                      \
        return list_by_id(code, token, country, id, limit, offset, status);            \
    }
// The list of names and codes is kept in one macro; applying the definition macro to it writes out
// the functions, and a new entry needs a matching row in the table.
QOBUZ_LIST_BY_ID(QOBUZ_DEFINE_LIST_BY_ID)

static int32_t favorite(int32_t code, const char* token, const char* ids, int32_t* status) {
    // A missing token or id list answers 1, the same value as a refusal by the service, and not
    // the -1 that the playlist edits use. Callers cannot tell the two cases apart from the result
    // alone.
    if (token == nullptr || ids == nullptr) return 1;
    return edit(code, {text("ids", ids), text("sessionId", token)}, status);
}
// The country is checked but not sent. The check comes first, so a null country gives -1 even when
// the ids are null too, while null ids with a country give 1.
#define QOBUZ_DEFINE_ADD(name, code)                                                       \
    int32_t name(const char* token, const char* country, const char* ids, int32_t* status) { \
        if (country == nullptr) return -1;                                                 \
        return favorite(code, token, ids, status);                                         \
    }
// Takes no country, so within this function -1 can come only from stream_call.
#define QOBUZ_DEFINE_DEL(name, code)                                    \
    int32_t name(const char* token, const char* ids, int32_t* status) { \
        return favorite(code, token, ids, status);                      \
    }
// Codes 21 and 26, the playlist rows, are absent from this group; adding playlists goes through
// the subscribe request below.
QOBUZ_DEFINE_ADD(qobuz_add_albums_to_favorite, 19)
QOBUZ_DEFINE_ADD(qobuz_add_artists_to_favorite, 20)
QOBUZ_DEFINE_ADD(qobuz_add_tracks_to_favorite, 22)
QOBUZ_DEFINE_ADD(qobuz_add_videos_to_favorite, 23)
QOBUZ_DEFINE_DEL(qobuz_del_albums_from_favorite, 24)
QOBUZ_DEFINE_DEL(qobuz_del_artists_from_favorite, 25)
QOBUZ_DEFINE_DEL(qobuz_del_tracks_from_favorite, 27)
QOBUZ_DEFINE_DEL(qobuz_del_videos_from_favorite, 28)

int32_t qobuz_add_playlists_to_favorite(const char* token, const char*, const char* playlist_id,
                                        int32_t* status) {
    // Uses row 42 instead of row 21; both send the id as playlist_id to the same path. The country
    // is ignored and may be null, and a null token or id gives -1 here, not the 1 of the other
    // favourites.
    return qobuz_subscribe_playlist_by_uuid(token, playlist_id, status);
}

// One argument set serves all the query lists, whether or not a row has a place for each item.
// Country, genres and type may be null, which equals none() for that name. The limit is not capped
// here, unlike in list_by_id.
static qobuz_paged_list* query_list(int32_t code, const char* token, const qobuz_list_query* q,
                                    int32_t* status) {
    if (token == nullptr || q == nullptr) return nullptr;
    int32_t limit = q->limit;
    return get<qobuz_paged_list>(
        code,
        {text("sessionId", token), text("countryCode", q->countryCode),
         text("genre_ids", q->genre_ids), text("type", q->type),
         paged(limit, q->offset) ? num("limit", limit) : none("limit"),
         paged(limit, q->offset) ? num("offset", q->offset) : none("offset")},
        status);
}
#define QOBUZ_DEFINE_QUERY_LIST(name, code)                                                  \
    qobuz_paged_list* name(const char* token, const qobuz_list_query* query, int32_t* status) { \
        return query_list(code, token, query, status);                                       \
    }
// As with the lists by id, the names and codes come from one macro, and each code must belong to a
// paged row because query_list casts to qobuz_paged_list.
QOBUZ_QUERY_LISTS(QOBUZ_DEFINE_QUERY_LIST)

qobuz_file_url* qobuz_get_file_url(const char* token, const char* format_id, const char* track_id,
                                   int32_t* status) {
    // The format goes in under the name soundQuality, which the row sends as format_id. The usage
    // mode and presentation are fixed texts that the row's parameter column lists, so leaving them
    // out would leave listed parameters unset.
    if (token == nullptr || format_id == nullptr || track_id == nullptr) return nullptr;
    return get<qobuz_file_url>(36,
                               {text("sessionId", token), text("soundQuality", format_id),
                                text("urlusagemode", "STREAM"), text("assetpresentation", "FULL"),
                                text("id", track_id)},
                               status);
}

int32_t qobuz_add_playlist(const char* token, const char* title, const char* description,
                           int32_t* status) {
    // All three texts are required, though the description may be empty. Title and description
    // travel as header lines of row 38, next to the fixed lines that make the playlist neither
    // public nor collaborative. The row declares a playlist object, but edit() does not ask for
    // it, so the new playlist's id has to be found by another request.
    if (token == nullptr || title == nullptr || description == nullptr) return -1;
    return edit(38, {text("sessionId", token), text("title", title),
                     text("description", description)},
                status);
}

int32_t qobuz_add_tracks_to_playlist(const char* token, const char* playlist_id,
                                     const char* track_ids, int32_t* status) {
    if (token == nullptr || playlist_id == nullptr || track_ids == nullptr) return -1;
    // The whole list of ids goes in as the single argument track_id, which row 39 sends as
    // track_ids.
    return edit(39, {text("sessionId", token), text("playlist_id", playlist_id),
                     text("track_id", track_ids)},
                status);
}

int32_t qobuz_del_playlist(const char* token, const char* playlist_id, int32_t* status) {
    if (token == nullptr || playlist_id == nullptr) return -1;
    // Row 40 names its placeholder uuid although the query item is playlist_id, so the argument
    // must be passed as "uuid".
    return edit(40, {text("sessionId", token), text("uuid", playlist_id)}, status);
}

int32_t qobuz_del_tracks_from_playlist(const char* token, const char* playlist_id,
                                       const char* playlist_track_ids, int32_t* status) {
    if (token == nullptr || playlist_id == nullptr || playlist_track_ids == nullptr) return -1;
    // The argument is again called track_id, but row 41 sends it as playlist_track_ids. The values
    // are the ids of the entries within the playlist, not the track ids given to
    // qobuz_add_tracks_to_playlist.
    return edit(41, {text("sessionId", token), text("playlist_id", playlist_id),
                     text("track_id", playlist_track_ids)},
                status);
}

int32_t qobuz_subscribe_playlist_by_uuid(const char* token, const char* playlist_id,
                                         int32_t* status) {
    // Also the way in for qobuz_add_playlists_to_favorite, so a change to these answers changes
    // that function too.
    if (token == nullptr || playlist_id == nullptr) return -1;
    return edit(42, {text("uuid", playlist_id), text("sessionId", token)}, status);
}

int32_t qobuz_unsubscribe_playlist_by_uuid(const char* token, const char* playlist_id,
                                           int32_t* status) {
    if (token == nullptr || playlist_id == nullptr) return -1;
    // Takes the same arguments as subscribing; the code alone selects the opposite request.
    return edit(43, {text("uuid", playlist_id), text("sessionId", token)}, status);
}

qobuz_playlist* qobuz_get_playlist_by_uuid(const char* token, const char* country,
                                           const char* uuid, int32_t* status) {
    if (token == nullptr || country == nullptr || uuid == nullptr) return nullptr;
    // Row 44 carries the token in the session header, so it is passed under the header's name; an
    // argument called sessionId would match nothing in this row.
    return get<qobuz_playlist>(44,
                               {text("X-Qobuz-SessionId", token), text("countryCode", country),
                                text("uuid", uuid)},
                               status);
}

qobuz_paged_list* qobuz_get_tracks_from_playlist(const char* token, const char* country,
                                                 const char* playlist_id, int32_t limit,
                                                 int32_t offset, int32_t* status) {
    // The country must be present but is not passed on, as row 46 has no place for it.
    if (token == nullptr || country == nullptr || playlist_id == nullptr) return nullptr;
    return get<qobuz_paged_list>(46,
                                 {text("sessionId", token), text("uuid", playlist_id),
                                  paged(limit, offset) ? num("limit", limit) : none("limit"),
                                  paged(limit, offset) ? num("offset", offset) : none("offset")},
                                 status);
}

int32_t qobuz_upt_playlist(const char* token, const char* etag, const char* uuid,
                           const char* title, const char* description, int32_t* status) {
    // Title and description are both required because the body of row 47 holds both; to change
    // one, the caller passes the current text of the other.
    if (token == nullptr || etag == nullptr || uuid == nullptr || title == nullptr ||
        description == nullptr)
        return -1;
    // The ETag goes out in the If-None-Match line, so the caller needs the one from an earlier
    // reading of the playlist.
    return edit(47,
                {text("X-Qobuz-SessionId", token), text("ETag", etag), text("uuid", uuid),
                 text("title", title), text("description", description)},
                status);
}

int32_t qobuz_mov_tracks_from_playlist(const char* token, const char* etag, const char* uuid,
                                       const char* indexes, int32_t to_index, int32_t* status) {
    if (token == nullptr || etag == nullptr || uuid == nullptr || indexes == nullptr) return -1;
    // The name "indexs" is spelled as in the address of row 48; changing it on one side alone
    // would break the match. The positions to move go into the path, the target goes into the body
    // as a number, and neither is checked for range here.
    return edit(48,
                {text("X-Qobuz-SessionId", token), text("ETag", etag), text("uuid", uuid),
                 text("indexs", indexes), num("toIndex", to_index)},
                status);
}

qobuz_search_result* qobuz_get_search(const char* token, const char* type, const char* query,
                                      int32_t limit, int32_t offset, int32_t* status) {
    if (token == nullptr || type == nullptr || query == nullptr) return nullptr;
    // Row 56 has limit and offset outside brackets, so both are sent as numbers without the
    // paged() test, and a limit of 0 or below goes out unchanged. The type becomes the first part
    // of the path: "album" gives "album/search".
    return get<qobuz_search_result>(56,
                                    {text("sessionId", token), text("query", query),
                                     text("types", type), num("limit", std::min(limit, 500)),
                                     num("offset", offset)},
                                    status);
}

qobuz_image* qobuz_get_image(const char* address, int32_t width, int32_t height,
                             int32_t* status) {
    if (address == nullptr) return nullptr;
    // Row 65 uses the base "whole" and an address made of this one argument, so the caller passes
    // a complete address and not an id. No token is involved. Width and height are listed as
    // parameters of the row but do not appear in its address.
    return get<qobuz_image>(65,
                            {text("uuid", address), num("width", width), num("height", height)},
                            status);
}

obj_list* qobuz_get_albums_by_ids(const char* token, const char* country, const char* ids,
                                  int32_t* status) {
    if (token == nullptr || country == nullptr || ids == nullptr) return nullptr;
    // Row 4 is a plain list and not a paged one, hence obj_list as the type.
    return get<obj_list>(4,
                         {text("sessionId", token), text("countryCode", country),
                          text("ids", ids)},
                         status);
}

qobuz_paged_list* qobuz_get_albums_by_upc(const char* token, const char* country,
                                          const char* upc, int32_t limit, int32_t offset,
                                          int32_t* status) {
    if (token == nullptr || country == nullptr || upc == nullptr) return nullptr;
    // The page is optional, and an unusable limit or offset drops both items. Row 5 is paged, so
    // the cast is to the paged list.
    return get<qobuz_paged_list>(5,
                                 {text("sessionId", token), text("countryCode", country),
                                  text("upc", upc),
                                  paged(limit, offset) ? num("limit", limit) : none("limit"),
                                  paged(limit, offset) ? num("offset", offset) : none("offset")},
                                 status);
}

obj_list* qobuz_get_promotes(const char* token, const char* type, const char* country,
                             int32_t* status) {
    if (token == nullptr || type == nullptr || country == nullptr) return nullptr;
    return get<obj_list>(49,
                         {text("sessionId", token), text("type", type),
                          text("countryCode", country)},
                         status);
}

qobuz_paged_list* qobuz_get_tracks_by_isrc(const char* token, const char* country,
                                           const char* isrc, int32_t limit, int32_t offset,
                                           int32_t* status) {
    if (token == nullptr || country == nullptr || isrc == nullptr) return nullptr;
    return get<qobuz_paged_list>(58,
                                 {text("sessionId", token), text("countryCode", country),
                                  text("isrc", isrc),
                                  paged(limit, offset) ? num("limit", limit) : none("limit"),
                                  paged(limit, offset) ? num("offset", offset) : none("offset")},
                                 status);
}

qobuz_subscription* qobuz_get_user_subscription(const char* token, int32_t* status) {
    if (token == nullptr) return nullptr;
    // Row 62 uses the session header, so the token goes in under that header's name.
    return get<qobuz_subscription>(62, {text("X-Qobuz-SessionId", token)}, status);
}
