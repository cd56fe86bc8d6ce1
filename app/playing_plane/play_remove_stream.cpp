// The remove dialog's part on the streaming services: the item leaves the user's favourites or
// playlist on Qobuz or Tidal. The list key says which service and which list; failures are only
// logged (the list table has lost the row already).
#include <cstdio>
#include <string>
#include <string_view>

#include "app/music/music.h"
#include "app/playing_plane/play_remove_private.h"
#include "app/qobuz/qobuz.h"
#include "app/tidal_search/tidal_search.h"
#include "online/model/model.h"
#include "online/stream/stream.h"
#include "online/value/value.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

constexpr char kTag[] = "app\\playing_plane\\qn_play_remove_dialog";
constexpr int32_t kIdBytes = 65;  // ids of at most 64 bytes
constexpr char kCountry[] = "US";

bool holds(const std::u16string& key, std::u16string_view part) {
    return key.find(part) != std::u16string::npos;
}

// Here playlist means a whole playlist as the row to remove, playlist_tracks a track inside one;
// none ends the removal before any service is asked.
enum class list_kind { tracks, playlist_tracks, albums, artists, playlist, none };

// The order of the tests matters because the parts overlap. A key like "qobuz_playlist_tracks"
// holds "_tracks", "playlist_tracks" and "_playlist": tested for "_playlist" first, it would
// remove the whole playlist instead of one track. So "_tracks" is tested first and split in two,
// and "_playlist" comes last.
list_kind kind_of(const std::u16string& key) {
    if (holds(key, u"_tracks"))
        return holds(key, u"playlist_tracks") ? list_kind::playlist_tracks : list_kind::tracks;
    if (holds(key, u"_albums")) return list_kind::albums;
    if (holds(key, u"_artists")) return list_kind::artists;
    if (holds(key, u"_playlist")) return list_kind::playlist;
    return list_kind::none;
}

void failed(const char* what, int32_t answer, int32_t status) {
    qn_log_debug(kTag, "%s failed: %d (HTTP %d)\n", what, answer, status);
}

// The playlist the player plays from (player parameter 27).
std::string current_playlist_id() {
    // Zeroed, so when the player writes no id the result is an empty string.
    char id[kIdBytes] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_ONLINE_LIST_ID, id, nullptr);
    // Ends the text inside the buffer before it becomes a std::string, whatever was written there.
    id[kIdBytes - 1] = 0;
    return id;
}

// The favourites each service drops an item from by its id.
struct favourite {
    // One row pairs the two services' calls for a kind, each with the name its failure is logged
    // under. The signatures differ: Qobuz needs only the token, Tidal the session and the user's
    // id.
    list_kind kind;
    const char* qobuz_name;
    int32_t (*qobuz)(const char* token, const char* ids, int32_t* status);
    const char* tidal_name;
    int32_t (*tidal)(const char* session, int32_t user, const char* ids, int32_t* status);
};
// on_qobuz and on_tidal call through the row for tracks, albums and artists without testing it for
// null, so these three kinds must keep a row here.
constexpr favourite kFavourites[] = {
    {list_kind::tracks, "qobuz_del_tracks_from_favorite", qobuz_del_tracks_from_favorite,
     "tidal_del_tracks_from_favorite", tidal_del_tracks_from_favorite},
    {list_kind::albums, "qobuz_del_albums_from_favorite", qobuz_del_albums_from_favorite,
     "tidal_del_albums_from_favorite", tidal_del_albums_from_favorite},
    {list_kind::artists, "qobuz_del_artists_from_favorite", qobuz_del_artists_from_favorite,
     "tidal_del_artists_from_favorite", tidal_del_artists_from_favorite},
};

const favourite* favourite_of(list_kind kind) {
    for (const favourite& f : kFavourites)
        if (f.kind == kind) return &f;
    // Reached for both playlist kinds and for none, which have no row; the services' switches
    // handle those themselves.
    return nullptr;
}

// For streaming items the record's path field carries the service's id, not a file path: every
// Qobuz item is named by it, and on Tidal a playlist's uuid.
std::string utf8_path(const qn_media_record& r) {
    char id[kIdBytes] = {};
    qn_utf16_to_utf8(r.path, id, kIdBytes);
    return id;
}

// A nonzero answer from a service call means failure; it is logged and goes no further, since
// nothing is returned to the caller.
void on_qobuz(list_kind kind, const qn_media_record& r) {
    char token[128] = {};
    qn_qobuz_get_user_auth_token(token);
    const std::string id = utf8_path(r);
    int32_t status = 0, answer = 0;
    switch (kind) {
    case list_kind::playlist_tracks:
        // Two ids from two places: the playlist is the one the player plays from at this moment,
        // the track comes from the record.
        answer = qobuz_del_tracks_from_playlist(token, current_playlist_id().c_str(), id.c_str(),
                                                &status);
        if (answer) failed("qobuz_del_tracks_from_playlist", answer, status);
        break;
    case list_kind::tracks:
    case list_kind::albums:
    case list_kind::artists: {
        const favourite* f = favourite_of(kind);
        if ((answer = f->qobuz(token, id.c_str(), &status))) failed(f->qobuz_name, answer, status);
        break;
    }
    case list_kind::playlist:
        // Nothing here tells a subscribed playlist from the user's own, so both removals are
        // tried, and the second runs whatever the first answered.
        if ((answer = qobuz_unsubscribe_playlist_by_uuid(token, id.c_str(), &status)))
            failed("qobuz_unsubscribe_playlist_by_uuid", answer, status);
        if (qobuz_del_playlist(token, id.c_str(), &status) != 0)
            qn_log_debug(kTag, "rm playlist fail\n");
        break;
    case list_kind::none: break;
    }
}

// Tidal edits a playlist only with its current ETag, so the playlist is fetched first.
tidal_playlist* fetch_playlist(const char* session, int32_t user, const std::string& uuid) {
    int32_t status = 0;
    tidal_playlist* p = tidal_get_playlist_by_uuid(session, user, kCountry, uuid.c_str(), &status);
    // The call returns only a pointer, so the log gets -1 in place of an answer code.
    if (!p) failed("tidal_get_playlist_by_uuid", -1, status);
    // The caller owns the playlist and releases it with obj_delete; null means the fetch failed
    // and has been logged.
    return p;
}

// Tidal names tracks, albums and artists by the record's number, but playlists by uuid: the
// player's current one when a track leaves it, the record's path when the playlist itself goes.
void on_tidal(list_kind kind, const qn_media_record& r) {
    char session[128] = {};
    qn_tidal_get_session_id(session);
    const int32_t user = qn_tidal_get_user_id();
    // Room for any 32-bit number: "-2147483648" is 11 characters and the closing zero makes 12.
    char id[16];
    std::snprintf(id, sizeof id, "%d", r.id);
    int32_t status = 0, answer = 0;
    switch (kind) {
    case list_kind::playlist_tracks: {
        const std::string uuid = current_playlist_id();
        if (tidal_playlist* p = fetch_playlist(session, user, uuid)) {
            // A playlist without an ETag sends an empty string, as the call takes the text itself.
            // When the fetch failed, no removal is tried.
            if ((answer = tidal_del_tracks_from_playlist(session, p->etag ? p->etag : "",
                                                         uuid.c_str(), id, &status)))
                failed("tidal_del_tracks_from_playlist", answer, status);
            // Released only after the removal, which reads the ETag out of the playlist.
            obj_delete(p);
        }
        break;
    }
    case list_kind::tracks:
    case list_kind::albums:
    case list_kind::artists: {
        const favourite* f = favourite_of(kind);
        if ((answer = f->tidal(session, user, id, &status))) failed(f->tidal_name, answer, status);
        break;
    }
    case list_kind::playlist: {
        const std::string uuid = utf8_path(r);
        // Leaving the favourites needs no ETag, so it goes ahead before the fetch and does not
        // depend on it.
        if ((answer = tidal_del_playlists_from_favorite(session, user, uuid.c_str(), &status)))
            failed("tidal_del_playlists_from_favorite", answer, status);
        tidal_playlist* p = fetch_playlist(session, user, uuid);
        // A failed fetch skips the delete call and still logs this line, after fetch_playlist's
        // own.
        if (!p || tidal_del_playlist(session, p->etag ? p->etag : "", uuid.c_str(), &status) != 0)
            qn_log_debug(kTag, "rm playlist fail\n");
        obj_delete(p);
        break;
    }
    case list_kind::none: break;
    }
}

}  // namespace

void qn_play_remove_on_service(const qn_media_record& r, const std::u16string& key) {
    const list_kind kind = kind_of(key);
    // Leaves before a token or session is read.
    if (kind == list_kind::none) return;
    // Only Qobuz is recognised by name; every other key goes to Tidal. The caller must therefore
    // pass the key of a streaming list: one like "my_albums" would be sent to Tidal too.
    if (holds(key, u"qobuz_")) on_qobuz(kind, r);
    else on_tidal(kind, r);
}
