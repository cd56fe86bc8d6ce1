// A fake catalogue of both streaming services for the list tests, served by the loopback fake
// of tests/online/stream: logins, promotions, favourites, playlists, album and artist lists,
// searches and playback answers. Replies are made from counts, so a test states a list's size
// and reads back what was stored.
#pragma once

#include <string>
#include <vector>

#include "tests/online/stream/stream_fixture.h"

namespace catalogue {

using stream_test::Reply;

// The parameters after `body` run in the order status, query, method, so a POST route has to spell
// out 200 and a query before it can name its method. Fields not set here keep the defaults of
// `Reply`; `tidal_playlist_reply` fills in the ETag afterwards.
inline Reply route(const std::string& path, const std::string& body, int status = 200,
                   const std::string& query = "", const std::string& method = "GET") {
    Reply r;
    r.path = path;
    r.method = method;
    r.status = status;
    r.body = body;
    r.query = query;
    return r;
}

// The comma goes in front of a part once `out` holds text, so {"a","b"} gives "a,b" and an empty
// vector gives an empty string, which keeps "[]" valid JSON in the page builders. Parts must not
// be empty: a leading empty one would get no comma after it.
inline std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
}

// ---- Tidal ------------------------------------------------------------------------------------
inline std::string tidal_track(int id, int allow = 1, const char* quality = "LOSSLESS") {
    return "{\"id\":" + std::to_string(id) + ",\"title\":\"Track " + std::to_string(id) +
           "\",\"duration\":200,\"replayGain\":-6.5,\"peak\":0.9,\"allowStreaming\":" +
           std::to_string(allow) + ",\"streamReady\":1,\"audioQuality\":\"" + quality +
           "\",\"artists\":[{\"id\":1,\"name\":\"Ann\"},{\"id\":2,\"name\":\"Bo\"}],"
           "\"album\":{\"id\":31,\"title\":\"Album 31\",\"cover\":\"cover-31\"}}";
}
// Title and cover both derive from the id: 31 gives "Album 31" and "cover-31", the same values a
// track carries in its album object. The two must change together.
inline std::string tidal_album(int id) {
    return "{\"id\":" + std::to_string(id) + ",\"title\":\"Album " + std::to_string(id) +
           "\",\"cover\":\"cover-" + std::to_string(id) + "\",\"artists\":[{\"id\":1,\"name\":\"Ann\"}]}";
}
inline std::string tidal_artist(int id) {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"Artist " + std::to_string(id) +
           "\",\"picture\":\"pic-" + std::to_string(id) + "\"}";
}
// A playlist is identified by a text uuid, not a number, and its image name is built from that
// uuid. The favourites route passes creator 99 and type EDITORIAL to get a playlist unlike the
// default USER ones.
inline std::string tidal_playlist(const std::string& uuid, int creator = 0,
                                  const std::string& type = "USER",
                                  const std::string& title = "Playlist 1") {
    return "{\"uuid\":\"" + uuid + "\",\"title\":\"" + title + "\",\"type\":\"" + type +
           "\",\"creator\":{\"id\":" + std::to_string(creator) + ",\"name\":\"Cy\"},"
           "\"image\":\"img-" + uuid + "\"}";
}
// A negative `total` means "as many as are sent": three items give totalNumberOfItems 3. A value
// of zero or more is written as it stands, so a reply can claim a longer list than it holds. Limit
// and offset are constants and do not follow the request.
inline std::string tidal_page(const std::vector<std::string>& items, int total = -1) {
    return "{\"limit\":999,\"offset\":0,\"totalNumberOfItems\":" +
           std::to_string(total < 0 ? int(items.size()) : total) + ",\"items\":[" + join(items) +
           "]}";
}
// Calls `make` with `first`, `first` + 1 and so on, `n` times: many(4, tidal_album, 31) makes
// albums 31 to 34. Zero or a negative `n` gives an empty vector. `make` must be callable with one
// int.
template <typename Make>
std::vector<std::string> many(int n, Make make, int first = 1) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(make(first + i));
    return out;
}

// ---- Qobuz ------------------------------------------------------------------------------------
inline std::string qobuz_track(int id) {
    return "{\"id\":" + std::to_string(id) + ",\"title\":\"Track " + std::to_string(id) +
           "\",\"duration\":180,\"maximum_sampling_rate\":96.0,\"maximum_bit_depth\":24,"
           "\"performer\":{\"id\":5,\"name\":\"Dee\"},\"performers\":\"Dee, MainArtist\","
           "\"album\":{\"id\":\"alb7\",\"title\":\"Album 7\",\"description\":\"About\","
           "\"released_at\":1500000000,\"image\":{\"small\":\"s.jpg\",\"large\":\"l.jpg\"}}}";
}
// Unlike the other Qobuz items, an album has a text id: 3 becomes "alb3". The number goes into the
// title and the small image name too, which keeps the rows distinguishable.
inline std::string qobuz_album(int n) {
    return "{\"id\":\"alb" + std::to_string(n) + "\",\"title\":\"Album " + std::to_string(n) +
           "\",\"artist\":{\"id\":5,\"name\":\"Dee\"},\"image\":{\"small\":\"s" +
           std::to_string(n) + ".jpg\"}}";
}
inline std::string qobuz_artist(int id) {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"Artist " + std::to_string(id) +
           "\",\"image\":{\"small\":\"a.jpg\"}}";
}
// The owner's id 3 and name "qlogin" repeat the user of the login reply in `base_routes`, so these
// playlists belong to the logged-in user. Change both places together.
inline std::string qobuz_playlist(int id) {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"Playlist " + std::to_string(id) +
           "\",\"owner\":{\"id\":3,\"name\":\"qlogin\"},\"image_rectangle\":[\"r.jpg\"]}";
}
// Follows the rule of `tidal_page` for a negative `total`, but under Qobuz's member name "total"
// and with a limit of 500.
inline std::string qobuz_section(const std::vector<std::string>& items, int total = -1) {
    return "{\"limit\":500,\"offset\":0,\"total\":" +
           std::to_string(total < 0 ? int(items.size()) : total) + ",\"items\":[" + join(items) +
           "]}";
}
// One reply holding all four sections: a paged list picks the member of its item kind.
inline std::string qobuz_all(int n, int total = -1, int first = 1) {
    return "{\"tracks\":" + qobuz_section(many(n, qobuz_track, first), total) +
           ",\"albums\":" + qobuz_section(many(n, qobuz_album, first), total) +
           ",\"artists\":" + qobuz_section(many(n, qobuz_artist, first), total) +
           ",\"playlists\":" + qobuz_section(many(n, qobuz_playlist, first), total) + "}";
}

// Both prefixes end in a slash, so the paths appended to them must start without one.
inline const std::string kTidal = "/tv1/";
inline const std::string kQobuz = "/q/api.json/0.2/";

// Logins of both services and the lists every test may open.
inline std::vector<Reply> base_routes() {
    // The login's userId 7 reappears in each "users/7/" path here and in `edit_routes`; another id
    // in the login reply would send the client to paths that have no route. The two
    // playlist/getFeatured routes differ by offset, so a client paging by 100 gets items 1 to 100
    // and then 101 to 137.
    std::vector<Reply> r = {
        route(kTidal + "login/username",
              "{\"userId\":7,\"sessionId\":\"SESSION-7f3a91\",\"countryCode\":\"US\"}", 200, "",
              "POST"),
        route(kTidal + "users/7/subscription", "{\"highestSoundQuality\":\"HI_RES\"}"),
        route(kTidal + "logout", "{}", 200, "", "POST"),
        route(kQobuz + "user/login",
              "{\"user_auth_token\":\"QTOKEN-91b2c7\",\"user\":{\"id\":3,\"login\":\"qlogin\","
              "\"credential\":{\"parameters\":{\"lossy_streaming\":1,\"lossless_streaming\":1}}}}"),
        route(kQobuz + "logout", "{}", 200, "", "POST"),
        // Tidal: promotions, favourites, own playlists, album and artist lists, a search.
        route(kTidal + "featured/new/tracks",
              tidal_page({tidal_track(1), tidal_track(2, 0), tidal_track(3, 1, "HI_RES")})),
        route(kTidal + "featured/new/albums", tidal_page(many(4, tidal_album, 31))),
        route(kTidal + "featured/new/playlists",
              tidal_page({tidal_playlist("5a6b-7c8d-9e0f-1a2b", 0, "EDITORIAL")})),
        route(kTidal + "users/7/favorites/tracks", tidal_page(many(3, [](int i) {
                  // A lambda is needed because `many` calls its maker with one argument, and the
                  // default arguments of `tidal_track` are lost once the function is passed as a
                  // value. The album and artist makers take a single int and can be passed by
                  // name.
                  return tidal_track(i);
              }))),
        route(kTidal + "users/7/favorites/albums", tidal_page(many(2, tidal_album, 31))),
        route(kTidal + "users/7/favorites/artists", tidal_page(many(2, tidal_artist, 41))),
        route(kTidal + "users/7/favorites/playlists",
              tidal_page({tidal_playlist("99aa", 99, "EDITORIAL", "Playlist 99")})),
        route(kTidal + "users/7/playlists",
              tidal_page({tidal_playlist("1234abcd-5678-90ef"), tidal_playlist("ab1c2"),
                          tidal_playlist("abc-def")})),
        route(kTidal + "albums/31/tracks", tidal_page(many(5, [](int i) {
                  // Tracks 1 to 5 share their ids with the favourites and promotions, so a request
                  // for tracks/1 means the same track whichever list it was reached from.
                  return tidal_track(i);
              }))),
        route(kTidal + "artists/41/albums", tidal_page(many(3, tidal_album, 31))),
        route(kTidal + "artists/41/toptracks", tidal_page(many(2, [](int i) {
                  return tidal_track(i);
              }))),
        route(kTidal + "playlists/1234abcd-5678-90ef/items",
              tidal_page(many(2, [](int i) { return "{\"item\":" + tidal_track(i) + "}"; }))),
        route(kTidal + "search",
              "{\"albums\":" + tidal_page(many(3, tidal_album, 31)) +
                  ",\"artists\":" + tidal_page(many(2, tidal_artist, 41)) +
                  ",\"playlists\":" + tidal_page({tidal_playlist("1234abcd-5678-90ef")}) +
                  ",\"tracks\":" + tidal_page(many(2, [](int i) { return tidal_track(i); })) +
                  ",\"videos\":" + tidal_page({}) + "}"),
        route(kTidal + "tracks/1/urlpostpaywall",
              "{\"urls\":[\"http://127.0.0.1:9/t1.flac\"],\"codec\":\"flac\"}"),
        // Qobuz: every list path answers all four kinds.
        route(kQobuz + "favorite/getUserFavorites", qobuz_all(3)),
        route(kQobuz + "playlist/getUserPlaylists", qobuz_all(2)),
        route(kQobuz + "album/getFeatured", qobuz_all(4)),
        route(kQobuz + "catalog/getFeatured", qobuz_all(2)),
        route(kQobuz + "playlist/getFeatured", qobuz_all(100), 200, "offset=0&"),
        route(kQobuz + "playlist/getFeatured", qobuz_all(37, -1, 101), 200, "offset=100&"),
        route(kQobuz + "album/get", qobuz_all(6)),
        route(kQobuz + "artist/get", qobuz_all(3)),
        route(kQobuz + "playlist/get", qobuz_all(4)),
        route(kQobuz + "album/search", qobuz_all(3)),
        route(kQobuz + "track/search", "{}", 500),
    };
    return r;
}

// Search and track-information answers a test puts before base_routes (the first fitting route
// answers): Qobuz finds two tracks for "abc", Tidal finds nothing for "zzz", and Tidal track 1
// has two composers and a producer.
inline std::vector<Reply> search_routes() {
    // Both search paths also stand in `base_routes`, where Qobuz's track search fails with 500 and
    // Tidal's search finds items, hence the need to come first. "Nothing found" is a normal 200
    // reply: tidal_page({}) writes a total of 0 and an empty items array for each section.
    return {
        route(kQobuz + "track/search", qobuz_all(2), 200, "query=abc"),
        route(kTidal + "search",
              "{\"albums\":" + tidal_page({}) + ",\"artists\":" + tidal_page({}) +
                  ",\"playlists\":" + tidal_page({}) + ",\"tracks\":" + tidal_page({}) +
                  ",\"videos\":" + tidal_page({}) + "}",
              200, "query=zzz"),
        route(kTidal + "tracks/1/contributors",
              tidal_page({"{\"role\":\"Composer\",\"name\":\"Ann\"}",
                          "{\"role\":\"Composer\",\"name\":\"Bo\"}",
                          "{\"role\":\"Producer\",\"name\":\"Cy\"}"})),
    };
}

// ---- Favourite and playlist edits --------------------------------------------------------------
// A Tidal playlist as its own request answers it: public or the user's private one, with its
// track count and the ETag the additions and removals must send back.
inline Reply tidal_playlist_reply(const std::string& uuid, bool is_public, int tracks = 3,
                                  const std::string& etag = "\"etag-7\"") {
    Reply r = route(kTidal + "playlists/" + uuid,
                    "{\"uuid\":\"" + uuid + "\",\"title\":\"List\",\"type\":\"USER\","
                    "\"publicPlaylist\":" + (is_public ? "true" : "false") +
                    ",\"numberOfTracks\":" + std::to_string(tracks) + "}");
    // The double quotes are part of the default value, as HTTP writes an entity tag, so a client
    // has to send them back with the text.
    r.etag = etag;
    return r;
}

// Every favourite edit of both services for the item `id` (Tidal playlists: `uuid`), and the
// playlist edits of the Tidal playlist `uuid`, all answered with `status` (Tidal's deletion of a
// playlist with 204 when `status` is 200).
inline std::vector<Reply> edit_routes(const std::string& id, const std::string& uuid,
                                      int status = 200) {
    std::vector<Reply> r;
    // Each kind gets a pair: a POST to the collection adds, and a DELETE on the collection path
    // plus the item's id removes. With the two playlist routes and the seven Qobuz ones below,
    // that makes 17 routes.
    for (const char* kind : {"tracks", "albums", "artists", "playlists"}) {
        r.push_back(route(kTidal + "users/7/favorites/" + kind, "{}", status, "", "POST"));
        // Wrapping `kind` in a string compares the text rather than the pointers. With id "1" the
        // tracks deletion ends in "tracks/1", while the playlists one ends in the uuid. Both
        // choices are parameters, so the reference stays valid through the loop body.
        const std::string& which = std::string(kind) == "playlists" ? uuid : id;
        r.push_back(route(kTidal + "users/7/favorites/" + kind + "/" + which, "{}", status, "",
                          "DELETE"));
    }
    r.push_back(route(kTidal + "playlists/" + uuid + "/items", "{}", status, "", "POST"));
    // 204 means success without content, which is why the body is empty. A failure status such as
    // 500 passes through unchanged, so one argument makes all the edits fail.
    r.push_back(route(kTidal + "playlists/" + uuid, "", status == 200 ? 204 : status, "", "DELETE"));
    // These keep the default method GET: adding and removing differ by path, and neither `id` nor
    // `uuid` is part of it. A test that cares which item was edited has to look at the recorded
    // request.
    for (const char* path : {"favorite/create", "favorite/delete", "playlist/subscribe",
                             "playlist/unsubscribe", "playlist/delete", "playlist/addTracks",
                             "playlist/deleteTracks"})
        r.push_back(route(kQobuz + path, "{}", status));
    return r;
}

}  // namespace catalogue
