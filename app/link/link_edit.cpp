// Editing lists from a controller: adding songs or whole lists to the favourites or a playlist,
// removing entries from a list, deleting entries with their files or folders, and creating,
// deleting and renaming playlists. The edits use the same database, playlist and player calls
// as the player's own list screens; the player keeps its place in the list it plays by its song,
// told of every removal by the database.
//
// A track id is acted on only when the row it loads is the one it names (path and cue number):
// a track id naming no row would otherwise load the list's first row, and delete that. Only
// entries really removed count, and they move to the front of the request's array, because the
// reply echoes the first N texts of that array. Paths that are deleted lie below the root of
// drive a, b or c.
//
// A song deleted with its file leaves the library and every list of it, whichever list it was
// deleted from; the player lets go of the file first, and when it played the song from that
// list the row now in its place plays, as after the player's own removal. The deletion is noted
// beside the database before the file goes (a crash between file and rows leaves no row).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/explorer/explorer.h"
#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "musicdb/playlists.h"
#include "musicdb/system_lists.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/system/list.h"

namespace {

using sv = std::u16string_view;

constexpr int32_t kNameUnits = 128;
constexpr int32_t kCollect = 11;
constexpr int32_t kHistory = 15;
constexpr const char16_t* kPlaylistFolder = u"a:\\playlist\\";

// The playlist and explorer code send no list-changed signal of their own while it is set: the
// controller asked for the change and knows of it.
struct transfer_scope {
    transfer_scope() { bluetooth_orlo_set_transfer(1); }
    ~transfer_scope() { bluetooth_orlo_set_transfer(0); }
    transfer_scope(const transfer_scope&) = delete;
    transfer_scope& operator=(const transfer_scope&) = delete;
};

struct parsed_key {
    int32_t code = 0;
    char16_t first[kNameUnits] = {};
    char16_t second[kNameUnits] = {};
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
};

parsed_key parse(const char16_t* key) {
    parsed_key k;
    k.code = bluetooth_orlo_parse_safe_key(key, k.first, k.second, k.db_key);
    return k;
}

bool streaming_source(std::string_view key) {
    for (std::string_view prefix : {"tidal_", "qobuz_", "dlna", "net_radio"})
        if (key.starts_with(prefix)) return true;
    return false;
}

std::u16string player_key() {
    char16_t key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    key[BLUETOOTH_ORLO_TEXT_UNITS - 1] = 0;
    return key;
}

qn_media_record player_record() {
    qn_media_record r{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
    return r;
}

// The path of the file the player has open (or last had: a song that failed keeps it).
std::u16string player_source() {
    char16_t path[1024] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_SOURCE, path, nullptr);
    path[1023] = 0;
    return path;
}

std::u16string playlist_path(const char16_t* db_key) {
    char16_t path[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    std::copy_n(db_key, std::char_traits<char16_t>::length(db_key), path);
    qn_m3ulist_make_path(path);
    return path;
}

void set_last_edited(const char16_t* text) { bluetooth_orlo_set_text(2, text); }
void lists_changed() { qn_gui_post_message(QN_MSG_CONNECT_LIST_REFRESH); }

// ---- Adding ---------------------------------------------------------------------------------

// A song of the source list into the target: the rows gained.
int32_t add_track(const char* track_id, const char* source, const char16_t* target) {
    qn_media_record r{};
    bluetooth_orlo_parse_track_uuid(track_id, r.path, r.name, &r.cue_id);
    std::u16string source16;
    if (!bluetooth_orlo_device_path_is_safe(r.path) || !bluetooth_orlo_utf16_of(source, &source16))
        return 0;
    const parsed_key from = parse(source16.c_str());
    qn_select_record_by_path(from.db_key, &r);
    // A folder's or playlist file's song may not be in the library: its tags come from the file.
    // One the library holds goes in as the library holds it.
    if ((from.code == BLUETOOTH_ORLO_LIST_FOLDER || from.code == BLUETOOTH_ORLO_LIST_PLAYLIST) &&
        !qn_take_library_row(&r) && qn_music_player_complete_record(&r) == -1)
        return 0;
    const int32_t added = qn_add_to_playlist(target, &r);
    if (sv(target) == u"collect") qn_gui_post_message(QN_MSG_SONG_COUNT);
    return added;
}

int32_t add_to_playlist(const char* source, const char* target, const char* const* items,
                        uint32_t count) {
    if (!source || !target || streaming_source(source)) return -1;
    std::u16string target16;
    if (!bluetooth_orlo_utf16_of(target, &target16)) return 0;
    const parsed_key to = parse(target16.c_str());
    int32_t result = 0;
    for (uint32_t i = 0; items && i < count; ++i) {
        const std::string_view item(items[i] ? items[i] : "");
        if (item.find("<cue_id>-4") != item.npos) continue;  // a book chapter
        if (!item.starts_with("<path>")) {
            std::u16string list;
            if (!bluetooth_orlo_utf16_of(items[i], &list)) continue;
            char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
            int32_t code = 0;
            bluetooth_orlo_list_count(list.c_str(), &code, db_key);
            if (code != BLUETOOTH_ORLO_LIST_NONE)
                result += qn_copy_list_to_playlist(db_key, to.db_key);
            continue;
        }
        result += add_track(items[i], source, to.db_key);
    }
    set_last_edited(to.db_key);
    lists_changed();
    return result;
}

// ---- Removing one entry ---------------------------------------------------------------------

int32_t remove_from_playlist(const qn_media_record& row, const char16_t* db_key) {
    transfer_scope transfer;
    const std::u16string path = playlist_path(db_key);
    const qn_media_record playing = player_record();
    if (sv(playing.path) == row.path && playing.cue_id == row.cue_id) qn_music_player_close();
    const int32_t result = qn_m3ulist_remove_song(&row, path.c_str());
    if (player_key() == path) qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, 0);
    return result;
}

int32_t remove_from_kept_list(const qn_media_record& row, const char16_t* table) {
    const int32_t result = qn_delete_music_db(table, &row);
    if (sv(table) == u"collect") qn_gui_post_message(QN_MSG_SONG_COUNT);
    return result;
}

int32_t remove_from_library(const qn_media_record& row, const char16_t* db_key) {
    // The file stays: the player stops for the row only when it plays it from this very list
    // (the same song playing from another list plays on), and the row now in its place plays.
    const bool playing = player_source() == row.path && player_key() == db_key;
    if (playing) qn_music_player_close();
    // The player hears of the row from the database and keeps its place by its song.
    const int32_t result = qn_music_db_remove_song(&row, nullptr, db_key);
    if (playing) qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, 0);
    return result;
}

// Removal by list code: 0 when the entry left its list. With its file gone, a song leaves the
// library and every list of it, whichever list it was deleted from (the favourites, the
// history, a playlist), as the player's own removal with the file takes it.
int32_t remove_entry(int32_t code, const char16_t* db_key, const qn_media_record& row,
                     bool file_gone) {
    if (code == BLUETOOTH_ORLO_LIST_PLAYLIST) {
        const int32_t result = remove_from_playlist(row, db_key);
        if (file_gone) {
            qn_music_db_remove_song(&row, nullptr, u"all");
            qn_gui_post_message(QN_MSG_SONG_COUNT);
        }
        return result;
    }
    if (!file_gone && code == kCollect) return remove_from_kept_list(row, u"collect");
    if (!file_gone && code == kHistory) return remove_from_kept_list(row, u"history");
    const int32_t result = remove_from_library(row, db_key);
    // The song may have been a favourite: the favourites' count is told.
    if (file_gone) qn_gui_post_message(QN_MSG_SONG_COUNT);
    return result;
}

// ---- Removing and deleting entries ----------------------------------------------------------

// What one entry became: handled (it counts and is echoed) or passed over.
using entry_action = bool (*)(const parsed_key& list, const qn_media_record& row);

bool remove_action(const parsed_key& list, const qn_media_record& row) {
    return remove_entry(list.code, list.db_key, row, false) == 0;
}

// A song with its file. The file goes before its rows, as the player's own removals do it: a
// library update running meanwhile never writes back the rows of a file still there when they
// went.
bool delete_song(const parsed_key& list, const qn_media_record& row) {
    if (!qf_is_deletable_path(row.path)) return false;
    // The player lets go of the file, open or held after a failure.
    const bool playing = player_source() == row.path;
    if (playing) qn_music_player_close();
    const bool playlist = list.code == BLUETOOTH_ORLO_LIST_PLAYLIST;
    const std::u16string key = playlist ? playlist_path(list.db_key) : list.db_key;
    const int64_t note = qn_music_db_note_file_removal(&row, key.c_str());
    // A file already gone from the drive was not deleted here, but its rows go; one the drive
    // still holds keeps them.
    const bool deleted = qfremove(row.path) == 0;
    if (!deleted && qfaccessW(row.path, 0) == 0) {
        qn_music_db_file_removal_done(note);
        return false;
    }
    remove_entry(list.code, list.db_key, row, true);
    qn_music_db_file_removal_done(note);
    // Played from this list: the row now in its place plays (a playlist reloads by itself).
    if (playing && !playlist && player_key() == key)
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, 0);
    return deleted;
}

bool delete_action(const parsed_key& list, const qn_media_record& row) {
    if (row.has_child_file == 0) return delete_song(list, row);
    if (row.has_child_file != 3) return false;
    // A folder row names the folder's pattern; a storage row ("a") names no folder at all.
    const sv path(row.path);
    const size_t cut = path.rfind(u'\\');
    if (cut == sv::npos) return false;
    const std::u16string folder(path.substr(0, cut));
    if (!qf_is_deletable_path(folder.c_str())) return false;
    transfer_scope transfer;
    // Noted before the folder goes, as a list's removal notes it: a crash between files and rows
    // leaves no row, and the settling takes the songs that went out of every playlist.
    const int64_t note = qn_music_db_note_file_removal(&row, list.db_key);
    const int32_t deleted = delete_dir(folder.c_str());
    qn_explorer_after_delete(row.path, list.db_key);
    qn_music_db_file_removal_done(note);
    return deleted == 0;
}

int32_t edit_entries(const char* key, const char** ids, uint32_t count, entry_action act) {
    std::u16string key16;
    if (!bluetooth_orlo_utf16_of(key, &key16)) return 0;
    parsed_key list;
    bluetooth_orlo_list_count(key16.c_str(), &list.code, list.db_key);
    uint32_t handled = 0;
    for (uint32_t i = 0; ids && i < count; ++i) {
        const char* id = ids[i] ? ids[i] : "";
        qn_media_record row{};
        if (!bluetooth_orlo_load_track_row(key16.c_str(), id, &row)) continue;
        if (!act(list, row)) continue;
        // The reply echoes the first N texts: the handled ones, in their order.
        std::swap(ids[handled], ids[i]);
        ++handled;
    }
    set_last_edited(list.db_key);
    lists_changed();
    return int32_t(handled);
}

int32_t remove_from_list(const char* key, const char** ids, uint32_t count) {
    return edit_entries(key, ids, count, remove_action);
}

int32_t delete_from_list(const char* key, const char** ids, uint32_t count) {
    return edit_entries(key, ids, count, delete_action);
}

// ---- Playlists ------------------------------------------------------------------------------

int32_t create_playlist(const char* key) {
    std::u16string key16;
    if (!key || !bluetooth_orlo_utf16_of(key, &key16)) return -1;
    const parsed_key k = parse(key16.c_str());
    int32_t result = -1;
    if (k.code == BLUETOOTH_ORLO_LIST_PLAYLIST && k.first[0]) {
        transfer_scope transfer;
        if (qn_m3ulist_name_is_valid(k.first)) result = qn_m3ulist_create(kPlaylistFolder, k.first);
    }
    set_last_edited(u"m3u");
    lists_changed();
    return result;
}

// One list deleted; `out` (260 units) names the kind of list it was.
int32_t delete_list(const char16_t* key, char16_t* out) {
    int32_t code = 0;
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    bluetooth_orlo_list_count(key, &code, db_key);
    const sv db(db_key);
    switch (code) {
    case 6:  // an album
    case 9:  // all songs of an artist
    case 7:  // all songs of a genre
    {
        if (player_key() == db) qn_music_player_close();
        const size_t cut = db.rfind(u'\\');
        const sv kind = db.substr(0, cut == sv::npos ? db.size() : cut);
        std::copy(kind.begin(), kind.end(), out);
        out[kind.size()] = 0;
        return delete_record_from_ab_ar_gn(db_key);
    }
    case BLUETOOTH_ORLO_LIST_PLAYLIST: {
        char16_t playing[BLUETOOTH_ORLO_TEXT_UNITS] = {};
        const std::u16string now = player_key();
        std::copy_n(now.c_str(), std::min<size_t>(now.size(), BLUETOOTH_ORLO_TEXT_UNITS - 1),
                    playing);
        qn_m3ulist_make_path(playing);
        if (qn_music_player_is_open() && db == playing) qn_music_player_close();
        std::memcpy(out, u"m3u", sizeof u"m3u");
        transfer_scope transfer;
        return qn_m3ulist_remove(db_key);
    }
    default:
        return 0;
    }
}

int32_t delete_playlists(const char* const* keys, uint32_t count) {
    char16_t last[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    for (uint32_t i = 0; keys && i < count; ++i) {
        std::u16string key;
        if (bluetooth_orlo_utf16_of(keys[i], &key)) delete_list(key.c_str(), last);
    }
    set_last_edited(last);
    lists_changed();
    return int32_t(count);
}

int32_t rename_playlist(const char* key, const char* name) {
    std::u16string key16;
    std::u16string name16;
    set_last_edited(u"");
    if (!bluetooth_orlo_utf16_of(key, &key16) || !bluetooth_orlo_utf16_of(name, &name16)) return 1;
    const parsed_key k = parse(key16.c_str());
    if (k.code != BLUETOOTH_ORLO_LIST_PLAYLIST) return 0;
    if (!qn_m3ulist_name_is_valid(name16.c_str())) return 1;
    const std::u16string from = kPlaylistFolder + std::u16string(k.first) + u".m3u";
    return qn_rename_playlist(from.c_str(), (name16 + u".m3u").c_str()) == 0 ? 0 : 1;
}

}  // namespace

int32_t bluetooth_orlo_add_to_playlist(const char* source, const char* target,
                                       const char* const* items, uint32_t count) {
    return add_to_playlist(source, target, items, count);
}
int32_t bluetooth_orlo_remove_from_playlist(const char* key, const char** ids, uint32_t count) {
    return remove_from_list(key, ids, count);
}
int32_t bluetooth_orlo_delete_from_playlist(const char* key, const char** ids, uint32_t count) {
    return delete_from_list(key, ids, count);
}
int32_t bluetooth_orlo_create_playlist(const char* key) { return create_playlist(key); }
int32_t bluetooth_orlo_delete_playlists(const char* const* keys, uint32_t count) {
    return delete_playlists(keys, count);
}
int32_t bluetooth_orlo_rename_playlist(const char* key, const char* name) {
    return rename_playlist(key, name);
}
