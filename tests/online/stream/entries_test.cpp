// Every entry function of both services against the loopback fake: the request it sends
// (method, path, query, form body, header lines) and what it answers.
#include <functional>

#include "tests/online/stream/stream_fixture.h"

namespace {

using namespace stream_test;

// Gives functions that answer an object and functions that answer a number one common result, so
// that a single loop can check them all. The half that a function does not answer holds a filler:
// null for the object, -999 for the value.
struct Outcome {
    void* object;
    int32_t value;
};
// The -999 tells the test loop that there is no number to compare.
Outcome O(void* object) { return {object, -999}; }
// The null object satisfies the loop's check for rows without a class, and is also what obj_delete
// then receives.
Outcome V(int32_t value) { return {nullptr, value}; }

using Headers = std::vector<std::pair<std::string, std::string>>;

// One row of the table: the call, the request it must produce and the answer it must give. Rows
// are filled by position, so a new member belongs at the end with a default, as `reply` has;
// anywhere else it would shift the values of the existing rows.
struct EntryCase {
    const char* entry;
    // Receives the address of the status out-parameter. The lambdas in the table capture nothing
    // and read their arguments from literals and from variables with static lifetime.
    std::function<Outcome(int32_t*)> call;
    const char* method;  // null: nothing may be sent
    // Serves twice: as the route the fake is told to answer, and as the path the recorded request
    // must have. It excludes the query.
    const char* path;
    // An empty string is a real expectation: the request must then carry no query. The prefix form
    // is for a part that cannot be written down beforehand, such as the request_sig value of
    // qobuz_get_file_url.
    const char* query;  // a trailing '*' compares a prefix
    // An empty string differs from null: it demands an empty body, as the two logout rows do.
    const char* body;   // null: not compared
    // These must be present with exactly these values; further headers in the request are not
    // reported. An empty list also skips the checks of Content-type and Expect.
    Headers headers;
    const obj_class* cls;  // the answer's class; null: no object and `value` answered
    // Ignored when `cls` is set, and also when it is -999. Most number rows expect 0, but
    // tidal_favorite_edit answers the HTTP status itself, 200, while the T_DEL functions answer 0
    // for the same kind of request.
    int32_t value;
    // For a request that was sent this equals the HTTP status of the reply, for example 201 for
    // tidal_add_playlist. The Q_UNSENT rows expect 22 without any reply.
    int32_t status;  // written to the status out-parameter
    // The HTTP status the fake answers with. Rows that set it to 201 or 204 must set `status` to
    // match.
    int reply = 200;
};

// Namespace-scope pointers can be used in the lambdas without a capture. They point into the
// strings, which must therefore stay unchanged.
const char* S = kSession.c_str();
const char* Q = kQobuzToken.c_str();
const Headers kToken = {{"X-Tidal-Token", kTidalToken}};
const Headers kSess = {{"X-Tidal-SessionId", kSession}};
// For edits of an existing playlist: the "e1" passed to the call must come back as the
// If-None-Match header beside the session.
const Headers kVersion = {{"X-Tidal-SessionId", kSession}, {"If-None-Match", "e1"}};
// Many Qobuz calls carry their page in request headers and not in the query, which is why the
// queries of the rows using this have no limit or offset.
const Headers kQPage = {{"limit", "10"}, {"offset", "0"}};
const Headers kQSess = {{"X-Qobuz-SessionId", kQobuzToken}};
const Headers kQVersion = {{"X-Qobuz-SessionId", kQobuzToken}, {"If-None-Match", "e1"}};
const std::string kApp = "app_id=" + kAppId;
// Starts with its own ampersand so that it can be appended directly to kApp or to a middle part.
const std::string kUser = "&user_auth_token=" + kQobuzToken;
// replies_for recognises these rows by the address of the class and gives them a JSON array as the
// body.
const obj_class* const kList = &obj_list_class;
const obj_class* const kPaged = &tidal_paged_list_class;
const obj_class* const kQPaged = &qobuz_paged_list_class;

// Puts the token last: q("&album_id=a1") gives app_id=..., then &album_id=a1, then
// &user_auth_token=.... The middle must be empty or begin with an ampersand, since nothing is
// inserted between the parts.
std::string q(const std::string& middle) { return kApp + middle + kUser; }

// Texts that must outlive the table.
const char* keep(const std::string& text) {
    // Holds pointers to strings, not strings, because the vector moves its elements when it grows.
    // A short std::string may store its characters inside itself, so moving it would leave the
    // pointers handed out earlier dangling. The table is built twice, so its texts are added twice
    // and stay until the program ends.
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>(text));
    return kept.back()->c_str();
}

// Catalogue lists below one item. The call passes country "US", id 5, limit 10 and offset 0, and
// these must reappear in the path and the query. With "albums/5/tracks" as `seg` the path becomes
// /tv1/albums/5/tracks; the pieces are joined as adjacent literals, so `seg` has to be a literal.
// #fn turns the function's name into the text shown when a row fails.
#define T_LIST(fn, code, seg, cls)                                                          \
    {#fn, [](int32_t* st) { return O(fn("US", 5, 10, 0, st)); }, "GET", "/tv1/" seg,        \
     "countryCode=US&limit=10&offset=0", nullptr, kToken, cls, 0, 200}
// Adding favourites posts the ids as a form field, so the comma in "1,2" is escaped: with
// "albumIds" as `key` the body is albumIds=1%2c2. The country travels in the query, not in the
// body.
#define T_ADD(fn, kind, key)                                                                \
    {#fn, [](int32_t* st) { return V(fn(S, 7, "US", "1,2", st)); }, "POST",                 \
     "/tv1/users/7/favorites/" kind, "countryCode=US", key "=1%2c2", kSess, nullptr, 0, 200}
// Deleting puts the ids in the path, where the comma stays as it is:
// /tv1/users/7/favorites/albums/1,2. The function takes no country, and the empty query demands
// that none is sent.
#define T_DEL(fn, kind)                                                                     \
    {#fn, [](int32_t* st) { return V(fn(S, 7, "1,2", st)); }, "DELETE",                     \
     "/tv1/users/7/favorites/" kind "/1,2", "", nullptr, kSess, nullptr, 0, 200}
// Lists belonging to user 7. The call gives no sort order, so order=DATE and orderDirection=DESC
// must come from the function itself; tidal_get_user_list is the row where the caller chooses
// them.
#define T_USER(fn, seg, cls)                                                                \
    {#fn, [](int32_t* st) { return O(fn(S, 7, "US", 50, 0, st)); }, "GET", "/tv1/users/7/" seg, \
     "order=DATE&orderDirection=DESC&countryCode=US&limit=50&offset=0", nullptr, kSess, cls, 0, \
     200}
// The first two arguments become path segments in front of the kind: "featured" and "new" with
// "albums" give /tv1/featured/new/albums. These rows expect the application token and no user
// session.
#define T_PROMO(fn, kind)                                                                   \
    {#fn, [](int32_t* st) { return O(fn("featured", "new", "US", 10, 0, st)); }, "GET",     \
     "/tv1/featured/new/" kind, "countryCode=US&limit=10&offset=0", nullptr, kToken, kPaged, 0, \
     200}
// Functions that must answer null and status 22 without contacting the service. The null method
// makes replies_for skip the row and makes the loop check that the number of requests did not
// grow. `call_args` comes with its own parentheses, which lets a whole argument list pass as one
// macro argument; the `st` inside it names the lambda's parameter.
#define Q_UNSENT(fn, call_args)                                                             \
    {#fn, [](int32_t* st) { return O(fn call_args); }, nullptr, "", "", nullptr, {}, nullptr, \
     -999, 22}
// Both adding and deleting go out as GET, with the ids in the query and their comma unescaped.
// `key` is written out per row because it does not follow from the kind alone: videos are added
// under videoIds and deleted under videos. The header list is empty, so no header of these
// requests is checked.
#define Q_FAV(fn, call_args, verb, key)                                                     \
    {#fn, [](int32_t* st) { return V(fn call_args); }, "GET",                               \
     "/q/api.json/0.2/favorite/" verb, keep(q("&" key "=1,2")), nullptr, {}, nullptr, 0, 200}
// All rows pass the same query object, so the expected text shows which of its fields a function
// uses. The favourites take just the page from it, while qobuz_get_albums_from_promote also sends
// type=new-releases and genre_ids=3. The object lives on the lambda's stack and is gone once the
// call returns. A header list with commas has to be wrapped in parentheses, as braces do not keep
// the preprocessor from splitting it.
#define Q_QUERY(fn, path, query, headers, cls)                                              \
    {#fn,                                                                                   \
     [](int32_t* st) {                                                                      \
         qobuz_list_query lq{"FR", "3", "new-releases", 10, 0};                             \
         return O(fn(Q, &lq, st));                                                          \
     },                                                                                     \
     "GET", "/q/api.json/0.2/" path, query, nullptr, headers, cls, 0, 200}

// Builds the whole table, Tidal first and then Qobuz. Some rows pass a limit that is too large and
// expect it cut: 500 becomes 100 for tidal_get_tracks_from_playlist, and 900 becomes 500 for
// qobuz_get_albums_from_artist and qobuz_get_search. A limit of 0 or -1 expects no paging in the
// query at all.
std::vector<EntryCase> cases(const StreamFake& fake) {
    // Static so that the captureless lambda of qobuz_get_image can read it, and so that the text
    // outlives this call.
    static std::string image_url;
    // Assigned on each call, not just initialised once. The lambda reads the string when it runs,
    // so the latest fake passed in decides where the picture is fetched.
    image_url = fake.url("/qimg/cover.jpg");
    // The login row expects the reserved characters of the password escaped in the form body:
    // ampersand, plus, equals and percent become %26, %2b, %3d and %25. Left as they are, they
    // would split or change the field.
    std::vector<EntryCase> t = {
        // Tidal
        {"tidal_login", [](int32_t* st) { return O(tidal_login("me", kPassword.c_str(), st)); },
         "POST", "/tv1/login/username", "", "username=me&password=pw%26%2b%3d%25SECRET",
         kToken, &tidal_session_class, 0, 200},
        {"tidal_logout", [](int32_t* st) { return V(tidal_logout(S, st)); }, "POST",
         "/tv1/logout", "", "", kSess, nullptr, 0, 200},
        {"tidal_get_user_subscription",
         [](int32_t* st) { return O(tidal_get_user_subscription(S, 7, st)); }, "GET",
         "/tv1/users/7/subscription", "", nullptr, kSess, &tidal_subscription_class, 0, 200},
        {"tidal_get_image",
         [](int32_t* st) {
             // The dashes of the picture id become slashes and the size becomes the file name:
             // ab12-cd-ef-0001-9f at 320 by 320 gives ab12/cd/ef/0001/9f/320x320.jpg.
             return O(tidal_get_image("ab12-cd-ef-0001-9f", 320, 320, st));
         },
         "GET", "/timg/images/ab12/cd/ef/0001/9f/320x320.jpg", "", nullptr, {},
         &tidal_image_class, 0, 200},
        {"tidal_get_playback_from_track_by_urlpostpaywall",
         [](int32_t* st) {
             // The caller chooses just the quality and the track; urlusagemode=STREAM and
             // assetpresentation=FULL are added by the function.
             return O(tidal_get_playback_from_track_by_urlpostpaywall(S, "LOSSLESS", 5, st));
         },
         "GET", "/tv1/tracks/5/urlpostpaywall",
         "audioquality=LOSSLESS&urlusagemode=STREAM&assetpresentation=FULL", nullptr, kSess,
         &tidal_playback_class, 0, 200},
        {"tidal_get_search",
         [](int32_t* st) { return O(tidal_get_search(S, "US", "ALBUMS", "a b&\xc3\xa9", 10, 0, st)); },
         "GET", "/tv1/search", "query=a+b%26%c3%a9&countryCode=US&types=ALBUMS&limit=10&offset=0",
         nullptr, kSess, &tidal_search_result_class, 0, 200},
        {"tidal_get_by_id", [](int32_t* st) { return O(tidal_get_by_id(3, "US", 5, st)); },
         "GET", "/tv1/albums/5", "countryCode=US", nullptr, kToken, &tidal_album_class, 0, 200},
        {"tidal_get_album_by_id", [](int32_t* st) { return O(tidal_get_album_by_id("US", 5, st)); },
         "GET", "/tv1/albums/5", "countryCode=US", nullptr, kToken, &tidal_album_class, 0, 200},
        {"tidal_get_artist_by_id",
         [](int32_t* st) { return O(tidal_get_artist_by_id("US", 5, st)); }, "GET",
         "/tv1/artists/5", "countryCode=US", nullptr, kToken, &tidal_artist_class, 0, 200},
        {"tidal_get_track_by_id", [](int32_t* st) { return O(tidal_get_track_by_id("US", 5, st)); },
         "GET", "/tv1/tracks/5", "countryCode=US", nullptr, kToken, &tidal_track_class, 0, 200},
        {"tidal_get_video_by_id", [](int32_t* st) { return O(tidal_get_video_by_id("US", 5, st)); },
         "GET", "/tv1/videos/5", "countryCode=US", nullptr, kToken, &tidal_video_class, 0, 200},
        {"tidal_get_list_by_id",
         [](int32_t* st) { return O(tidal_get_list_by_id(9, "US", 5, 0, 0, st)); }, "GET",
         "/tv1/albums/5/tracks", "countryCode=US", nullptr, kToken, kPaged, 0, 200},
        T_LIST(tidal_get_album_contributors_credits_from_album, 6, "albums/5/credits", kList),
        T_LIST(tidal_get_albums_similar_from_album, 8, "albums/5/similar", kPaged),
        T_LIST(tidal_get_tracks_from_album, 9, "albums/5/tracks", kPaged),
        T_LIST(tidal_get_albums_from_artist, 11, "artists/5/albums", kPaged),
        T_LIST(tidal_get_artist_relates_followers_from_artist, 13, "artists/5/followers", kPaged),
        T_LIST(tidal_get_artist_relates_influencers_from_artist, 14, "artists/5/influencers",
               kPaged),
        T_LIST(tidal_get_artist_relates_from_artist, 15, "artists/5/related", kPaged),
        T_LIST(tidal_get_artist_relates_similar_from_artist, 16, "artists/5/similar", kPaged),
        T_LIST(tidal_get_toptracks_from_artist, 17, "artists/5/toptracks", kPaged),
        T_LIST(tidal_get_videos_from_artist, 18, "artists/5/videos", kPaged),
        T_LIST(tidal_get_track_contributors, 56, "tracks/5/contributors", kPaged),
        T_LIST(tidal_get_tracks_from_radio, 57, "tracks/5/radio", kPaged),
        T_LIST(tidal_get_track_recommendations, 58, "tracks/5/recommendations", kPaged),
        {"tidal_get_albums_by_ids",
         [](int32_t* st) { return O(tidal_get_albums_by_ids("US", "1,2", st)); }, "GET",
         "/tv1/albums", "ids=1,2&countryCode=US", nullptr, kToken, kList, 0, 200},
        {"tidal_get_albums_by_upc",
         [](int32_t* st) { return O(tidal_get_albums_by_upc("US", "0042", 10, 0, st)); }, "GET",
         "/tv1/albums", "upc=0042&countryCode=US&limit=10&offset=0", nullptr, kToken, kPaged, 0,
         200},
        {"tidal_get_album_review_from_album",
         [](int32_t* st) { return O(tidal_get_album_review_from_album("US", 5, -1, st)); }, "GET",
         "/tv1/albums/5/review", "countryCode=US", nullptr, kToken, &tidal_review_class, 0, 200},
        {"tidal_get_artist_bio_from_artist",
         [](int32_t* st) { return O(tidal_get_artist_bio_from_artist("US", 5, -1, st)); }, "GET",
         "/tv1/artists/5/bio", "countryCode=US&includeImageLinks=true", nullptr, kToken,
         &tidal_artist_bio_class, 0, 200},
        {"tidal_favorite_edit",
         [](int32_t* st) { return V(tidal_favorite_edit(26, S, 7, nullptr, "u-1", st)); },
         "DELETE", "/tv1/users/7/favorites/playlists/u-1", "", nullptr, kSess, nullptr, 200, 200},
        T_ADD(tidal_add_albums_to_favorite, "albums", "albumIds"),
        T_ADD(tidal_add_artists_to_favorite, "artists", "artistIds"),
        T_ADD(tidal_add_playlists_to_favorite, "playlists", "uuids"),
        T_ADD(tidal_add_tracks_to_favorite, "tracks", "trackIds"),
        T_ADD(tidal_add_videos_to_favorite, "videos", "videoIds"),
        T_DEL(tidal_del_albums_from_favorite, "albums"),
        T_DEL(tidal_del_artists_from_favorite, "artists"),
        T_DEL(tidal_del_playlists_from_favorite, "playlists"),
        T_DEL(tidal_del_tracks_from_favorite, "tracks"),
        T_DEL(tidal_del_videos_from_favorite, "videos"),
        {"tidal_get_user_list",
         [](int32_t* st) {
             // The limit of 0 leaves both limit and offset out of the query, whereas T_USER rows
             // with 50 and 0 expect both. So an offset of 0 is sent as long as a limit is given.
             return O(tidal_get_user_list(34, S, 7, "US", "NAME", "ASC", 0, 0, st));
         },
         "GET", "/tv1/users/7/playlists", "order=NAME&orderDirection=ASC&countryCode=US",
         nullptr, kSess, kPaged, 0, 200},
        T_USER(tidal_get_albums_from_favorite, "favorites/albums", kPaged),
        T_USER(tidal_get_artists_from_favorite, "favorites/artists", kPaged),
        T_USER(tidal_get_playlists_from_favorite, "favorites/playlists", kPaged),
        T_USER(tidal_get_tracks_from_favorite, "favorites/tracks", kPaged),
        T_USER(tidal_get_videos_from_favorite, "favorites/videos", kPaged),
        T_USER(tidal_get_playlists_from_user, "playlists", kPaged),
        {"tidal_add_playlist",
         [](int32_t* st) { return O(tidal_add_playlist(S, 7, "Road & rail", "n=1", st)); },
         "POST", "/tv1/users/7/playlists", "", "title=Road+%26+rail&description=n%3d1", kSess,
         &tidal_playlist_class, 0, 201, 201},
        {"tidal_add_tracks_to_playlist",
         [](int32_t* st) { return V(tidal_add_tracks_to_playlist(S, 7, "e1", "u-1", "3,4", 0, st)); },
         "POST", "/tv1/playlists/u-1/items", "", "itemIds=3%2c4&toIndex=0", kVersion, nullptr, 0,
         200},
        {"tidal_del_tracks_from_playlist",
         [](int32_t* st) { return V(tidal_del_tracks_from_playlist(S, "e1", "u-1", "0,1", st)); },
         "DELETE", "/tv1/playlists/u-1/items/0,1", "", nullptr, kVersion, nullptr, 0, 200},
        {"tidal_del_playlist",
         [](int32_t* st) { return V(tidal_del_playlist(S, "e1", "u-1", st)); }, "DELETE",
         "/tv1/playlists/u-1", "", nullptr, kVersion, nullptr, 0, 204, 204},
        {"tidal_mov_tracks_from_playlist",
         [](int32_t* st) {
             // The position "0" goes into the path and the target 2 into the body, which is
             // expected with its leading ampersand. The 7 appears nowhere in the request.
             return V(tidal_mov_tracks_from_playlist(S, 7, "e1", "u-1", "0", 2, st));
         },
         "POST", "/tv1/playlists/u-1/items/0", "", "&toIndex=2", kVersion, nullptr, 0, 200},
        {"tidal_upt_playlist",
         [](int32_t* st) { return V(tidal_upt_playlist(S, "e1", "u-1", "A", "B", st)); }, "POST",
         "/tv1/playlists/u-1", "", "title=A&description=B", kVersion, nullptr, 0, 200},
        {"tidal_get_tracks_from_playlist",
         [](int32_t* st) { return O(tidal_get_tracks_from_playlist(S, "US", "u-1", 500, 0, st)); },
         "GET", "/tv1/playlists/u-1/items",
         "order=INDEX&orderDirection=ASC&countryCode=US&limit=100&offset=0", nullptr, kSess,
         kPaged, 0, 200},
        {"tidal_get_playlist_by_uuid",
         [](int32_t* st) { return O(tidal_get_playlist_by_uuid(S, 7, "US", "u-1", st)); }, "GET",
         "/tv1/playlists/u-1", "countryCode=US", nullptr, kSess, &tidal_playlist_class, 0, 200},
        {"tidal_get_promotes",
         [](int32_t* st) { return O(tidal_get_promotes("pages/home", "US", st)); }, "GET",
         "/tv1/pages/home", "countryCode=US", nullptr, kToken, kList, 0, 200},
        {"tidal_get_list_from_promote",
         [](int32_t* st) {
             // The general form behind a kind number: 52 must lead to the videos segment. As with
             // the user list, a limit of 0 drops the paging from the query.
             return O(tidal_get_list_from_promote(52, "featured", "new", "US", 0, 0, st));
         },
         "GET", "/tv1/featured/new/videos", "countryCode=US", nullptr, kToken, kPaged, 0, 200},
        T_PROMO(tidal_get_albums_from_promote, "albums"),
        T_PROMO(tidal_get_artists_from_promote, "artists"),
        T_PROMO(tidal_get_playlists_from_promote, "playlists"),
        T_PROMO(tidal_get_tracks_from_promote, "tracks"),
        {"tidal_get_tracks_by_isrc",
         [](int32_t* st) { return O(tidal_get_tracks_by_isrc("US", "GB-X", 10, 0, st)); }, "GET",
         "/tv1/tracks", "isrc=GB-X&countryCode=US&limit=10&offset=0", nullptr, kToken, kPaged, 0,
         200},
        {"tidal_get_videos_from_recommendations",
         [](int32_t* st) { return O(tidal_get_videos_from_recommendations("US", 5, 10, 0, st)); },
         "GET", "/tv1/videos/5/recommendations", "countryCode=US&limit=10&offset=0", nullptr,
         {{"X-Tidal-SessionId", kTidalToken}}, kPaged, 0, 200},

        // Qobuz
        {"qobuz_login", [](int32_t* st) { return O(qobuz_login("me", kPassword.c_str(), st)); },
         "GET", "/q/api.json/0.2/user/login", keep(kApp), nullptr,
         {{"username", "me"},
          {"password", kPassword},
          {"X-App-Id", kAppId},
          {"device_manufacturer_id", kSecret}},
         &qobuz_session_class, 0, 200},
        {"qobuz_logout", [](int32_t* st) { return V(qobuz_logout(Q, st)); }, "POST",
         "/q/api.json/0.2/logout", "", "", kQSess, nullptr, 0, 200},
        {"qobuz_get_album_by_id",
         [](int32_t* st) { return O(qobuz_get_album_by_id(Q, "FR", "a1", st)); }, "GET",
         "/q/api.json/0.2/album/get", keep(kApp + "&album_id=a1"), nullptr, {},
         &qobuz_album_class, 0, 200},
        {"qobuz_get_artist_by_id",
         [](int32_t* st) { return O(qobuz_get_artist_by_id(Q, "FR", "r1", st)); }, "GET",
         "/q/api.json/0.2/artist/get", keep(kApp + "&artist_id=r1"), nullptr, {},
         &qobuz_artist_class, 0, 200},
        {"qobuz_get_video_by_id",
         [](int32_t* st) { return O(qobuz_get_video_by_id(Q, "FR", "v1", st)); }, "GET",
         "/q/api.json/0.2/video/get", keep(kApp + "&video_id=v1"), nullptr, {},
         &qobuz_video_class, 0, 200},
        {"qobuz_get_track_by_id",
         [](int32_t* st) { return O(qobuz_get_track_by_id(Q, "FR", "t1", st)); }, "GET",
         "/q/api.json/0.2/track/get", keep(kApp + "&track_id=t1"), nullptr, {}, kQPaged, 0, 200},
        {"qobuz_get_tracks_from_album",
         [](int32_t* st) { return O(qobuz_get_tracks_from_album(Q, "FR", "a1", 10, 0, st)); },
         "GET", "/q/api.json/0.2/album/get", keep(q("&album_id=a1")), nullptr, kQPage, kQPaged,
         0, 200},
        {"qobuz_get_albums_from_artist",
         [](int32_t* st) { return O(qobuz_get_albums_from_artist(Q, "FR", "r1", 900, 0, st)); },
         "GET", "/q/api.json/0.2/artist/get", keep(q("&artist_id=r1&extra=albums")), nullptr,
         {{"limit", "500"}, {"offset", "0"}}, kQPaged, 0, 200},
        {"qobuz_get_toptracks_from_artist",
         [](int32_t* st) { return O(qobuz_get_toptracks_from_artist(Q, "FR", "r1", 10, 0, st)); },
         "GET", "/q/api.json/0.2/artist/get", keep(q("&artist_id=r1&extra=tracks")), nullptr,
         kQPage, kQPaged, 0, 200},
        Q_UNSENT(qobuz_get_album_contributors_credits_from_album, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_album_review_from_album, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_albums_similar_from_album, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_artist_bio_from_artist, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_artist_relates_followers_from_artist, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_artist_relates_influencers_from_artist, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_artist_relates_from_artist, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_artist_relates_similar_from_artist, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_videos_from_artist, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_track_contributors, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_tracks_from_radio, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_track_recommendations, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_videos_from_recommendations, (Q, "FR", "1", 10, 0, st)),
        Q_UNSENT(qobuz_get_albums_by_ids, (Q, "FR", "1,2", st)),
        Q_UNSENT(qobuz_get_albums_by_upc, (Q, "FR", "0042", 10, 0, st)),
        Q_UNSENT(qobuz_get_promotes, (Q, "new", "FR", st)),
        Q_UNSENT(qobuz_get_tracks_by_isrc, (Q, "FR", "GB-X", 10, 0, st)),
        Q_UNSENT(qobuz_get_user_subscription, (Q, st)),
        Q_FAV(qobuz_add_albums_to_favorite, (Q, "FR", "1,2", st), "create", "album_ids"),
        Q_FAV(qobuz_add_artists_to_favorite, (Q, "FR", "1,2", st), "create", "artist_ids"),
        Q_FAV(qobuz_add_tracks_to_favorite, (Q, "FR", "1,2", st), "create", "track_ids"),
        Q_FAV(qobuz_add_videos_to_favorite, (Q, "FR", "1,2", st), "create", "videoIds"),
        Q_FAV(qobuz_del_albums_from_favorite, (Q, "1,2", st), "delete", "album_ids"),
        Q_FAV(qobuz_del_artists_from_favorite, (Q, "1,2", st), "delete", "artist_ids"),
        Q_FAV(qobuz_del_tracks_from_favorite, (Q, "1,2", st), "delete", "track_ids"),
        Q_FAV(qobuz_del_videos_from_favorite, (Q, "1,2", st), "delete", "videos"),
        {"qobuz_add_playlists_to_favorite",
         [](int32_t* st) { return V(qobuz_add_playlists_to_favorite(Q, nullptr, "p1", st)); },
         "GET", "/q/api.json/0.2/playlist/subscribe", keep(q("&playlist_id=p1")), nullptr, {},
         nullptr, 0, 200},
        Q_QUERY(qobuz_get_albums_from_favorite, "favorite/getUserFavorites",
                keep(q("&type=albums")), kQPage, kQPaged),
        Q_QUERY(qobuz_get_artists_from_favorite, "favorite/getUserFavorites",
                keep(q("&type=artists")), kQPage, kQPaged),
        Q_QUERY(qobuz_get_playlists_from_favorite, "favorite/getUserFavorites",
                keep(q("&type=playlists")), kQPage, kQPaged),
        Q_QUERY(qobuz_get_tracks_from_favorite, "favorite/getUserFavorites",
                keep(q("&type=tracks")), kQPage, kQPaged),
        Q_QUERY(qobuz_get_videos_from_favorite, "favorite/getUserFavorites",
                keep(q("&type=videos")), kQPage, kQPaged),
        Q_QUERY(qobuz_get_playlists_from_user, "playlist/getUserPlaylists", keep(q("")), kQPage,
                kQPaged),
        Q_QUERY(qobuz_get_albums_from_promote, "album/getFeatured",
                keep(kApp + "&type=new-releases&genre_ids=3"), kQPage, kQPaged),
        Q_QUERY(qobuz_get_artists_from_promote, "catalog/getFeatured",
                keep(kApp + "&type=new-releases&genre_ids=3"), kQPage, kQPaged),
        Q_QUERY(qobuz_get_tracks_from_promote, "catalog/getFeatured",
                keep(kApp + "&type=new-releases&genre_ids=3"), kQPage, kQPaged),
        Q_QUERY(qobuz_get_playlists_from_promote, "playlist/getFeatured",
                keep(kApp + "&type=last-created&offset=0&limit=10"),
                (Headers{{"X-User-Auth-Token", kQobuzToken}, {"cache-control", "no-cache"}}),
                kQPaged),
        Q_QUERY(qobuz_get_playlists_from_all_user, "playlist/getFeatured",
                keep(kApp + "&type=editor-picks&offset=0&limit=10"),
                (Headers{{"X-User-Auth-Token", kQobuzToken}}), kQPaged),
        {"qobuz_get_file_url",
         [](int32_t* st) { return O(qobuz_get_file_url(Q, "27", "t1", st)); }, "GET",
         "/q/api.json/0.2/track/getFileUrl", keep(kApp + kUser + "&request_sig=*"), nullptr, {},
         &qobuz_file_url_class, 0, 200},
        {"qobuz_add_playlist",
         [](int32_t* st) { return V(qobuz_add_playlist(Q, "Mix", "Evening", st)); }, "GET",
         "/q/api.json/0.2/playlist/create", keep(q("")), nullptr,
         {{"name", "Mix"}, {"description", "Evening"}, {"is_public", "0"},
          {"is_collaborative", "0"}},
         nullptr, 0, 200},
        {"qobuz_add_tracks_to_playlist",
         [](int32_t* st) { return V(qobuz_add_tracks_to_playlist(Q, "p1", "1,2", st)); }, "GET",
         "/q/api.json/0.2/playlist/addTracks", keep(q("&playlist_id=p1&track_ids=1,2")), nullptr,
         {}, nullptr, 0, 200},
        {"qobuz_del_playlist", [](int32_t* st) { return V(qobuz_del_playlist(Q, "p1", st)); },
         "GET", "/q/api.json/0.2/playlist/delete", keep(q("&playlist_id=p1")), nullptr, {},
         nullptr, 0, 200},
        {"qobuz_del_tracks_from_playlist",
         [](int32_t* st) { return V(qobuz_del_tracks_from_playlist(Q, "p1", "9", st)); }, "GET",
         "/q/api.json/0.2/playlist/deleteTracks", keep(q("&playlist_id=p1&playlist_track_ids=9")),
         nullptr, {}, nullptr, 0, 200},
        {"qobuz_subscribe_playlist_by_uuid",
         [](int32_t* st) { return V(qobuz_subscribe_playlist_by_uuid(Q, "p1", st)); }, "GET",
         "/q/api.json/0.2/playlist/subscribe", keep(q("&playlist_id=p1")), nullptr, {}, nullptr,
         0, 200},
        {"qobuz_unsubscribe_playlist_by_uuid",
         [](int32_t* st) { return V(qobuz_unsubscribe_playlist_by_uuid(Q, "p1", st)); }, "GET",
         "/q/api.json/0.2/playlist/unsubscribe", keep(q("&playlist_id=p1")), nullptr, {},
         nullptr, 0, 200},
        {"qobuz_get_playlist_by_uuid",
         [](int32_t* st) { return O(qobuz_get_playlist_by_uuid(Q, "FR", "p1", st)); }, "GET",
         "/q/api.json/0.2/playlists/p1", "countryCode=FR", nullptr, kQSess,
         &qobuz_playlist_class, 0, 200},
        {"qobuz_get_tracks_from_playlist",
         [](int32_t* st) { return O(qobuz_get_tracks_from_playlist(Q, "FR", "p1", 10, 0, st)); },
         "GET", "/q/api.json/0.2/playlist/get", keep(q("&playlist_id=p1&extra=tracks")), nullptr,
         kQPage, kQPaged, 0, 200},
        {"qobuz_upt_playlist",
         [](int32_t* st) { return V(qobuz_upt_playlist(Q, "e1", "p1", "A b", "C", st)); }, "POST",
         "/q/api.json/0.2/playlists/p1", "", "title=A+b&description=C", kQVersion, nullptr, 0,
         200},
        {"qobuz_mov_tracks_from_playlist",
         [](int32_t* st) { return V(qobuz_mov_tracks_from_playlist(Q, "e1", "p1", "0", 2, st)); },
         "POST", "/q/api.json/0.2/playlists/p1/items/0", "", "&toIndex=2", kQVersion, nullptr, 0,
         200},
        {"qobuz_get_search",
         [](int32_t* st) { return O(qobuz_get_search(Q, "track", "a b_c/d", 900, 0, st)); },
         "GET", "/q/api.json/0.2/track/search",
         keep(kApp + "&query=a+b_c%2fd&limit=500&offset=0"), nullptr,
         {{"X-User-Auth-Token", kQobuzToken}}, &qobuz_search_result_class, 0, 200},
        {"qobuz_get_image",
         [](int32_t* st) { return O(qobuz_get_image(image_url.c_str(), 600, 600, st)); }, "GET",
         "/qimg/cover.jpg", "", nullptr, {}, &qobuz_image_class, 0, 200},
    };
    // The rows keep no reference to `fake`, so the table remains usable after the server it was
    // built from is gone.
    return t;
}

// Derives the fake's replies from the same table that holds the expectations, so a new row needs
// no separate route. Rows sharing a method and path add a reply apiece: GET /tv1/albums gets one
// with an array for the ids row and one with the default body for the upc row.
std::vector<Reply> replies_for(const std::vector<EntryCase>& table) {
    std::vector<Reply> replies;
    for (const EntryCase& c : table) {
        // Nothing may be sent for this row, so there is no path to answer.
        if (c.method == nullptr) continue;
        Reply r;
        r.path = c.path;
        r.method = c.method;
        r.status = c.reply;
        // A plain list is read from a JSON array; the other rows keep the body that Reply starts
        // with, unless one of the next conditions changes it.
        if (c.cls == &obj_list_class) r.body = "[]";
        // HTTP allows no content in a 204 response.
        if (c.reply == 204) r.body = "";
        // The picture functions expect image data, so these replies are marked as JPEG and typed
        // to match instead of carrying JSON.
        if (c.cls == &tidal_image_class || c.cls == &qobuz_image_class) {
            r.jpeg = true;
            r.type = "image/jpeg";
        }
        replies.push_back(r);
    }
    return replies;
}

// Runs the rows one after another against a single fake. The replies must be known before the fake
// starts, yet one row needs the address of a running fake, so the table is built twice: first to
// derive the replies, then with the final address.
TEST(StreamEntries, EveryEntrySendsItsRequestAndAnswersItsResult) {
    // The table needs the fake's address only for the Qobuz picture; its paths are fixed.
    std::vector<EntryCase> table;
    {
        std::vector<Reply> none;
        // Needs no replies, since no entry is called while it runs; it just supplies an address.
        // The enclosing block ends it before the real fake starts.
        StreamFake probe(none);
        table = cases(probe);
    }
    StreamFake fake(replies_for(table));
    // Without this second build the picture row would still ask the probe, which no longer exists.
    table = cases(fake);
    ASSERT_TRUE(fake.ok());
    // Drops what was logged so far, so that the checks at the end see just the lines written
    // during the calls below.
    log_lines().clear();

    for (const EntryCase& c : table) {
        SCOPED_TRACE(c.entry);
        // The fake's record grows over the whole run, so each row is judged by the difference from
        // this count.
        size_t before = fake.requests().size();
        // A value that no row expects, so a function that leaves the status unwritten fails the
        // comparison below.
        int32_t status = -12345;
        Outcome out = c.call(&status);
        // A copy taken right after the call; the reference `r` further down points into it and is
        // valid until the end of this pass.
        std::vector<Request> sent = fake.requests();
        EXPECT_EQ(status, c.status);
        if (c.cls != nullptr) {
            EXPECT_TRUE(obj_is_a(out.object, c.cls));
        } else {
            // For rows built with V this holds by construction. It matters for the Q_UNSENT rows,
            // whose functions answer an object pointer that has to be null.
            EXPECT_EQ(out.object, nullptr);
            if (c.value != -999) {
                EXPECT_EQ(out.value, c.value);
            }
        }
        // The test owns the answered object. Deleting it here, ahead of the ASSERT lines, means
        // that a failure which leaves the test early does not leak it.
        obj_delete(out.object);
        if (c.method == nullptr) {
            EXPECT_EQ(sent.size(), before);
            continue;
        }
        // Exactly one request per call, so a repeated or additional request fails too. It has to
        // be an ASSERT because back() on an empty vector is undefined; a failure here ends the
        // test, and the remaining rows are not run.
        ASSERT_EQ(sent.size(), before + 1);
        const Request& r = sent.back();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        std::string query = c.query;
        // The test for empty comes first because back() on an empty string is undefined, and many
        // rows expect an empty query.
        if (!query.empty() && query.back() == '*') {
            // Drops the star and compares that many characters: an expected "ab*" is compared as
            // "ab" with the first two characters sent. If the query sent is shorter, substr
            // returns what there is, and the comparison fails without an exception.
            EXPECT_EQ(r.query.substr(0, query.size() - 1), query.substr(0, query.size() - 1));
        } else {
            EXPECT_EQ(r.query, query);
        }
        if (c.body != nullptr) {
            EXPECT_EQ(r.body, c.body);
        }
        for (const auto& [name, value] : c.headers) {
            auto found = r.headers.find(name);
            // ASSERT and not EXPECT, because the next line reads through the iterator, which must
            // not be the end of the map.
            ASSERT_NE(found, r.headers.end()) << name;
            EXPECT_EQ(found->second, value) << name;
        }
        // Rows that list headers must also show the form content type, GET requests included, and
        // must not send an Expect header, with which an HTTP client asks for permission before
        // sending its body.
        if (!c.headers.empty()) {
            // at() throws if the header is missing, which stops the test at this row.
            EXPECT_EQ(r.headers.at("Content-type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(r.headers.count("Expect"), 0u);
        }
    }

    // The log of the whole run names the requests but none of the secrets they carried.
    std::string log;
    // Joined without separators into one text, so a single search covers the whole run, including
    // a secret spread over two neighbouring lines.
    for (const std::string& line : log_lines()) log += line;
    // This and the next check show that the log was really captured and that the password field
    // was logged in masked form. Without them the searches for secrets would also succeed on an
    // empty log.
    EXPECT_NE(log.find("REQ_GET_SEARCH ..."), std::string::npos);
    EXPECT_NE(log.find("password=******"), std::string::npos);
    // For the Tidal token just the first 40 characters are searched, so a log line that cuts the
    // token off somewhere after them is still caught. The other values are searched whole.
    for (const std::string& secret : {kTidalToken.substr(0, 40), kSession, kQobuzToken,
                                      kPassword, kSecret})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
