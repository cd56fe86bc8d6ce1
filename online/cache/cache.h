// The local cache of the streaming services: model objects kept as rows of "tidal.db" in a
// folder the caller names, so pictures need not be fetched again. Two value-object classes front
// the one file: `tidal_cache` keeps albums, artists, images, playlists and tracks, `qobuz_cache`
// images only; both use the same six tables, so a picture stored by either is found by either.
//
// Answers: 0 done, 1 the statement ran but did not complete (a stored key, another connection's
// write lock: there is no busy wait), -1 refused before running; lookups answer a new object or
// list the caller owns, or null. A cache object belongs to the thread that opened it; several
// objects, on several threads, may have the same file open.
#pragma once

#include <cstdint>

#include "online/model/model.h"
#include "online/value/value.h"

struct sqlite3;

#define STREAM_CACHE_RECORD(T)                                              \
    const obj_class* cls;                                                   \
    sqlite3* db; /* null while no file is open */                           \
    char* path;  /* owned copy of the open file's path */                   \
    int32_t (*clear)(T * self, const obj_class* cls);                       \
    int32_t (*clear_all)(T * self);                                         \
    int32_t (*del)(T * self, const obj_class* cls, const void* key);        \
    int32_t (*drop)(T * self, const obj_class* cls);                        \
    void* (*get)(T * self, const obj_class* cls, const void* key);          \
    obj_list* (*get_list)(T * self, const obj_class* cls, const void* key); \
    obj_list* (*get_all)(T * self, const obj_class* cls);                   \
    int32_t (*get_version)(T * self);                                       \
    int32_t (*set_limit)(T * self, const obj_class* cls, int32_t count);    \
    int32_t (*open_file)(T * self, const char* path);                       \
    int32_t (*put)(T * self, void* object_or_list);                         \
    int32_t (*set_version)(T * self, int32_t value)

struct tidal_cache {
    STREAM_CACHE_RECORD(tidal_cache);
};
struct qobuz_cache {
    STREAM_CACHE_RECORD(qobuz_cache);
};

// Construct argument: the file's path (null: no object).
extern const obj_class tidal_cache_class;
extern const obj_class qobuz_cache_class;

// Keys: a pointer to a signed 32-bit id for albums, artists and tracks; the UTF-8 uuid for
// images and playlists.

// "<folder>/tidal.db" (at most 255 characters); null for a null folder. The object comes back
// even when the file can't be opened: every operation of it then fails.
tidal_cache* tidal_cache_open(const char* folder);
qobuz_cache* qobuz_cache_open(const char* folder);
void tidal_cache_close(tidal_cache* cache);
void qobuz_cache_close(qobuz_cache* cache);

// Null-safe calls of the operations: a null cache answers -1 (null for the lookups).
#define STREAM_CACHE_WRAPPERS(P, T)                                          \
    int32_t P##_clear(T* cache, const obj_class* cls);                       \
    int32_t P##_clear_all(T* cache);                                         \
    int32_t P##_delete(T* cache, const obj_class* cls, const void* key);     \
    int32_t P##_drop(T* cache, const obj_class* cls);                        \
    void* P##_get(T* cache, const obj_class* cls, const void* key);          \
    obj_list* P##_get_list(T* cache, const obj_class* cls, const void* key); \
    obj_list* P##_get_all(T* cache, const obj_class* cls);                   \
    int32_t P##_get_version(T* cache);                                       \
    int32_t P##_set_limit(T* cache, const obj_class* cls, int32_t count);    \
    int32_t P##_open_file(T* cache, const char* path);                       \
    int32_t P##_put(T* cache, void* object_or_list);                         \
    int32_t P##_set_version(T* cache, int32_t value);
STREAM_CACHE_WRAPPERS(tidal_cache, tidal_cache)
STREAM_CACHE_WRAPPERS(qobuz_cache, qobuz_cache)
#undef STREAM_CACHE_WRAPPERS
