// The list thread's streaming edits: a row added to or removed from the favourites of Tidal or
// Qobuz, or added to one of the user's playlists chosen in the chooser "##60". The data key of
// the list the user looks at decides the edit (first rule that matches); each edit ends in one
// result message, and a key no rule knows ends without one.
//
//   add:    chooser key ("..._collect_playlist##<source key>") ─> tracks into the tapped playlist
//           search key ──> the row's kind into the favourites
//           other key ───> the row's kind into the favourites, cached favourites lists dropped
//   remove: a playlist's track ─> out of that playlist;  a playlist ─> unfollowed or deleted;
//           other rows ──────────> out of the favourites
//
// Credentials are read once per edit and are only ever handed to the requests.
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "online/model/model.h"
#include "online/msg/msg.h"
#include "online/stream/stream.h"
#include "online/value/value.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/host/host.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/listview.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/online_edits_private.h"
#include "lists/listview/registry.h"
#include "quarn/system/utf.h"

namespace {

using sv = std::u16string_view;

constexpr const char* kTag = "qn_listview_menu";
constexpr const char* kCountry = "US";
constexpr int32_t kCredentialBytes = 128;
constexpr int32_t kQobuzIdBytes = 65;  // 64 bytes of UTF-8 and the terminator
constexpr char kTidalChooser[] = "vg_listview_tidal_item##60";
constexpr char kQobuzChooser[] = "vg_listview_qobuz_item##60";
// An outcome that posts nothing; requests answer 0, 1 or -1.
constexpr int32_t kNoMessage = INT32_MIN;

qn_online_edit_services g_services{};

struct obj_deleter {
    void operator()(void* object) const { obj_delete(object); }
};
template <typename T>
using owned = std::unique_ptr<T, obj_deleter>;

bool has(sv text, sv part) { return text.find(part) != sv::npos; }

int32_t backslashes(sv text) {
    int32_t n = 0;
    for (char16_t c : text) n += c == u'\\' ? 1 : 0;
    return n;
}

// The part of a chooser key after "##": the key of the list the item came from.
sv after_hashes(sv key) {
    const size_t at = key.find(u"##");
    return at == sv::npos ? sv() : key.substr(at + 2);
}

// Tidal rows keep a playlist's uuid as single-byte text in the path.
std::string narrow_path(const qn_media_record& r) {
    const auto* bytes = reinterpret_cast<const char*>(r.path);
    return std::string(bytes, strnlen(bytes, sizeof r.path));
}

// Qobuz item ids are the path in UTF-8, at most 64 bytes.
std::string utf8_path(const qn_media_record& r) {
    char text[kQobuzIdBytes] = {};
    qn_utf16_to_utf8(r.path, text, sizeof text);
    return text;
}

std::string utf8_of(const char16_t* text, int32_t room) {
    std::string out(size_t(room) * 3 + 1, '\0');
    qn_utf16_to_utf8(text, out.data(), int32_t(out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}

void post_outcome(int32_t result, int32_t success, int32_t failure) {
    if (result == kNoMessage) return;
    qn_gui_post_message(result == 0 ? success : failure);
}

// ---- Credentials --------------------------------------------------------------------------

struct tidal_login {
    char session[kCredentialBytes] = {};
    int32_t user = 0;
};
tidal_login tidal_credentials() {
    tidal_login l;
    if (g_services.tidal_session_id) g_services.tidal_session_id(l.session);
    l.session[kCredentialBytes - 1] = 0;
    if (g_services.tidal_user_id) l.user = g_services.tidal_user_id();
    return l;
}

struct qobuz_login {
    char token[kCredentialBytes] = {};
};
qobuz_login qobuz_credentials() {
    qobuz_login l;
    if (g_services.qobuz_user_auth_token) g_services.qobuz_user_auth_token(l.token);
    l.token[kCredentialBytes - 1] = 0;
    return l;
}

std::string qobuz_login_name() {
    const char* name = g_services.qobuz_login_name ? g_services.qobuz_login_name() : nullptr;
    return name ? name : "";
}

// ---- The chooser and the lists the user looks at -----------------------------------------
//
// The lists belong to the GUI thread. What an edit needs of them (the row the chooser holds,
// the playlist a track list shows and its selected track) is copied on the GUI thread when the
// edit is handed to the worker (qn_online_edit_capture); the worker reads only the copy. Edits
// come one at a time (the busy dialog waits for each), so one copy serves.

struct edit_snapshot {
    int32_t tidal_held = -1;  // see chosen_item
    int32_t qobuz_held = -1;
    qn_media_record tidal_item{};
    qn_media_record qobuz_item{};
    char parent_of[QN_LIST_NAME_SIZE] = {};  // the list the parent was taken for; "" none
    qn_media_record parent{};
    int32_t track_index = -1;
};
std::mutex g_snapshot_lock;
edit_snapshot g_snapshot;  // guarded by g_snapshot_lock

// GUI thread: 1 with a copy of the chooser's row, 0 when it holds none, -1 when no list is
// current or the chooser is not open.
int32_t live_chosen_item(qn_activity* a, const char* chooser_name, qn_media_record* item) {
    qn_listview* current = nullptr;
    qn_listview* chooser = nullptr;
    if (a) {
        qn_activity_current_listview(a, &current);
        qn_activity_find_listview(a, chooser_name, &chooser);
    }
    if (!current || !chooser) return -1;
    const auto* held = static_cast<const qn_media_record*>(chooser->user_data);
    if (!held) return 0;
    *item = *held;
    return 1;
}

// GUI thread: the playlist whose tracks the named list shows (the row selected in the list it
// was opened from, read from that list's table), and the selected track's index. False when
// either list is gone.
bool live_parent_playlist(qn_activity* a, const char* list_name, qn_media_record* parent, int32_t* track_index) {
    if (!a || !list_name) return false;
    char base[QN_LIST_NAME_SIZE] = {};
    std::snprintf(base, sizeof base, "%s", list_name);
    if (char* cut = std::strstr(base, "##")) *cut = 0;
    qn_listview* from = nullptr;
    qn_listview* shown = nullptr;
    qn_activity_find_listview(a, base, &from);
    qn_activity_find_listview(a, list_name, &shown);
    if (!from || !from->touch || !shown || !shown->touch) return false;
    *parent = {};
    qn_select_music_db(parent, from->touch->selected_row, 1, QN_SELECT_RECORD, from->key);
    *track_index = shown->touch->selected_row;
    return true;
}

// Worker: the chooser's row as copied for the edit.
int32_t chosen_item(const char* chooser_name, qn_media_record* item) {
    std::lock_guard<std::mutex> hold(g_snapshot_lock);
    const bool tidal = std::strcmp(chooser_name, kTidalChooser) == 0;
    const int32_t held = tidal ? g_snapshot.tidal_held : g_snapshot.qobuz_held;
    if (held == 1) *item = tidal ? g_snapshot.tidal_item : g_snapshot.qobuz_item;
    return held;
}

// Worker: the parent playlist and track index as copied for the edit of the named list.
bool parent_playlist(const char* list_name, qn_media_record* parent, int32_t* track_index) {
    std::lock_guard<std::mutex> hold(g_snapshot_lock);
    if (!list_name || !g_snapshot.parent_of[0] || std::strcmp(g_snapshot.parent_of, list_name) != 0) return false;
    *parent = g_snapshot.parent;
    *track_index = g_snapshot.track_index;
    return true;
}

// ---- Track ids of an item -------------------------------------------------------------------

enum class tracks_of { item, album, artist, playlist, none };

// -1 when a request had no answer (or a playlist is empty), else the ids gathered.
int32_t tidal_track_ids(tracks_of what, const qn_media_record& item, const tidal_login& l,
                        std::string* ids) {
    const int32_t id = item.id;
    switch (what) {
    case tracks_of::item:
        *ids = std::to_string(id);
        return 1;
    case tracks_of::album:
        return qn_online_gather_track_ids(
            qn_online_tidal_pages,
            [&](int32_t limit, int32_t offset) -> void* {
                return tidal_get_tracks_from_album(kCountry, id, limit, offset, nullptr);
            },
            false, ids);
    case tracks_of::artist:
        return qn_online_gather_track_ids(
            qn_online_tidal_pages,
            [&](int32_t limit, int32_t offset) -> void* {
                return tidal_get_toptracks_from_artist(kCountry, id, limit, offset, nullptr);
            },
            false, ids);
    case tracks_of::playlist: {
        const std::string uuid = narrow_path(item);
        return qn_online_gather_track_ids(
            qn_online_tidal_pages,
            [&](int32_t limit, int32_t offset) -> void* {
                return tidal_get_tracks_from_playlist(l.session, kCountry, uuid.c_str(), limit,
                                                      offset, nullptr);
            },
            true, ids);
    }
    case tracks_of::none:
        break;
    }
    return 0;
}

int32_t qobuz_track_ids(tracks_of what, const qn_media_record& item, const qobuz_login& l,
                        std::string* ids) {
    const std::string id = utf8_path(item);
    switch (what) {
    case tracks_of::item:
        *ids = id;
        return 1;
    case tracks_of::album:
        return qn_online_gather_track_ids(
            qn_online_qobuz_pages,
            [&](int32_t limit, int32_t offset) -> void* {
                return qobuz_get_tracks_from_album(l.token, kCountry, id.c_str(), limit, offset,
                                                   nullptr);
            },
            false, ids);
    case tracks_of::playlist:
        return qn_online_gather_track_ids(
            qn_online_qobuz_pages,
            [&](int32_t limit, int32_t offset) -> void* {
                return qobuz_get_tracks_from_playlist(l.token, kCountry, id.c_str(), limit, offset,
                                                      nullptr);
            },
            true, ids);
    case tracks_of::artist:
    case tracks_of::none:
        break;
    }
    return 0;
}

// What a chooser key adds. The search form reads the source key's kind; the plain form tests
// the whole key, which always names a playlist last.
tracks_of chosen_tracks(sv key, bool search, const char16_t* service, bool qobuz) {
    const std::u16string s(service);
    if (search) {
        const sv text = after_hashes(key);
        if (backslashes(text) > 1 || has(text, s + u"search_tracks")) return tracks_of::item;
        if (has(text, s + u"search_albums")) return tracks_of::album;
        if (has(text, s + u"search_playlist")) return tracks_of::playlist;
        return qobuz ? tracks_of::none : tracks_of::artist;
    }
    if (has(key, u"_tracks")) return tracks_of::item;
    if (has(key, u"albums")) return tracks_of::album;
    if (has(key, u"artist")) return qobuz ? tracks_of::none : tracks_of::artist;
    if (has(key, u"playlist")) return tracks_of::playlist;
    return tracks_of::none;
}

// ---- Adding to a chosen playlist -------------------------------------------------------------

int32_t tidal_add_to_chosen(sv key, bool search, const qn_media_record& target) {
    qn_media_record item{};
    const int32_t held = chosen_item(kTidalChooser, &item);
    if (held <= 0) return held;
    const tidal_login l = tidal_credentials();
    const std::string uuid = narrow_path(target);
    owned<tidal_playlist> playlist(
        tidal_get_playlist_by_uuid(l.session, l.user, kCountry, uuid.c_str(), nullptr));
    if (!playlist) return -1;
    std::string ids;
    const int32_t n = tidal_track_ids(chosen_tracks(key, search, u"tidal_", false), item, l, &ids);
    if (n < 0) return -1;
    if (ids.empty()) return 0;
    // New tracks go after the playlist's own.
    return tidal_add_tracks_to_playlist(l.session, l.user, playlist->etag, uuid.c_str(),
                                        ids.c_str(), playlist->numberOfTracks, nullptr);
}

int32_t qobuz_add_to_chosen(sv key, bool search, const qn_media_record& target) {
    qn_media_record item{};
    const int32_t held = chosen_item(kQobuzChooser, &item);
    if (held <= 0) return held;
    // Only the user's own playlists take tracks: a foreign one fails before any request.
    const std::string owner = utf8_of(target.artist, int32_t(std::size(target.artist)));
    const std::string login = qobuz_login_name();
    if (login.empty() || owner != login) return -1;
    const qobuz_login l = qobuz_credentials();
    std::string ids;
    const int32_t n = qobuz_track_ids(chosen_tracks(key, search, u"qobuz_", true), item, l, &ids);
    int32_t result = n < 0 ? -1 : 0;
    if (n >= 0 && !ids.empty())
        result = qobuz_add_tracks_to_playlist(l.token, utf8_path(target).c_str(), ids.c_str(), nullptr);
    // The source list's cached table is stale once tracks went to a playlist from it.
    if (!search) qn_delete_folder_list(std::u16string(after_hashes(key)).c_str());
    return result;
}

// ---- Favourites -------------------------------------------------------------------------------

// One kind of row the favourites take: the key part that names it, the list tables it makes
// stale and the line logged when the service refuses.
// The kinds of row the favourites take, in the order the key is tested: the key part that
// names it and the line logged when the service refuses. The cached "<service>collect" list of
// the kind is stale after an addition.
struct favourite_kind {
    const char16_t* part;
    const char16_t* collect;
    const char* fail_line;
};
constexpr favourite_kind kKinds[] = {
    {u"_tracks", u"collect_tracks", "add tracks to favorite fail\n"},
    {u"_albums", u"collect_albums", "add albums to favorite fail\n"},
    {u"_artists", u"collect_artists", "add artists to favorite fail\n"},
    {u"_playlist", u"collect_playlist", nullptr},
};
enum : size_t { kTracks, kAlbums, kArtists, kPlaylist };

int32_t logged(int32_t result, size_t kind) {
    if (result != 0 && kKinds[kind].fail_line) qn_log_error(kTag, "%s", kKinds[kind].fail_line);
    return result;
}

int32_t tidal_favourite_add(size_t kind, const qn_media_record& r) {
    static constexpr decltype(&tidal_add_tracks_to_favorite) kCalls[] = {
        tidal_add_tracks_to_favorite, tidal_add_albums_to_favorite, tidal_add_artists_to_favorite,
        tidal_add_playlists_to_favorite};
    const tidal_login l = tidal_credentials();
    const std::string ids = kind == kPlaylist ? narrow_path(r) : std::to_string(r.id);
    return logged(kCalls[kind](l.session, l.user, kCountry, ids.c_str(), nullptr), kind);
}

int32_t qobuz_favourite_add(size_t kind, const qn_media_record& r) {
    const qobuz_login l = qobuz_credentials();
    const std::string id = utf8_path(r);
    if (kind == kPlaylist) return qobuz_subscribe_playlist_by_uuid(l.token, id.c_str(), nullptr);
    static constexpr decltype(&qobuz_add_tracks_to_favorite) kCalls[] = {
        qobuz_add_tracks_to_favorite, qobuz_add_albums_to_favorite, qobuz_add_artists_to_favorite};
    return logged(kCalls[kind](l.token, kCountry, id.c_str(), nullptr), kind);
}

void qobuz_drop_tables(const char16_t* prefix) {
    if (g_services.qobuz_drop_list_tables) g_services.qobuz_drop_list_tables(prefix);
}

// What an addition does on one service.
struct service_adds {
    const char16_t* prefix;  // "tidal_" or "qobuz_"
    int32_t (*to_chosen)(sv key, bool search, const qn_media_record& target);
    int32_t (*favourite)(size_t kind, const qn_media_record& r);
    void (*drop_tables)(const char16_t* prefix);
};
constexpr service_adds kTidalAdds = {u"tidal_", tidal_add_to_chosen, tidal_favourite_add,
                                     qn_tidal_drop_list_tables};
constexpr service_adds kQobuzAdds = {u"qobuz_", qobuz_add_to_chosen, qobuz_favourite_add,
                                     qobuz_drop_tables};

// The kind a search key adds: tracks for a second level or the track search, else the search's
// own kind; false (success without a request) for the rest.
bool search_kind(sv key, const std::u16string& service, size_t* kind) {
    if (backslashes(key) > 1 || has(key, service + u"search_tracks")) {
        *kind = kTracks;
    } else if (has(key, service + u"search_albums")) {
        *kind = kAlbums;
    } else if (has(key, service + u"search_artists")) {
        *kind = kArtists;
    } else {
        return false;
    }
    return true;
}

int32_t add(const service_adds& s, sv key, const qn_media_record& r) {
    const std::u16string p(s.prefix);
    const bool search = has(key, p + u"search");
    if (search && has(key, p + u"collect_playlist")) return s.to_chosen(key, true, r);
    size_t kind = 0;
    if (search) return search_kind(key, p, &kind) ? s.favourite(kind, r) : 0;
    if (has(key, p + u"collect_playlist") && !has(key, p + u"collect_playlist_tracks##"))
        return s.to_chosen(key, false, r);
    while (kind < std::size(kKinds) && !has(key, kKinds[kind].part)) ++kind;
    if (kind == std::size(kKinds)) return kNoMessage;
    const int32_t result = s.favourite(kind, r);
    s.drop_tables((p + kKinds[kind].collect).c_str());
    return result;
}

// ---- Removal ----------------------------------------------------------------------------------

int32_t tidal_remove_from_playlist(const char* list_name, const tidal_login& l) {
    qn_media_record parent{};
    int32_t index = -1;
    if (!parent_playlist(list_name, &parent, &index)) return -1;
    const std::string uuid = narrow_path(parent);
    owned<tidal_playlist> playlist(
        tidal_get_playlist_by_uuid(l.session, l.user, kCountry, uuid.c_str(), nullptr));
    if (!playlist) return -1;
    const std::string at = std::to_string(index);
    qn_log_debug(kTag, "music\n");
    return tidal_del_tracks_from_playlist(l.session, playlist->etag, uuid.c_str(), at.c_str(),
                                          nullptr);
}

// The service removes a playlist's entry by its playlist-track id (kept in the row's ck_id from
// the playlist's track list), not by the track id: a row without one is not sent.
int32_t qobuz_remove_from_playlist(const char* list_name, const qn_media_record& r,
                                   const qobuz_login& l) {
    qn_media_record parent{};
    int32_t index = -1;
    if (!parent_playlist(list_name, &parent, &index) || r.ck_id <= 0) return -1;
    qn_log_debug(kTag, "music\n");
    const std::string entry = std::to_string(r.ck_id);
    return qobuz_del_tracks_from_playlist(l.token, utf8_path(parent).c_str(), entry.c_str(), nullptr);
}

// A public playlist is only followed: it leaves the favourites. A private one is the user's own
// and is deleted.
int32_t tidal_remove_playlist(const qn_media_record& r, const tidal_login& l) {
    const std::string uuid = narrow_path(r);
    owned<tidal_playlist> playlist(
        tidal_get_playlist_by_uuid(l.session, l.user, kCountry, uuid.c_str(), nullptr));
    if (!playlist) return -1;
    if (playlist->publicPlaylist)
        return tidal_del_playlists_from_favorite(l.session, l.user, uuid.c_str(), nullptr);
    return tidal_del_playlist(l.session, playlist->etag, uuid.c_str(), nullptr);
}

int32_t tidal_remove(sv key, const char* list_name, const qn_media_record& r) {
    const tidal_login l = tidal_credentials();
    const std::string id = std::to_string(r.id);
    if (has(key, u"_tracks") && has(key, u"playlist_tracks"))
        return tidal_remove_from_playlist(list_name, l);
    if (has(key, u"_tracks")) return tidal_del_tracks_from_favorite(l.session, l.user, id.c_str(), nullptr);
    if (has(key, u"_albums")) return tidal_del_albums_from_favorite(l.session, l.user, id.c_str(), nullptr);
    if (has(key, u"_artists")) return tidal_del_artists_from_favorite(l.session, l.user, id.c_str(), nullptr);
    if (has(key, u"_playlist")) return tidal_remove_playlist(r, l);
    return kNoMessage;
}

int32_t qobuz_remove(sv key, const char* list_name, const qn_media_record& r) {
    const qobuz_login l = qobuz_credentials();
    const std::string id = utf8_path(r);
    if (has(key, u"_tracks") && has(key, u"playlist_tracks"))
        return qobuz_remove_from_playlist(list_name, r, l);
    if (has(key, u"_tracks")) return qobuz_del_tracks_from_favorite(l.token, id.c_str(), nullptr);
    if (has(key, u"_albums")) return qobuz_del_albums_from_favorite(l.token, id.c_str(), nullptr);
    if (has(key, u"_artists")) return qobuz_del_artists_from_favorite(l.token, id.c_str(), nullptr);
    if (has(key, u"_playlist")) {
        // The user's own playlist is deleted; someone else's is unfollowed.
        const std::string owner = utf8_of(r.artist, int32_t(std::size(r.artist)));
        const std::string login = qobuz_login_name();
        if (!login.empty() && owner == login) return qobuz_del_playlist(l.token, id.c_str(), nullptr);
        return qobuz_unsubscribe_playlist_by_uuid(l.token, id.c_str(), nullptr);
    }
    return kNoMessage;
}

enum class service { none, tidal, qobuz };
service service_of(const char16_t* key) {
    const sv k = key ? sv(key) : sv();
    if (k.starts_with(u"tidal_")) return service::tidal;
    if (k.starts_with(u"qobuz_")) return service::qobuz;
    return service::none;
}

const qn_list_thread_actions kActions = {
    .add = qn_online_favourite_add,
    .remove = qn_online_favourite_remove,
};

}  // namespace

void qn_online_edits_set_services(const qn_online_edit_services* services) {
    g_services = services ? *services : qn_online_edit_services{};
}

void qn_online_edits_install(void) { qn_list_thread_set_actions(&kActions); }

int32_t qn_online_favourite_add(const char16_t* key, const char*, const qn_media_record* item) {
    const service s = service_of(key);
    if (item && s != service::none)
        post_outcome(add(s == service::tidal ? kTidalAdds : kQobuzAdds, key, *item),
                     QN_MSG_ADD_SUCCESS, QN_MSG_ADD_FAIL);
    return 0;
}

int32_t qn_online_favourite_remove(const char16_t* key, const char* list_name,
                                   const qn_media_record* item) {
    const service s = service_of(key);
    if (item && s != service::none)
        post_outcome(s == service::tidal ? tidal_remove(key, list_name, *item)
                                         : qobuz_remove(key, list_name, *item),
                     QN_MSG_RM_SUCCESS, QN_MSG_RM_FAIL);
    return 0;
}

void qn_online_edit_capture(qn_activity* activity, const char* list_name) {
    edit_snapshot s;
    s.tidal_held = live_chosen_item(activity, kTidalChooser, &s.tidal_item);
    s.qobuz_held = live_chosen_item(activity, kQobuzChooser, &s.qobuz_item);
    if (live_parent_playlist(activity, list_name, &s.parent, &s.track_index))
        std::snprintf(s.parent_of, sizeof s.parent_of, "%s", list_name);
    std::lock_guard<std::mutex> hold(g_snapshot_lock);
    g_snapshot = s;
}
