// The Tidal list fetch: the init function of the Tidal item list. A list already stored as a
// list table is shown without asking the service; otherwise the streaming key chooses the
// request, the reply is stored into the key's list table and the list view learns its size.
// Session ids and user ids pass through here but never reach a log line.
#include <cstring>
#include <string_view>

#include "musicdb/music_db_read.h"
#include "online/model/model.h"
#include "online/msg/msg.h"
#include "online/stream/stream.h"
#include "lists/listview/listview.h"
#include "lists/listview/loaders.h"
#include "lists/listview/registry.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_list_instance";
constexpr const char* kCountry = "US";
constexpr int32_t kFirstLimit = 999;
constexpr int32_t kShortLimit = 300;
constexpr int32_t kPlaylistPage = 100;
// The session hook is handed the buffer without its size, so an installed hook has to keep the id
// and its end within these bytes.
constexpr int32_t kSessionBytes = 128;

// The default client: the streaming requests themselves.
tidal_paged_list* real_promoted(int32_t what, const char* type, const char* cls,
                                const char* country, int32_t limit, int32_t offset,
                                int32_t* status) {
    // The index is the caller's `what`: 0 tracks, 1 albums, 2 playlists. One array can hold them
    // because the calls share a signature.
    static constexpr decltype(&tidal_get_tracks_from_promote) kCalls[] = {
        tidal_get_tracks_from_promote, tidal_get_albums_from_promote,
        tidal_get_playlists_from_promote};
    // An index outside the table gives no list and leaves the status alone, which the fetch later
    // reports as -3 and not as an empty list.
    if (what < 0 || what >= int32_t(std::size(kCalls))) return nullptr;
    return kCalls[what](type, cls, country, limit, offset, status);
}

tidal_paged_list* real_user_list(int32_t what, const char* session_id, int32_t user_id,
                                 const char* country, int32_t limit, int32_t offset,
                                 int32_t* status) {
    // The order is a contract with the callers' numbers: 0 tracks, 1 albums, 2 artists, 3
    // favourite playlists, 4 the user's own playlists. fetch_collect_playlists asks for 3 and 4 by
    // number, so a new call belongs at the end.
    static constexpr decltype(&tidal_get_tracks_from_favorite) kCalls[] = {
        tidal_get_tracks_from_favorite, tidal_get_albums_from_favorite,
        tidal_get_artists_from_favorite, tidal_get_playlists_from_favorite,
        tidal_get_playlists_from_user};
    if (what < 0 || what >= int32_t(std::size(kCalls))) return nullptr;
    return kCalls[what](session_id, user_id, country, limit, offset, status);
}

// With no session hook, the user lists, searches and playlist tracks return null before any
// request is made; with no item_list_load, store() counts nothing as stored and takes its failure
// path.
const qn_tidal_list_client kDefaultClient = {
    .promoted = real_promoted,
    .user_list = real_user_list,
    .album_tracks = tidal_get_tracks_from_album,
    .artist_albums = tidal_get_albums_from_artist,
    .artist_top_tracks = tidal_get_toptracks_from_artist,
    .playlist_tracks = tidal_get_tracks_from_playlist,
    .search = tidal_get_search,
    .session = nullptr,         // the account screens install the logged-in session
    .item_list_load = nullptr,  // the streaming lists install the store
    .drop_list_tables = qn_tidal_drop_list_tables,
    .release = obj_delete,
};

// Held by value: installing a client copies its pointers, so the caller's struct need not outlive
// the call.
qn_tidal_list_client g_client = kDefaultClient;

// Lists and search results are given back through the client, so that a replaced client frees what
// it made itself. Null is accepted, which lets callers release without checking.
void release(void* object) {
    if (object && g_client.release) g_client.release(object);
}

// Counts the items this reply carries, which can be fewer than totalNumberOfItems, the total that
// decides about asking again.
int32_t item_count(const tidal_paged_list* list) {
    return list && list->items ? int32_t(list->items->count) : 0;
}

int32_t capped(int32_t total) { return total < QN_TIDAL_FETCH_MAX ? total : QN_TIDAL_FETCH_MAX; }

// An empty reply counts as no list, with the status -5.
tidal_paged_list* not_empty(tidal_paged_list* list, int32_t* status) {
    // A null list passes through with its status untouched, so qn_tidal_list_fetch can tell an
    // empty reply (-5) from a request that gave nothing (-3). The empty list is released here, and
    // the caller must not use it again.
    if (list && item_count(list) == 0) {
        release(list);
        *status = -5;
        return nullptr;
    }
    return list;
}

struct session_ids {
    char id[kSessionBytes] = {};
    int32_t user = 0;
    bool present = false;
};

// Only a return of exactly 1 from the hook counts as logged in; without a hook the ids stay zeroed
// and `present` stays false.
session_ids current_session() {
    session_ids s;
    if (g_client.session) s.present = g_client.session(s.id, &s.user) == 1;
    return s;
}

// Asks with the first limit; a reply whose total is at least `again_at` is asked for again whole
// (up to our bound).
template <typename Ask>
tidal_paged_list* fetch_whole(Ask ask, int32_t first_limit, int32_t again_at, int32_t* status) {
    // With a first limit of 999 and again_at 1000, a total of 999 is kept as it came, while a
    // total of 1500 is asked for again with 1500 or QN_TIDAL_FETCH_MAX, whichever is smaller. The
    // second reply replaces the first, so if it fails the result is null.
    tidal_paged_list* list = ask(first_limit, status);
    if (list && list->totalNumberOfItems >= again_at) {
        const int32_t limit = capped(list->totalNumberOfItems);
        release(list);
        list = ask(limit, status);
    }
    return list;
}

// A list of an album or artist by id: asked with `first_limit`, again whole when larger.
tidal_paged_list* fetch_by_id(tidal_paged_list* (*call)(const char*, int32_t, int32_t, int32_t,
                                                        int32_t*),
                              int32_t id, int32_t first_limit, int32_t* status) {
    // Passing first_limit + 1 as the threshold means a total equal to the limit is not asked for
    // twice: for 300, a total of 300 is kept and 301 is fetched again.
    if (!call) return nullptr;
    auto ask = [call, id](int32_t limit, int32_t* st) { return call(kCountry, id, limit, 0, st); };
    return not_empty(fetch_whole(ask, first_limit, first_limit + 1, status), status);
}

bool contains(std::u16string_view key, std::u16string_view part) {
    return key.find(part) != std::u16string_view::npos;
}

bool starts(std::u16string_view key, std::u16string_view part) {
    return key.substr(0, part.size()) == part;
}

int32_t backslashes(std::u16string_view key) {
    int32_t n = 0;
    for (char16_t c : key) n += c == u'\\' ? 1 : 0;
    return n;
}

// `key` is a view of the zero-terminated array in qn_tidal_list_fetch, so it is valid only during
// that call. Its data() is handed on as a C string, which works because the view starts at the
// array's start and ends at its terminator; a shortened view would not do.
struct fetch_args {
    qn_list_thread* thread;
    qn_listblock_req* request;
    std::u16string_view key;
    int32_t param;
    char path[QN_LIST_PATH_SIZE];
};

struct search_type {
    const char16_t* prefix;
    const char* type;
};
// No prefix here begins another, so at most one entry fits a key and the order does not matter.
constexpr search_type kSearchTypes[] = {
    {u"tidal_search_tracks", "TRACKS"},
    {u"tidal_search_albums", "ALBUMS"},
    {u"tidal_search_artists", "ARTISTS"},
    {u"tidal_search_playlist", "PLAYLISTS"},
};

tidal_paged_list* take_section(tidal_search_result* result, const char* type) {
    if (!result) return nullptr;
    // A type that is none of the first three falls to the playlists, so a new search type needs
    // its own branch here as well as its row in kSearchTypes.
    tidal_paged_list** section = std::strcmp(type, "TRACKS") == 0    ? &result->tracks
                                 : std::strcmp(type, "ALBUMS") == 0  ? &result->albums
                                 : std::strcmp(type, "ARTISTS") == 0 ? &result->artists
                                                                     : &result->playlists;
    tidal_paged_list* list = *section;
    *section = nullptr;  // the section now belongs to the caller
    return list;
}

// A search with one backslash: the matching section of the result.
tidal_paged_list* fetch_search(const fetch_args& a, int32_t* status) {
    const search_type* kind = nullptr;
    for (const search_type& s : kSearchTypes)
        if (starts(a.key, s.prefix)) kind = &s;
    // The query is what follows the backslash: "tidal_search_albums\blue" asks for ALBUMS with
    // "blue".
    const size_t slash = a.key.find(u'\\');
    if (!kind || slash == std::u16string_view::npos) return nullptr;
    char16_t query16[QN_LIST_KEY_CHARS] = {};
    // Copying one character less than the zeroed array holds keeps the terminator the conversion
    // needs.
    a.key.substr(slash + 1).copy(query16, QN_LIST_KEY_CHARS - 1);
    char query[QN_LIST_PATH_SIZE] = {};
    qn_utf16_to_utf8(query16, query, sizeof query);
    tidal_search_result* result = qn_tidal_fetch_search(kind->type, query, status);
    tidal_paged_list* list = take_section(result, kind->type);
    // The section has to be taken out before this release, as it must outlive the result it came
    // in. A failed search has a null result, which both calls accept.
    release(result);
    // Set before not_empty may release the list. It is the number of items received, at most what
    // one request brings, because a search is not asked for again when its total is larger.
    a.request->total = item_count(list);
    return not_empty(list, status);
}

// A search key with two or more backslashes: an item of a search result opened.
tidal_paged_list* fetch_search_item(fetch_args& a, int32_t* status) {
    // The id in `param` serves albums and artists, the text in `path` playlists. A track search
    // has nothing to open, so its key ends in null.
    if (starts(a.key, u"tidal_search_albums")) return qn_tidal_fetch_album_tracks(a.param, status);
    if (starts(a.key, u"tidal_search_artists"))
        return qn_tidal_fetch_artist_top_tracks(a.param, status);
    if (starts(a.key, u"tidal_search_playlist"))
        return qn_tidal_fetch_playlist_tracks(a.thread, a.request, a.path, status);
    return nullptr;
}

// The favourite playlists and the user's own, each stored at once.
int32_t fetch_collect_playlists(fetch_args& a, int32_t* status) {
    int32_t sum = 0;
    // 3 is the favourite playlists and 4 the user's own. One of them failing or being empty does
    // not stop the other, but both write the same status, so the second request's may replace the
    // first's.
    for (int32_t what : {3, 4}) {
        tidal_paged_list* list = qn_tidal_fetch_user_list(what, status);
        if (list && g_client.item_list_load) {
            const int32_t stored = g_client.item_list_load(a.thread, list, a.request, a.key.data());
            if (stored > 0) sum += stored;
        }
        release(list);
    }
    a.request->total = sum;
    // -5 means that no row was stored, whether the lists were empty, the requests failed or no
    // store is installed.
    return sum == 0 ? -5 : 0;
}

// Chooses and runs the request of the key; the first check that fits decides.
tidal_paged_list* fetch_by_key(fetch_args& a, int32_t* status) {
    const std::u16string_view k = a.key;
    // Must come before the test for "tidal_collect_playlist", which this longer key also contains;
    // the other way round, opening a playlist would list the playlists again.
    if (contains(k, u"tidal_collect_playlist_tracks")) {
        if (contains(k, u"tidal_collect_playlist##")) return qn_tidal_fetch_user_list(4, status);
        return qn_tidal_fetch_playlist_tracks(a.thread, a.request, a.path, status);
    }
    if (contains(k, u"tidal_collect_playlist")) return qn_tidal_fetch_user_list(4, status);
    // The home keys are compared whole because longer keys contain them:
    // "tidal_home_albums_tracks" must reach the album's tracks below and not the promoted albums.
    if (k == u"tidal_home_tracks") return qn_tidal_fetch_promoted(0, status);
    if (k == u"tidal_home_albums") return qn_tidal_fetch_promoted(1, status);
    if (k == u"tidal_home_playlist") return qn_tidal_fetch_promoted(2, status);
    if (contains(k, u"tidal_home_albums_tracks") || contains(k, u"tidal_collect_albums_tracks") ||
        contains(k, u"tidal_collect_artist_albums_tracks"))
        return qn_tidal_fetch_album_tracks(a.param, status);
    // Stands after the album tracks, since "tidal_collect_artist_albums_tracks" contains this text
    // too.
    if (contains(k, u"tidal_collect_artist_albums"))
        return qn_tidal_fetch_artist_albums(a.param, status);
    if (contains(k, u"tidal_home_playlist_tracks"))
        return qn_tidal_fetch_playlist_tracks(a.thread, a.request, a.path, status);
    if (k == u"tidal_collect_tracks") return qn_tidal_fetch_user_list(0, status);
    if (k == u"tidal_collect_albums") return qn_tidal_fetch_user_list(1, status);
    if (k == u"tidal_collect_artists") return qn_tidal_fetch_user_list(2, status);
    if (contains(k, u"tidal_search")) {
        // One backslash divides the search from its query; a second one means that an item of the
        // result was opened. With none there is no query and no request.
        return backslashes(k) == 1   ? fetch_search(a, status)
               : backslashes(k) >= 2 ? fetch_search_item(a, status)
                                     : nullptr;
    }
    return nullptr;
}

// The list stays the caller's to release. When nothing was stored, the key's tables are dropped,
// because qn_tidal_list_fetch shows any table it finds without asking the service, and a leftover
// one would stand in for the list at the next opening.
int32_t store(fetch_args& a, tidal_paged_list* list) {
    const int32_t stored = g_client.item_list_load
                               ? g_client.item_list_load(a.thread, list, a.request, a.key.data())
                               : 0;
    if (stored > 0) return qn_streaming_publish_total(a.thread, a.request);
    if (g_client.drop_list_tables) g_client.drop_list_tables(a.key.data());
    qn_log_error(kTag, "add data to db fail,should find the reason!\n");
    return stored;
}

}  // namespace

int32_t qn_streaming_publish_total(qn_list_thread* t, qn_listblock_req* r) {
    if (!t || !r) return -1;
    // The thread lock is held from finding the view by its name to the last write, and the page
    // lock is taken inside it; keep that order. A view that is gone, or has no touch list, gives
    // -1 and nothing is written.
    qn_list_thread_lock(t);
    qn_listview* lv = nullptr;
    qn_activity_find_listview(t->owner, r->list_name, &lv);
    int32_t result = -1;
    if (lv && lv->touch) {
        // Both counts change under one page lock, so a reader holding it does not see the new
        // total beside the old row count.
        qn_listview_lock_page(lv);
        lv->row_total = r->total;
        lv->touch->row_count = r->total;
        qn_listview_unlock_page(lv);
        result = 0;
    }
    qn_list_thread_unlock(t);
    return result;
}

const qn_tidal_list_client* qn_tidal_default_list_client(void) { return &kDefaultClient; }

// Replaces the whole client: a hook left null in the new one is not filled in from the defaults.
// Null brings the defaults back.
void qn_tidal_set_list_client(const qn_tidal_list_client* client) {
    g_client = client ? *client : kDefaultClient;
}

tidal_paged_list* qn_tidal_fetch_promoted(int32_t what, int32_t* status) {
    if (!g_client.promoted) return nullptr;
    auto ask = [what](int32_t limit, int32_t* st) {
        return g_client.promoted(what, "featured", "new", kCountry, limit, 0, st);
    };
    tidal_paged_list* list = ask(kFirstLimit, status);
    if (list && list->totalNumberOfItems > kFirstLimit) {
        const int32_t limit = capped(list->totalNumberOfItems);
        release(list);
        return ask(limit, status);  // asked again whole: no empty-list status
    }
    return not_empty(list, status);
}

tidal_paged_list* qn_tidal_fetch_user_list(int32_t what, int32_t* status) {
    const session_ids s = current_session();
    // Without a session no request is made and the status stays as the caller set it.
    if (!s.present || !g_client.user_list) return nullptr;
    auto ask = [&](int32_t limit, int32_t* st) {
        return g_client.user_list(what, s.id, s.user, kCountry, limit, 0, st);
    };
    return not_empty(fetch_whole(ask, kFirstLimit, kFirstLimit + 1, status), status);
}

tidal_paged_list* qn_tidal_fetch_album_tracks(int32_t id, int32_t* status) {
    return fetch_by_id(g_client.album_tracks, id, kFirstLimit, status);
}

tidal_paged_list* qn_tidal_fetch_artist_albums(int32_t id, int32_t* status) {
    return fetch_by_id(g_client.artist_albums, id, kFirstLimit, status);
}

tidal_paged_list* qn_tidal_fetch_artist_top_tracks(int32_t id, int32_t* status) {
    return fetch_by_id(g_client.artist_top_tracks, id, kShortLimit, status);
}

tidal_search_result* qn_tidal_fetch_search(const char* type, const char* query, int32_t* status) {
    const session_ids s = current_session();
    if (!s.present || !g_client.search || !type || !query) return nullptr;
    return g_client.search(s.id, kCountry, type, query, kShortLimit, 0, status);
}

tidal_paged_list* qn_tidal_fetch_playlist_tracks(qn_list_thread* t, qn_listblock_req* r,
                                                 const char* uuid, int32_t* status) {
    const session_ids s = current_session();
    if (!s.present || !g_client.playlist_tracks || !uuid) return nullptr;
    tidal_paged_list* page =
        g_client.playlist_tracks(s.id, kCountry, uuid, kPlaylistPage, 0, status);
    // The total of the first page, capped, fixes how many pages are asked for. With 250 tracks the
    // pages at 0 and 100 are stored in the loop and the one at 200 is returned; with 100 the loop
    // does not run.
    const int32_t total = page ? capped(page->totalNumberOfItems) : 0;
    for (int32_t offset = kPlaylistPage; page && offset < total; offset += kPlaylistPage) {
        // Every page but the last is stored at once; the last goes back to the caller.
        if (g_client.item_list_load && r) g_client.item_list_load(t, page, r, r->key);
        release(page);
        page = g_client.playlist_tracks(s.id, kCountry, uuid, kPlaylistPage, offset, status);
    }
    return not_empty(page, status);
}

int32_t qn_tidal_list_fetch(qn_list_thread* t, qn_listblock_req* r) {
    if (!r || !t) return -1;
    char16_t key[QN_LIST_KEY_CHARS] = {};
    // One character less than the array is copied, so the key ends in zero whatever the request
    // holds.
    std::memcpy(key, r->key, sizeof key - sizeof key[0]);
    fetch_args a{t, r, std::u16string_view(key), 0, {}};
    // A stored table answers alone: its row count becomes the total, and the result is 0 even if
    // the view has gone meanwhile.
    if (qn_get_table_id_by_path(key) != -1) {
        r->total = qn_get_table_record_count(key);
        qn_streaming_publish_total(t, r);
        return 0;
    }
    // The id and path are copied under the lock, which is let go before the requests, so that a
    // slow reply does not hold up others waiting for it.
    qn_list_thread_lock(t);
    a.param = t->param;
    std::memcpy(a.path, t->path, sizeof a.path);
    qn_list_thread_unlock(t);

    int32_t status = 0;
    const bool search = contains(a.key, u"tidal_search");
    int32_t result;
    // Only this exact key joins two lists, which are stored one by one, so it cannot take the path
    // below that returns a single list.
    if (a.key == u"tidal_collect_playlist") {
        result = fetch_collect_playlists(a, &status);
        t->fetch_status = status;
        if (result == 0) result = qn_streaming_publish_total(t, r);
    } else {
        tidal_paged_list* list = fetch_by_key(a, &status);
        t->fetch_status = status;
        if (!list) {
            // -5 is an empty list, -3 every other way of getting none: a failed request, no
            // session or a key that no check fits.
            result = status == -5 ? -5 : -3;
            qn_log_error(kTag, status == -5 ? "list count is 0!\n" : "flow is NULL!\n");
            // A search that found nothing has no rows: its first row says so.
            if (search && status == -5) {
                r->total = 0;
                qn_streaming_publish_total(t, r);
            }
        } else {
            result = store(a, list);
        }
        // The one release of the fetched list, for the stored and the failed case alike; null is
        // ignored.
        release(list);
    }
    // A failed search shows no notice.
    return search ? 0 : result;
}
