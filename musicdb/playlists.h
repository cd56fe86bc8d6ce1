// Playlists: PLAYLIST_TABLE rows and each playlist's own table m3u_<id>, found by their path
// "a:\playlist\<file name>"; adding songs, renaming, copying lists in, the playlist files found
// by the scan, the exchange folder "a:\playlist_data\" and the backup "a:\playlist.orlo".
//
// Every call holds the database lock; the ones that write several statements run in one
// transaction. A playlist path names one playlist exactly (its LIKE value is escaped).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "musicdb/media_record.h"

inline constexpr const char16_t* QN_PLAYLIST_FOLDER = u"a:\\playlist\\";
inline constexpr const char16_t* QN_PLAYLIST_EXCHANGE = u"a:\\playlist_data\\";
inline constexpr const char* QN_PLAYLIST_BACKUP = "a:\\playlist.orlo";

// Whether a list key names a saved playlist: "a:\playlist\<file>.m3u" or ".m3u8" (any case),
// whose name holds no "\". A folder of the card under the same name ("a:\playlist\*",
// "a:\playlist\Live\*") is a folder list like any other, and a playlist file in one
// ("a:\playlist\Live\mix.m3u") a playlist-file list.
inline bool qn_is_playlist_key(const char16_t* key) {
    if (!key) return false;
    const std::u16string_view k(key);
    if (!k.starts_with(QN_PLAYLIST_FOLDER)) return false;
    if (k.find(u'\\', std::u16string_view(QN_PLAYLIST_FOLDER).size()) != k.npos) return false;
    auto ends_ci = [&k](std::u16string_view tail) {
        if (k.size() < tail.size()) return false;
        for (size_t i = 0; i < tail.size(); ++i) {
            char16_t c = k[k.size() - tail.size() + i];
            if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
            if (c != tail[i]) return false;
        }
        return true;
    };
    return ends_ci(u".m3u") || ends_ci(u".m3u8");
}

// Answers of the sync's conflict question.
enum qn_playlist_conflict_action : int32_t {
    QN_CONFLICT_UNANSWERED = 0,
    QN_CONFLICT_IGNORE = 1,
    QN_CONFLICT_COVER = 2,
    QN_CONFLICT_RESERVE = 3,
    QN_CONFLICT_STOP = 4,
};
// Asks about a file whose playlist exists (base name); blocks until answered, leaving the
// action and the "for all" box.
using qn_playlist_conflict_ask = int32_t (*)(const char16_t* base_name, int32_t* action,
                                             int32_t* for_all);

// A name a playlist may take: no '\', '/', ':', '*' or control character, not "." or "..",
// not empty.
bool qn_playlist_name_is_valid(const char16_t* name);

int32_t qn_get_playlist_path_by_id(char16_t* destination, int32_t id);  // 0
int32_t qn_delete_playlist_table(const char16_t* path);                  // 0
int32_t qn_remove_record_from_m3u_table(const qn_media_record* record, const char16_t* path);
// 0; -1 when the new name is refused or the path names no playlist.
int32_t qn_rename_playlist(const char16_t* old_path, const char16_t* new_file_name);
// One song into playlist id: 0 added, 1 already there, 2 failed.
int32_t qn_import_m3u_records(int32_t id, const qn_media_record* record);
// What a list row stands for into a playlist: 0 added, -1 already there or another kind.
int32_t qn_insert_into_m3u_table(const qn_media_record* record, const char16_t* path);
// Rows gained by the favourites ("collect") or the playlist of the key.
int32_t qn_add_to_playlist(const char16_t* key, const qn_media_record* record);
// A library sub-list into the favourites or a playlist: the songs not there yet, numbered on
// from the largest id. The rows gained.
int32_t qn_copy_list_to_playlist(const char16_t* source, const char16_t* destination);
// The playlist files the scan listed in M3U_TABLE become playlists (skipping known ones).
int32_t qn_import_scanned_playlists(void);
// Imports the playlist files of the exchange folder: 0; 1 when stopped (the conflict question's
// "stop", or qn_playlist_import_stop); -1 without the folder.
int32_t qn_sync_playlist_files(int32_t reserved, qn_playlist_conflict_ask ask);
// Stops (1) the running and every later import of playlist files (the exchange folder's load
// and the importers of the files' songs) at their next file or entry, or lets them run (0):
// power-off. The imports of the calling thread also stop once `*stop` is set (a load job's own
// flag, which Back sets); null watches nothing.
void qn_playlist_import_stop(int32_t on);
void qn_playlist_import_watch(const std::atomic<bool>* stop);
bool qn_playlist_import_stopped(void);
int32_t qn_backup_playlists(int32_t which, const char16_t* path);
int32_t qn_backup_playlist_database(void);  // 0, or -1
int32_t qn_export_playlist_files(const char16_t* path);  // 0; an empty path: every playlist
int32_t qn_copy_file(const char16_t* source, const char16_t* destination);  // 0, or -1

// ---- Songs whose files went (playlist_songs_gone.cpp) --------------------------------------
// A song whose file was deleted leaves every playlist, whichever list it was deleted from: the
// settling of its deletion's note (and the open that finishes a note a crash left) takes it out.
// A song as every list names it: its path and CUE index.
struct qn_playlist_song {
    std::u16string path;
    int32_t cue_id;
};
// A playlist that lost rows: its path and how many.
struct qn_playlist_loss {
    std::u16string playlist;
    int32_t rows;
};
// The songs below a folder (its path without a trailing "\") that any playlist holds, each once.
std::vector<qn_playlist_song> qn_playlist_songs_below(const char16_t* folder);
// Takes the songs out of every playlist in one transaction: the playlists that lost rows.
std::vector<qn_playlist_loss> qn_playlists_remove_songs(const std::vector<qn_playlist_song>& songs);
// Logs the rows each playlist lost and tells the hook. Called without the database lock.
void qn_playlists_tell_rows_gone(const std::vector<qn_playlist_loss>& lost);
// Filled by app/system: a playlist lost rows (the player playing it hears of them from the
// database itself, rows_leaving.h).
struct qn_playlist_hooks {
    void (*rows_gone)(const char16_t* playlist, int32_t rows);
};
void qn_playlist_set_hooks(const qn_playlist_hooks* hooks);  // null clears them

// ---- The import of a playlist file's songs ------------------------------------------------
// Into one song table: playlist id's, or the favourites' for -1. The begin reads the library's
// plain songs (by path, ASCII letters without case) and the table's rows once; each write is one
// transaction under one hold of the lock, adding the items in order, numbered on from the
// table's largest id, a song the table holds already (path and cue_id) passed over. A song the
// library holds is copied from its row: its facts are those the library's probe found. When
// anything wrote to the database since the job last looked (a library update between two
// blocks), the library's songs are found again by path before the next look-up or write. While a
// job lasts the write-ahead log is not folded back every thousand pages; its end does it once.
struct qn_song_import;
struct qn_song_import_item {
    const char16_t* path;           // a library song, copied from its row
    const qn_media_record* record;  // or, when set, this record as it stands
};
qn_song_import* qn_song_import_begin(int32_t id);  // null for an id of no table
bool qn_song_import_in_library(qn_song_import* job, const char16_t* path);
int32_t qn_song_import_write(qn_song_import* job, const qn_song_import_item* items,
                             int32_t n);  // the rows added
void qn_song_import_end(qn_song_import* job);
