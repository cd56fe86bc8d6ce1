// The Qobuz item list's init step: a stored list is only counted; otherwise the list name
// chooses the request (first match wins), the answer is stored as rows of the key's list table
// and the list view learns its size. Two names are fetched in two passes whose rows add up.
// Tokens pass through here but never reach a log line.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/qobuz/lists_private.h"
#include "musicdb/musicdb.h"
#include "online/model/model.h"
#include "online/msg/msg.h"
#include "online/stream/stream.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "lists/listview/listview.h"
#include "lists/listview/loaders.h"
#include "lists/listview/registry.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_list_instance";
constexpr const char* kCountry = "US";
constexpr int32_t kTokenBytes = 128;
constexpr int32_t kHomePlaylistPage = 100;

using std::u16string_view;

// The buffer starts zeroed, so a token that was not filled in reads as absent; present() looks at
// the first byte alone.
struct token {
    char text[kTokenBytes] = {};
    bool present() const { return text[0] != 0; }
};

// Takes a fresh copy for the request at hand. Without a login it stays empty, and the fetchers
// below then return null before calling the service and leave status untouched; a single fetch
// then ends as -3 in load_by_name.
token session_token() {
    token t;
    if (qn_qobuz_is_logged_in()) qn_qobuz_get_user_auth_token(t.text);
    return t;
}

int32_t capped(int32_t total) { return total < QN_QOBUZ_FETCH_MAX ? total : QN_QOBUZ_FETCH_MAX; }

// Asks with `first_limit`; an empty answer is no list (-5); a total above `keep_up_to` is asked
// again whole, up to our bound.
template <typename Ask>
qobuz_paged_list* fetch_whole(Ask ask, int32_t first_limit, int32_t keep_up_to, int32_t* status) {
    auto* list = static_cast<qobuz_paged_list*>(ask(first_limit, status));
    if (!list) return nullptr;
    if (list->total == 0) {
        // The empty answer is deleted here because the caller gets null and could not free it; -5
        // is what lets load_by_name tell "empty" from "failed".
        obj_delete(list);
        *status = -5;
        return nullptr;
    }
    if (list->total <= keep_up_to) return list;
    // The second ask replaces the first answer instead of continuing it. For a playlist of 250
    // tracks the first ask has limit 100, 250 is above 100, so that list is deleted and
    // capped(250) items are asked for from offset 0. If the second ask fails the result is null,
    // not the shorter list.
    const int32_t limit = capped(list->total);
    obj_delete(list);
    return static_cast<qobuz_paged_list*>(ask(limit, status));
}

using by_id_call = void* (*)(const char*, const char*, const char*, int32_t, int32_t, int32_t*);

qobuz_paged_list* fetch_by_id(by_id_call call, const char* id, int32_t first_limit,
                              int32_t keep_up_to, int32_t* status) {
    const token t = session_token();
    if (!t.present() || !id) return nullptr;
    // Capturing by reference is fine because fetch_whole runs both asks before this function
    // returns, while the token is still on the stack.
    auto ask = [&](int32_t limit, int32_t* st) { return call(t.text, kCountry, id, limit, 0, st); };
    return fetch_whole(ask, first_limit, keep_up_to, status);
}

bool contains(u16string_view key, u16string_view part) { return key.find(part) != key.npos; }
// substr shortens itself to what is there, so a key shorter than the part compares unequal instead
// of reading past its end.
bool begins(u16string_view key, u16string_view part) { return key.substr(0, part.size()) == part; }

// What one load works with: the key, the thread's item key, and the sum of two-pass stores.
struct load_args {
    qn_list_thread* thread;
    qn_listblock_req* request;
    // Views the zero-terminated buffer in qn_qobuz_list_load from its start. Keep it so:
    // key.data() is handed on as a plain zero-terminated string.
    u16string_view key;
    char item[QN_LIST_PATH_SIZE];
    int32_t stored;      // rows of the passes stored so far
    bool passes_stored;  // the passes stored their rows themselves
};

// Stores one pass at once; a pass that stores nothing adds nothing.
void store_pass(load_args& a, qobuz_paged_list* list) {
    // A pass that could not be fetched is skipped, so the other pass still counts.
    if (!list) return;
    const int32_t rows = qn_qobuz_item_list_load(a.thread, list, a.request, a.key.data());
    // Negative results are codes such as -5 or -2, not rows. Adding is right because both two-pass
    // names store playlists, for which the loader returns the rows of this pass; for tracks it
    // returns the count of the whole table, and a sum would count the first pass twice.
    if (rows > 0) a.stored += rows;
    obj_delete(list);
}

qobuz_paged_list* two_passes(load_args& a, qobuz_paged_list* (*pass)(int32_t, int32_t*),
                             int32_t* status) {
    for (int32_t i = 0; i < 2; ++i) store_pass(a, pass(i, status));
    a.passes_stored = true;
    // Each pass wrote its own count into the request's total, so the sum has to be set after the
    // last one: passes of 100 and 40 rows give 140, not 40.
    a.request->total = a.stored;
    if (a.stored == 0) *status = -5;
    // Null here does not mean failure; passes_stored tells load_by_name that there is no list left
    // to store or delete.
    return nullptr;
}

qobuz_paged_list* collect_playlist_pass(int32_t i, int32_t* status) {
    // 3 and 4 index the call table in qn_qobuz_fetch_user_list: the favorite playlists first, then
    // the user's own.
    return qn_qobuz_fetch_user_list(i == 0 ? 3 : 4, status);
}

qobuz_paged_list* home_playlist_pass(int32_t i, int32_t* status) {
    // Pass 0 asks for offset 0 and pass 1 for offset 100, so the two pages join without overlap.
    return qn_qobuz_fetch_featured(2, "last-created", kHomePlaylistPage, i * kHomePlaylistPage,
                                   status);
}

struct search_type {
    const char16_t* prefix;
    const char* type;
    // A pointer to member lets one piece of code in fetch_search take out whichever section was
    // asked for.
    qobuz_paged_list* qobuz_search_result::*section;
};
constexpr search_type kSearchTypes[] = {
    {u"qobuz_search_tracks", "track", &qobuz_search_result::tracks},
    {u"qobuz_search_albums", "album", &qobuz_search_result::albums},
    {u"qobuz_search_artists", "artist", &qobuz_search_result::artists},
    {u"qobuz_search_playlist", "playlist", &qobuz_search_result::playlists},
};

qobuz_paged_list* fetch_search(const load_args& a, int32_t* status) {
    const search_type* kind = nullptr;
    // No prefix in the table begins another one, so at most one entry fits and the loop needs no
    // early exit.
    for (const search_type& s : kSearchTypes)
        if (begins(a.key, s.prefix)) kind = &s;
    if (!kind) return nullptr;
    char16_t query16[QN_LIST_KEY_CHARS] = {};
    // The query is what follows the first backslash: in qobuz_search_albums\jazz it sits at index
    // 19, and the copy starts at 20. copy() adds no terminator, so one unit less than the buffer
    // is copied and the zeroed last unit ends the text.
    a.key.substr(a.key.find(u'\\') + 1).copy(query16, QN_LIST_KEY_CHARS - 1);
    char query[QN_LIST_PATH_SIZE] = {};
    qn_utf16_to_utf8(query16, query, sizeof query);
    qobuz_search_result* result = qn_qobuz_fetch_search(kind->type, query, status);
    if (!result) return nullptr;
    qobuz_paged_list* list = result->*kind->section;
    // Clearing the pointer first keeps the delete of the result from taking the list with it.
    result->*kind->section = nullptr;  // the section now belongs to the caller
    obj_delete(result);
    return list;
}

qobuz_paged_list* fetch_search_item(const load_args& a, int32_t* status) {
    if (begins(a.key, u"qobuz_search_albums")) return qn_qobuz_fetch_album_tracks(a.item, status);
    if (begins(a.key, u"qobuz_search_artists"))
        return qn_qobuz_fetch_artist_tracks(a.item, status);
    if (begins(a.key, u"qobuz_search_playlist"))
        return qn_qobuz_fetch_playlist_tracks(a.item, status);
    // Track searches have no level below them, so such a key ends here without a request.
    return nullptr;
}

// The request of the name; the first check that fits decides.
qobuz_paged_list* fetch_by_name(load_args& a, int32_t* status) {
    const u16string_view k = a.key;
    if (k == u"qobuz_collect_playlist") return two_passes(a, collect_playlist_pass, status);
    // Must come before the next test, whose shorter text is also found in these names. A key that
    // holds "qobuz_collect_playlist##" is left to that next test and gets the user's own
    // playlists.
    if (contains(k, u"qobuz_collect_playlist_tracks") && !contains(k, u"qobuz_collect_playlist##"))
        return qn_qobuz_fetch_playlist_tracks(a.item, status);
    if (contains(k, u"qobuz_collect_playlist")) return qn_qobuz_fetch_user_list(4, status);
    if (k == u"qobuz_home_artists") return qn_qobuz_fetch_featured(0, "artists", 0, 0, status);
    if (k == u"qobuz_home_albums") return qn_qobuz_fetch_featured(1, "new-releases", 0, 0, status);
    if (k == u"qobuz_home_playlist") return two_passes(a, home_playlist_pass, status);
    // These stand before the artist album tests because "qobuz_collect_artist_albums" is also part
    // of "qobuz_collect_artist_albums_tracks"; in the other order a track list would be filled
    // with albums.
    for (const char16_t* part : {u"qobuz_home_albums_tracks", u"qobuz_collect_albums_tracks",
                                 u"qobuz_collect_artist_albums_tracks",
                                 u"qobuz_home_artist_albums_tracks"})
        if (contains(k, part)) return qn_qobuz_fetch_album_tracks(a.item, status);
    if (contains(k, u"qobuz_collect_artist_albums") || contains(k, u"qobuz_home_artist_albums"))
        return qn_qobuz_fetch_artist_albums(a.item, status);
    if (contains(k, u"qobuz_home_playlist_tracks"))
        return qn_qobuz_fetch_playlist_tracks(a.item, status);
    if (k == u"qobuz_collect_tracks") return qn_qobuz_fetch_user_list(0, status);
    if (k == u"qobuz_collect_albums") return qn_qobuz_fetch_user_list(1, status);
    if (k == u"qobuz_collect_artists") return qn_qobuz_fetch_user_list(2, status);
    if (contains(k, u"qobuz_search")) {
        // One backslash means a query below the search name, as in qobuz_search_albums\jazz; two
        // or more mean an item inside a result, which is fetched by a.item.
        const int32_t slashes = streaming_backslashes(k);
        return slashes == 1 ? fetch_search(a, status)
               : slashes >= 2 ? fetch_search_item(a, status)
                              : nullptr;
    }
    return nullptr;
}

int32_t load_by_name(load_args& a) {
    int32_t status = 0;
    qobuz_paged_list* list = fetch_by_name(a, &status);
    // Recorded before any return below, so the thread sees the status of failed fetches too.
    a.thread->fetch_status = status;
    if (a.passes_stored) {
        if (a.stored == 0) {
            qn_log_error(kTag, "list count is 0!\n");
            return -5;
        }
    } else if (!list) {
        // The fetchers set -5 for an answer with a total of 0; a null list with another status is
        // reported as -3.
        qn_log_error(kTag, status == -5 ? "list count is 0!\n" : "flow is NULL!\n");
        return status == -5 ? -5 : -3;
    } else {
        const int32_t stored = qn_qobuz_item_list_load(a.thread, list, a.request, a.key.data());
        obj_delete(list);
        // 0 or a negative code leaves without publishing; the request's total is sent only after
        // rows were stored.
        if (stored <= 0) {
            qn_log_error(kTag, "add data to db fail,should find the reason!\n");
            return stored;
        }
    }
    // The total was already put into the request, by two_passes or by the item list loader.
    return qn_streaming_publish_total(a.thread, a.request);
}

// Clears the rows even if the key belongs to another service. Returns 0 for a key without the
// prefix and 2 for one with it, whether or not a table was found.
int32_t load_cached(qn_listview* lv, qn_list* rows, const char16_t* prefix) {
    if (rows) qn_list_clear(rows);
    if (!lv || !begins(lv->key, prefix)) return 0;
    if (rows && qn_get_table_id_by_path(lv->key) != -1) {
        const int32_t count = qn_get_table_record_count(lv->key);
        if (count > 0) qn_select_music_db(rows, 0, count, QN_SELECT_APPEND, lv->key);
    }
    return 2;
}

}  // namespace

// `what` indexes the table: 0 artists, 1 albums, 2 playlists. The answer comes back as it is, with
// no second ask for a larger total.
qobuz_paged_list* qn_qobuz_fetch_featured(int32_t what, const char* type, int32_t limit,
                                          int32_t offset, int32_t* status) {
    static constexpr decltype(&qobuz_get_artists_from_promote) kCalls[] = {
        qobuz_get_artists_from_promote, qobuz_get_albums_from_promote,
        qobuz_get_playlists_from_promote};
    const token t = session_token();
    if (!t.present() || what < 0 || what >= int32_t(std::size(kCalls))) return nullptr;
    // Without a limit the query carries limit 0 and offset -1, the same unpaged form the user
    // lists use for their first ask; an offset passed in counts only together with a limit.
    const qobuz_list_query q{kCountry, nullptr, type, limit > 0 ? limit : 0,
                             limit > 0 ? offset : -1};
    return kCalls[what](t.text, &q, status);
}

// `what` indexes the table: 0 to 2 are favorite tracks, albums and artists, 3 favorite playlists,
// 4 the user's own playlists.
qobuz_paged_list* qn_qobuz_fetch_user_list(int32_t what, int32_t* status) {
    static constexpr decltype(&qobuz_get_tracks_from_favorite) kCalls[] = {
        qobuz_get_tracks_from_favorite, qobuz_get_albums_from_favorite,
        qobuz_get_artists_from_favorite, qobuz_get_playlists_from_favorite,
        qobuz_get_playlists_from_user};
    const token t = session_token();
    if (!t.present() || what < 0 || what >= int32_t(std::size(kCalls))) return nullptr;
    auto ask = [&](int32_t limit, int32_t* st) {
        // The first ask goes without paging: the service answers its own page and the total.
        const qobuz_list_query q{kCountry, nullptr, nullptr, limit, limit > 0 ? 0 : -1};
        return kCalls[what](t.text, &q, st);
    };
    // A total of up to 999 keeps the unpaged first answer; from 1000 on the list is asked for
    // again with a limit.
    return fetch_whole(ask, 0, 999, status);
}

qobuz_paged_list* qn_qobuz_fetch_artist_albums(const char* id, int32_t* status) {
    return fetch_by_id(qobuz_get_albums_from_artist, id, 999, 999, status);
}

qobuz_paged_list* qn_qobuz_fetch_album_tracks(const char* id, int32_t* status) {
    return fetch_by_id(qobuz_get_tracks_from_album, id, 500, 500, status);
}

qobuz_paged_list* qn_qobuz_fetch_artist_tracks(const char* id, int32_t* status) {
    return fetch_by_id(qobuz_get_toptracks_from_artist, id, 500, 500, status);
}

qobuz_paged_list* qn_qobuz_fetch_playlist_tracks(const char* id, int32_t* status) {
    // The lambda captures nothing, so it converts to the plain function pointer that fetch_by_id
    // takes.
    auto call = [](const char* token, const char* country, const char* playlist, int32_t limit,
                   int32_t offset, int32_t* st) -> void* {
        return qobuz_get_tracks_from_playlist(token, country, playlist, limit, offset, st);
    };
    return fetch_by_id(call, id, 100, 100, status);
}

qobuz_search_result* qn_qobuz_fetch_search(const char* type, const char* query, int32_t* status) {
    const token t = session_token();
    if (!t.present() || !type || !query) return nullptr;
    // One ask of at most 300 hits from offset 0; a larger total is not followed up.
    return qobuz_get_search(t.text, type, query, 300, 0, status);
}

int32_t qn_qobuz_list_load(qn_list_thread* t, qn_listblock_req* r) {
    if (!t || !r) return -1;
    char16_t key[QN_LIST_KEY_CHARS] = {};
    // The last unit is left out of the copy and stays zero, so the key is terminated even if the
    // request's is not.
    std::memcpy(key, r->key, sizeof key - sizeof key[0]);
    load_args a{t, r, u16string_view(key), {}, 0, false};
    // An existing table is taken as it stands, also with 0 rows, and nothing is fetched.
    if (qn_get_table_id_by_path(key) != -1) {
        r->total = qn_get_table_record_count(key);
        qn_streaming_publish_total(t, r);
        return 0;
    }
    // The path is copied under the thread's lock, and the lock is released before the network
    // request, so it is not held while the service answers.
    qn_list_thread_lock(t);
    std::memcpy(a.item, t->path, sizeof a.item);
    a.item[sizeof a.item - 1] = 0;
    qn_list_thread_unlock(t);
    const int32_t result = load_by_name(a);
    // A search list reports nothing, whatever happened; one that found nothing has no rows, and
    // its first row says so.
    if (contains(a.key, u"qobuz_search")) {
        // -5 comes from a total of 0 or from an answer that gave no rows. Other failures of a
        // search publish nothing.
        if (result == -5) {
            r->total = 0;
            qn_streaming_publish_total(t, r);
        }
        return 0;
    }
    return result;
}

int32_t qn_qobuz_item_load_cached(qn_listview* lv, qn_list* rows) {
    return load_cached(lv, rows, u"qobuz_");
}

int32_t qn_tidal_item_load_cached(qn_listview* lv, qn_list* rows) {
    return load_cached(lv, rows, u"tidal_");
}

void qn_qobuz_drop_list_tables(const char16_t* prefix) { qn_tidal_drop_list_tables(prefix); }

int32_t qn_tidal_record_read(qn_list* list, const char16_t* key) {
    if (!list) return -1;
    const bool qobuz = key && u16string_view(key) == u"qobuz_record";
    qf_file* f = qfopen(qobuz ? "z:\\qobuz_search_record" : "z:\\tidal_search_record", "rb");
    // No file means no history yet, which is a success with nothing appended.
    if (!f) return 0;
    int32_t count = 0;
    if (qfread(&count, sizeof count, 1, f) != 1) count = 0;
    // A damaged count never drives a longer read than the history can hold.
    count = std::clamp(count, 0, 16);
    for (int32_t i = 0; i < count; ++i) {
        char16_t entry[260] = {};
        // A file shorter than its count keeps the whole entries read so far. Each entry is a fixed
        // 260 UTF-16 units, 520 bytes, after the 4-byte count.
        if (qfread(entry, sizeof entry, 1, f) != 1) break;
        entry[259] = 0;
        qn_list_append(list, entry);
    }
    qfclose(f);
    return 0;
}

int32_t qn_tidal_record_load(qn_list* list, const char16_t* key) {
    if (!list) return -1;
    // Cleared before reading, so a missing file leaves an empty list and not the old entries.
    qn_list_clear(list);
    return qn_tidal_record_read(list, key);
}
