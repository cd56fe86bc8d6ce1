// The song lists the system keeps itself: favourites, the play history and the recently added
// songs; the delete by list key; and the removal of songs and folders from the library.
//
// Every call holds the database lock; the ones that write several statements run in one
// transaction. Songs are matched by exact path (LIKE values are escaped) and cue_id.
#pragma once

#include <cstdint>
#include <functional>

#include "musicdb/media_record.h"

// Deletes by key: "history", "recent", "collect", "collect_op" (the record's path and cue_id),
// "history_offset" / "recent_offset" (the oldest row), "bookmark=..." (the bookmark whose id is
// the record's), "book", "book_collect", "book_recent" (by path). 0, SQLite's answer on a
// failure, 21 for an unknown key.
int32_t qn_delete_music_db(const char16_t* key, const qn_media_record* record);
// A played song becomes the newest history row; at most one row is trimmed per call.
int32_t qn_update_history_table(const qn_media_record* record, int32_t limit);
// A newly found file becomes a recently-added row with its file times.
int32_t qn_update_recent_table(const qn_media_record* record, int32_t limit, int64_t ctime,
                               int64_t mtime);
// Adds what a list row stands for (a song, a folder's songs, a playlist file's entries) to the
// favourites, each song as the library holds it (else completed from its file): the answer of
// the last favourites insert, 0 when none was made.
int32_t qn_add_list_to_collect(qn_media_record* record);

// Removing from the library what the caller deleted from the drive. The key is the list the
// song or folder was shown in ("all" or a folder list's key). 0; -1 for a null argument.
int32_t qn_music_db_remove_song(const qn_media_record* record, void* unused, const char16_t* key);
// pattern: the folder's path followed by "\%".
int32_t qn_music_db_remove_path(const char16_t* pattern, void* unused, const char16_t* key);
// A file (a folder for a record with has_child_file 3) about to be deleted from the drive, its
// rows to be taken out after it, from list `key` (a list key, "collect", a playlist's path):
// noted first, beside the database and synced, so that a crash between the two steps leaves the
// note, and the next open of the database takes out the rows of a file that went (from the
// library and every list of it, as qn_music_db_remove_song takes them, from the list `key`
// names and every playlist; a folder's songs). The note's number, or 0 when it could not be
// noted.
int64_t qn_music_db_note_file_removal(const qn_media_record* record, const char16_t* key);
// The rows are out, or the file stayed and keeps them: a song whose file is gone (each song of
// a folder whose file is gone) leaves every playlist here, in one transaction, and the
// playlists' hook hears of the rows (qn_playlist_set_hooks; call this without the database
// lock). The note is settled once what was written is committed (with a library update's
// transaction, when one is open), and leaves the journal once that commit is on the disk. 0
// does nothing.
void qn_music_db_file_removal_done(int64_t note);
// The removal journal's flushes to the disk since the start: all of them, those made while the
// caller held the database lock (every list's page read waits meanwhile), and those of the
// journal's folder (its entry made, renamed or removed).
struct qn_removal_sync_counts {
    int64_t all;
    int64_t under_db_lock;
    int64_t folders;
};
void qn_music_db_removal_syncs(qn_removal_sync_counts* out);
void qn_music_db_decrement_categories(const qn_media_record* record);
void qn_music_db_drop_orphan_format(const qn_media_record* record);

// ---- What these lists need of higher modules -------------------------------------------
// Filled by the playback module at start-up; an absent entry does nothing.
struct qn_system_list_hooks {
    // Completes a song record with its tags and format facts.
    int32_t (*complete_record)(qn_media_record* record);
    // Adds the entries of a playlist file to playlist `id` (-1: the favourites).
    int32_t (*m3ulist_import_to_playlist_table)(const char16_t* path, int32_t id);
};
void qn_system_list_set_hooks(const qn_system_list_hooks* hooks);  // null clears them
// Every song row of a folder's list (found, or built for the call and dropped again), read in
// blocks; a song the library holds comes as the library's row, another plain song is completed
// from its file first. Folder and playlist-file rows are passed over.
void qn_for_each_folder_song(const char16_t* folder,
                             const std::function<void(qn_media_record*)>& each);
// Hands a playlist file to the import hook (not under the lock): its answer, -1 without a hook.
int32_t qn_system_list_import_file(const char16_t* path, int32_t id);
