// INTERIM until the book database and the playlists exist: the least the database core and
// the list tables need of them. Their own files replace this one.
#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"

// No book database yet: every operation answers as when "book.db" cannot be opened.
int32_t qn_book_op(const char*, void*) { return -1; }

// No playlist tables yet: no key names one.
int32_t qn_get_playlist_id_by_path(const char16_t*) { return -1; }
int32_t qn_get_playlist_song_count(const char16_t*) { return 0; }

// A new playlist's own table m3u_<id>, the same shape as a list table.
int32_t create_playlist_table(const qn_media_record* record) {
    if (!record) return 1;
    return qn_create_media_shaped_table("m3u_", record->id);
}
