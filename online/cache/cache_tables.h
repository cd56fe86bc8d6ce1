// The tables of the streaming cache: one row per cached model class naming its table, its key
// and its columns in the order of the CREATE statement, each column with the field it holds.
// Statements are made from these names, so a column list exists once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "online/value/value.h"

namespace stream_cache {

enum class col : uint8_t {
    i32,           // INT: a 32-bit field
    text,          // TEXT: an owned UTF-8 field
    real,          // FLOAT: a double field
    artist_ids,    // TEXT: the ids of the artist list at the offset
    artist_names,  // TEXT: the names of that list
    ref_id,        // INT: the id of the album reference at the offset
    ref_title,     // TEXT: its title
    ref_cover,     // TEXT: its cover
    blob,          // BLOB: the picture bytes (dataSize is the column before)
};

struct column {
    const char* name;
    col kind;
    size_t offset;
};

enum table_index : int { ALBUM, ARTIST, IMAGE, PLAYLIST, TRACK, TABLE_COUNT };

struct table {
    const char* name;
    const char* key;  // key column
    bool id_key;      // the key is a 32-bit id (else a uuid text)
    const column* columns;
    int count;
};

extern const table kTables[TABLE_COUNT];
extern const char* const kCreate[6];

}  // namespace stream_cache
