// INTERIM until the book database and the folder list tables exist:
// the least the database core needs of them. Their own files replace this one.
#include "musicdb/db_private.h"
#include "musicdb/music_db_read.h"

namespace {
int32_t g_walk_mode = -1;  // guarded by the database lock
}

// No book database yet: every operation answers as when "book.db" cannot be opened.
int32_t qn_book_op(const char*, void*) { return -1; }

// No folder list tables yet: nothing to drop.
int32_t qn_delete_folder_list(const char16_t*) { return 0; }

int32_t qn_music_db_scan_walk_mode(void) {
    qn_musicdb::db_guard guard;
    return g_walk_mode;
}

void qn_music_db_set_scan_walk_mode(int32_t mode) {
    qn_musicdb::db_guard guard;
    g_walk_mode = mode;
}

// No list tables or playlist tables yet: no key names one.
int32_t qn_get_table_id_by_path(const char16_t*) { return -1; }
int32_t qn_get_playlist_id_by_path(const char16_t*) { return -1; }
int32_t qn_get_playlist_song_count(const char16_t*) { return 0; }
