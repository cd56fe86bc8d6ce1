// Internals of the streaming cache shared by its files.
#pragma once

#include <atomic>
#include <string>

#include "online/cache/cache.h"
#include "online/cache/cache_tables.h"

struct sqlite3_stmt;

namespace stream_cache {

inline constexpr size_t kIdsMax = 63;
inline constexpr size_t kNamesMax = 255;

// The two texts an artist list is stored as; `present` false binds both as NULL.
struct artist_texts {
    bool present = false;
    std::string ids, names;
};
artist_texts make_artist_texts(const obj_list* list);
// The references the two texts describe: as many as the shorter text has pieces.
obj_list* split_artist_texts(const char* ids, const char* names);

int bind_row(sqlite3_stmt* stmt, const table& t, void* object, artist_texts* texts);
// A new object of `cls` from the current row, or null (no memory, an image without its bytes).
void* read_row(sqlite3_stmt* stmt, const table& t, const obj_class* cls);

}  // namespace stream_cache
