// The cache classes: one implementation serves both services, told apart by a service record
// (its own class, the model classes it keeps and its row limits). Every statement is prepared,
// stepped and finalized within one call; no busy time-out is set, so a write that meets another
// connection's lock answers 1 at once instead of stalling a cover loader.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "online/cache/cache_private.h"

namespace stream_cache {
namespace {

// Stores model objects as rows of an SQLite file and reads them back, with one set of templates
// serving both the Tidal and the Qobuz cache class. A service record maps each model class to a
// table number and says which tables may be put to and read. A call goes from a public wrapper
// through a member set by install to an op_ template, which finds the table, builds the SQL and
// moves the fields with bind_row and read_row. Construction opens the file, creates the tables,
// then sets those members. Row limits belong to the service, so every open cache of it shares
// them.
struct service {
    const obj_class* own;
    // The index is the table number, used for kTables, keeps and limits as well. A class put at
    // another index would be written to the wrong table.
    const obj_class* classes[TABLE_COUNT];
    bool keeps[TABLE_COUNT];  // has rows for this class (Qobuz: images only)
    // A pointer, so that the limits can change while the service record itself stays const.
    std::atomic<int32_t>* limits;
    const char* image_select;
};

// trim takes anything below 1 as no limit, so nothing is trimmed until op_set_limit is called.
// They are atomic because one thread may set a limit while another is putting.
std::atomic<int32_t> g_tidal_limits[TABLE_COUNT] = {-1, -1, -1, -1, -1};
std::atomic<int32_t> g_qobuz_limits[TABLE_COUNT] = {-1, -1, -1, -1, -1};

const service kTidal = {&tidal_cache_class,
                        {&tidal_album_class, &tidal_artist_class, &tidal_image_class,
                         &tidal_playlist_class, &tidal_track_class},
                        {true, true, true, true, true},
                        g_tidal_limits,
                        "SELECT * FROM TIDAL_IMAGE WHERE uuid = ?"};
// The false entries stop puts and reads only. op_delete, op_clear and op_drop look at the table
// number alone, so they still act on those four tables.
const service kQobuz = {&qobuz_cache_class,
                        {&qobuz_album_class, &qobuz_artist_class, &qobuz_image_class,
                         &qobuz_playlist_class, &qobuz_track_class},
                        {false, false, true, false, false},
                        g_qobuz_limits,
                        "SELECT * FROM TIDAL_IMAGE WHERE uuid=?"};

// Finalizes on every way out, early returns included. A statement left open would make
// sqlite3_close refuse with SQLITE_BUSY.
struct stmt_deleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using statement = std::unique_ptr<sqlite3_stmt, stmt_deleter>;

// A null connection gives a null statement, which is how the operations come to fail on an object
// whose file did not open.
statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (db == nullptr || sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return statement(s);
}

// 0 when the statement completed, 1 when it ran but did not, -1 when it could not be prepared.
int32_t run(sqlite3* db, const std::string& sql, int32_t int_value = 0, bool bind = false) {
    statement s = prepare(db, sql);
    if (!s) return -1;
    // The flag decides, not the value, because 0 is a version that can be stored.
    if (bind) sqlite3_bind_int(s.get(), 1, int_value);
    return sqlite3_step(s.get()) == SQLITE_DONE ? 0 : 1;
}

// The table of a model class, tested in the order album, artist, image, playlist, track.
int table_of(const service& svc, const obj_class* cls) {
    if (cls == nullptr) return -1;
    for (int t = 0; t < TABLE_COUNT; ++t)
        if (cls == svc.classes[t]) return t;
    return -1;
}
// A put gets no class from its caller, so the object itself is asked; the first match in table
// order wins.
int table_of_object(const service& svc, const void* object) {
    for (int t = 0; t < TABLE_COUNT; ++t)
        if (obj_is_a(object, svc.classes[t])) return t;
    return -1;
}

// Columns a, b and c of table X give "INSERT INTO X(a,b,c) VALUES (?,?,?)". Parameters follow the
// order of t.columns, counted from 1, and bind_row has to number them the same way.
std::string insert_text(const table& t) {
    std::string names, marks;
    for (int c = 0; c < t.count; ++c) {
        if (c) names += ',';
        names += t.columns[c].name;
        marks += c ? ",?" : "?";
    }
    return "INSERT INTO " + std::string(t.name) + "(" + names + ") VALUES (" + marks + ")";
}

// Each text has exactly one parameter, the key, which bind_key fills as number 1.
std::string select_text(const service& svc, int t) {
    if (t == IMAGE) return svc.image_select;
    return "SELECT * FROM " + std::string(kTables[t].name) + " WHERE " + kTables[t].key + "=?";
}

std::string format_name(const char* format, const char* name) {
    // The longer format takes 50 characters besides the names, so two copies of a name of up to 38
    // characters still fit. The name is always passed twice; a format with a single %s ignores the
    // second.
    char text[128];
    std::snprintf(text, sizeof text, format, name, name);
    return text;
}

// The table decides what key points to: an int32_t where id_key is set, otherwise a
// zero-terminated string. The caller must pass the matching kind, as nothing here can check it.
int bind_key(sqlite3_stmt* s, const table& t, const void* key) {
    if (t.id_key) return sqlite3_bind_int(s, 1, *static_cast<const int32_t*>(key));
    const auto* text = static_cast<const char*>(key);
    // SQLITE_STATIC makes no copy, so the key must stay unchanged until the statement is done; the
    // operations finish with it before they return.
    return sqlite3_bind_text(s, 1, text, int(std::strlen(text)), SQLITE_STATIC);
}

// At most one row goes per call, the oldest, and before the insert: a table may hold one row
// more than its limit.
int32_t trim(sqlite3* db, const table& t, int32_t limit) {
    // Both 0 and the starting -1 mean no limit.
    if (limit < 1) return 0;
    statement count = prepare(db, format_name("SELECT COUNT(*) FROM %s", t.name));
    if (!count) return -1;
    const int32_t rows =
        sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int(count.get(), 0) : 0;
    // With limit 100, a table of 100 rows loses none and a single insert makes 101. The next put
    // deletes one and inserts one, so it stays at 101.
    if (rows <= limit) return 0;
    statement del =
        prepare(db, format_name("DELETE FROM %s WHERE rowid=(SELECT MIN(rowid) FROM %s)", t.name));
    if (!del) return -1;
    // The result is not looked at: a delete that meets a lock does not stop the put, which goes on
    // to its insert.
    sqlite3_step(del.get());
    return 0;
}

obj_list* collect(sqlite3_stmt* s, const table& t, const obj_class* cls) {
    auto* list = static_cast<obj_list*>(obj_new(&obj_list_class));
    if (list == nullptr) return nullptr;
    // Any answer other than a row ends the loop, so an error part way gives the objects read so
    // far.
    while (sqlite3_step(s) == SQLITE_ROW) {
        void* object = read_row(s, t, cls);
        // The list takes over an object only when append succeeds; otherwise it must be deleted
        // here or it would leak.
        if (object != nullptr && list->append(list, object) != 0) obj_delete(object);
    }
    // No rows gives null rather than an empty list, so callers cannot tell it from a failure. A
    // list that is returned belongs to the caller.
    if (list->count == 0) {
        obj_delete(list);
        return nullptr;
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// The operations, on any cache record of the shared layout.

template <typename C>
int32_t op_put(const service& svc, C* self, void* x) {
    if (x == nullptr) return -1;
    const bool is_list = obj_is_a(x, &obj_list_class) != 0;
    auto* list = is_list ? static_cast<obj_list*>(x) : nullptr;
    // The first element picks the table for the whole list, so a list must hold objects of one
    // class. An empty list has no such element and answers -1.
    void* probe = is_list ? (list->count ? list->get(list, 0) : nullptr) : x;
    if (probe == nullptr) return -1;
    const int ti = table_of_object(svc, probe);
    // A class this service keeps no rows of is refused outright: an insert with nothing bound
    // would store a row of NULLs.
    if (ti < 0 || !svc.keeps[ti]) return -1;
    const table& t = kTables[ti];
    // Runs once per put, not once per element: with limit 100 and 101 rows, a list of 50 removes
    // one row and leaves 150.
    if (trim(self->db, t, svc.limits[ti].load()) < 0) return -1;
    statement s = prepare(self->db, insert_text(t));
    if (!s) return -1;
    int last = SQLITE_DONE;
    // One prepared statement serves every element. There is no transaction around them, so each
    // insert commits by itself and stays even if a later one fails.
    auto store = [&](void* element) {
        // Declared inside the call and handed to bind_row, so that it outlives the step that may
        // read from it.
        artist_texts texts;
        last = bind_row(s.get(), t, element, &texts) == SQLITE_OK ? sqlite3_step(s.get())
                                                                  : SQLITE_MISUSE;
        // A statement must be reset before it can be bound again. Clearing the bindings also keeps
        // a value of this element from reaching the next one's row where that leaves a column
        // unbound.
        sqlite3_reset(s.get());
        sqlite3_clear_bindings(s.get());
    };
    if (!is_list) {
        store(x);
    } else {
        auto* it = static_cast<obj_iterator*>(obj_new(&obj_iterator_class, list->head));
        if (it == nullptr) return -1;
        for (void* e = it->next(it); e != nullptr; e = it->next(it)) store(e);
        obj_delete(it);
    }
    // This is the last element's result: if the third of five fails and the fifth is stored, the
    // answer is 0.
    return last == SQLITE_DONE ? 0 : 1;
}

// Builds a new object from the first matching row, and the caller has to delete it. Null stands
// alike for no row, a class that is not kept and a failure.
template <typename C>
void* op_get(const service& svc, C* self, const obj_class* cls, const void* key) {
    const int ti = table_of(svc, cls);
    if (key == nullptr || ti < 0 || !svc.keeps[ti]) return nullptr;
    statement s = prepare(self->db, select_text(svc, ti));
    if (!s || bind_key(s.get(), kTables[ti], key) != SQLITE_OK) return nullptr;
    return sqlite3_step(s.get()) == SQLITE_ROW ? read_row(s.get(), kTables[ti], cls) : nullptr;
}

// Unlike op_get, reads every row that matches the key, not just the first.
template <typename C>
obj_list* op_get_list(const service& svc, C* self, const obj_class* cls, const void* key) {
    const int ti = table_of(svc, cls);
    if (key == nullptr || ti < 0 || !svc.keeps[ti]) return nullptr;
    statement s = prepare(self->db, select_text(svc, ti));
    if (!s || bind_key(s.get(), kTables[ti], key) != SQLITE_OK) return nullptr;
    return collect(s.get(), kTables[ti], cls);
}

// Without a key the whole table is read into memory, in whatever order SQLite returns it.
template <typename C>
obj_list* op_get_all(const service& svc, C* self, const obj_class* cls) {
    const int ti = table_of(svc, cls);
    if (ti < 0 || !svc.keeps[ti]) return nullptr;
    statement s = prepare(self->db, "SELECT * FROM " + std::string(kTables[ti].name));
    return s ? collect(s.get(), kTables[ti], cls) : nullptr;
}

template <typename C>
int32_t op_delete(const service& svc, C* self, const obj_class* cls, const void* key) {
    const int ti = table_of(svc, cls);
    if (ti < 0 || key == nullptr) return -1;
    const table& t = kTables[ti];
    statement s =
        prepare(self->db, "DELETE FROM " + std::string(t.name) + " WHERE " + t.key + "=?");
    if (!s || bind_key(s.get(), t, key) != SQLITE_OK) return -1;
    // A DELETE that matches nothing also completes, so 0 does not mean that a row was there.
    return sqlite3_step(s.get()) == SQLITE_DONE ? 0 : 1;
}

// Empties the table but leaves it in place, so later puts still work; op_drop takes the table
// itself away.
template <typename C>
int32_t op_clear(const service& svc, C* self, const obj_class* cls) {
    const int ti = table_of(svc, cls);
    if (ti < 0) return -1;
    return run(self->db, "DELETE FROM " + std::string(kTables[ti].name));
}

// Goes on after a failure and answers how many tables could not be cleared: 0 when all were, 2
// when two were locked, 5 without a connection.
template <typename C>
int32_t op_clear_all(const service& svc, C* self) {
    int32_t failed = 0;
    for (const obj_class* cls : svc.classes) failed += op_clear(svc, self, cls) != 0;
    return failed;
}

// The tables are created only in construct, so after a drop a put of this class answers -1 until a
// cache is opened on the file again.
template <typename C>
int32_t op_drop(const service& svc, C* self, const obj_class* cls) {
    if (!obj_is_a(self, svc.own) || self->db == nullptr || cls == nullptr) return -1;
    const int ti = table_of(svc, cls);
    if (ti < 0) return -1;
    return run(self->db, "DROP TABLE IF EXISTS " + std::string(kTables[ti].name));
}

// Reads column 0 of the row with the lowest rowid, the row op_set_version updates. -1 means no
// version or a failure, so it is no use as a version number.
template <typename C>
int32_t op_get_version(const service& svc, C* self) {
    if (!obj_is_a(self, svc.own) || self->db == nullptr) return -1;
    statement s = prepare(
        self->db, "SELECT * FROM TIDAL_VERSION WHERE rowid=(SELECT MIN(rowid) FROM TIDAL_VERSION)");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int(s.get(), 0);
}

template <typename C>
int32_t op_set_version(const service& svc, C* self, int32_t value) {
    if (!obj_is_a(self, svc.own) || self->db == nullptr) return -1;
    statement count = prepare(self->db, "SELECT COUNT(*) FROM TIDAL_VERSION");
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) return -1;
    // The first call inserts and later ones update that row, so the table does not grow with each
    // change. Both texts take the value as their single parameter.
    const bool empty = sqlite3_column_int(count.get(), 0) == 0;
    return run(self->db,
               empty ? "INSERT INTO TIDAL_VERSION(version) VALUES (?)"
                     : "UPDATE TIDAL_VERSION SET version=? WHERE rowid=(SELECT MIN(rowid) FROM "
                       "TIDAL_VERSION)",
               value, true);
}

// Only stores the number, for every cache of this service. Rows leave the table at later puts, not
// here.
template <typename C>
int32_t op_set_limit(const service& svc, C*, const obj_class* cls, int32_t count) {
    const int ti = table_of(svc, cls);
    if (ti < 0) return -1;
    svc.limits[ti].store(count);
    return 0;
}

template <typename C>
int32_t op_open_file(const service&, C* self, const char* path) {
    if (path == nullptr) return -1;
    sqlite3* db = nullptr;
    // SQLite usually hands back a connection even when opening fails, so it has to be closed on
    // this path too.
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    char* copy = strdup(path);
    if (copy == nullptr) {
        sqlite3_close(db);
        return -1;
    }
    // The old connection goes only once the new one and the path copy are there, so a failed call
    // leaves the object as it was. On the first call, from construct, both members must already be
    // null, which close and free accept. No tables are created here.
    sqlite3_close(self->db);
    std::free(self->path);
    self->db = db;
    self->path = copy;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The class descriptors: construct opens the file and creates the tables; both results are
// left to the operations, which fail on an object without a connection.

template <typename C, const service& S>
void install(C* c) {
    // S is a template argument and not a captured variable, so these lambdas capture nothing and
    // can be stored as plain function pointers.
    c->clear = [](C* self, const obj_class* cls) { return op_clear(S, self, cls); };
    c->clear_all = [](C* self) { return op_clear_all(S, self); };
    c->del = [](C* self, const obj_class* cls, const void* key) {
        return op_delete(S, self, cls, key);
    };
    c->drop = [](C* self, const obj_class* cls) { return op_drop(S, self, cls); };
    c->get = [](C* self, const obj_class* cls, const void* key) {
        return op_get(S, self, cls, key);
    };
    c->get_list = [](C* self, const obj_class* cls, const void* key) {
        return op_get_list(S, self, cls, key);
    };
    c->get_all = [](C* self, const obj_class* cls) { return op_get_all(S, self, cls); };
    c->get_version = [](C* self) { return op_get_version(S, self); };
    c->set_limit = [](C* self, const obj_class* cls, int32_t n) {
        return op_set_limit(S, self, cls, n);
    };
    c->open_file = [](C* self, const char* path) { return op_open_file(S, self, path); };
    c->put = [](C* self, void* x) { return op_put(S, self, x); };
    c->set_version = [](C* self, int32_t v) { return op_set_version(S, self, v); };
}

template <typename C, const service& S>
void* construct(void* self, va_list* args) {
    // Must be read as the same type that open_in passes through obj_new.
    const char* path = va_arg(*args, const char*);
    if (path == nullptr) return nullptr;
    auto* c = static_cast<C*>(self);
    op_open_file(S, c, path);
    for (const char* sql : kCreate)
        if (c->db != nullptr) sqlite3_exec(c->db, sql, nullptr, nullptr, nullptr);
    // Done even when the file did not open: the wrappers check only the cache pointer before
    // calling through these members, so they must be set.
    install<C, S>(c);
    return self;
}

// Leaves both members null, so a second run would find nothing to close or free. The object's own
// memory is not released here.
template <typename C>
void* destruct(void* self) {
    auto* c = static_cast<C*>(self);
    sqlite3_close(c->db);
    c->db = nullptr;
    std::free(c->path);
    c->path = nullptr;
    return self;
}

template <typename C>
C* open_in(const obj_class* cls, const char* folder) {
    if (folder == nullptr) return nullptr;
    char path[256];
    // Both services use this file name, so in the same folder they share one file over separate
    // connections, and one's write can meet the other's lock. A folder of up to 246 bytes fits
    // whole.
    std::snprintf(path, sizeof path, "%s/tidal.db", folder);
    // path is a local buffer; that is enough because op_open_file keeps its own copy.
    return static_cast<C*>(obj_new(cls, static_cast<const char*>(path)));
}

}  // namespace
}  // namespace stream_cache

using namespace stream_cache;

const obj_class tidal_cache_class = {sizeof(tidal_cache),   construct<tidal_cache, kTidal>,
                                     destruct<tidal_cache>, nullptr,
                                     obj_differ_identity,   obj_is_exactly};
const obj_class qobuz_cache_class = {sizeof(qobuz_cache),   construct<qobuz_cache, kQobuz>,
                                     destruct<qobuz_cache>, nullptr,
                                     obj_differ_identity,   obj_is_exactly};

// Gives an object even if the file could not be opened; the failure shows in what the first
// operation answers. A null folder gives null.
tidal_cache* tidal_cache_open(const char* folder) {
    return open_in<tidal_cache>(&tidal_cache_class, folder);
}
qobuz_cache* qobuz_cache_open(const char* folder) {
    return open_in<qobuz_cache>(&qobuz_cache_class, folder);
}
void tidal_cache_close(tidal_cache* cache) { obj_delete(cache); }
void qobuz_cache_close(qobuz_cache* cache) { obj_delete(cache); }

// P is the prefix of the function names and T the cache type. A null cache gives -1, or null where
// a pointer is returned; all other checks are left to the op_ templates. The member behind
// P##_delete is called del because delete is a C++ keyword.
#define STREAM_CACHE_DEFINE_WRAPPERS(P, T)                                                     \
    int32_t P##_clear(T* c, const obj_class* k) { return c ? c->clear(c, k) : -1; }            \
    int32_t P##_clear_all(T* c) { return c ? c->clear_all(c) : -1; }                           \
    int32_t P##_delete(T* c, const obj_class* k, const void* key) {                            \
        return c ? c->del(c, k, key) : -1;                                                     \
    }                                                                                          \
    int32_t P##_drop(T* c, const obj_class* k) { return c ? c->drop(c, k) : -1; }              \
    void* P##_get(T* c, const obj_class* k, const void* key) {                                 \
        return c ? c->get(c, k, key) : nullptr;                                                \
    }                                                                                          \
    obj_list* P##_get_list(T* c, const obj_class* k, const void* key) {                        \
        return c ? c->get_list(c, k, key) : nullptr;                                           \
    }                                                                                          \
    obj_list* P##_get_all(T* c, const obj_class* k) { return c ? c->get_all(c, k) : nullptr; } \
    int32_t P##_get_version(T* c) { return c ? c->get_version(c) : -1; }                       \
    int32_t P##_set_limit(T* c, const obj_class* k, int32_t n) {                               \
        return c ? c->set_limit(c, k, n) : -1;                                                 \
    }                                                                                          \
    int32_t P##_open_file(T* c, const char* path) { return c ? c->open_file(c, path) : -1; }   \
    int32_t P##_put(T* c, void* x) { return c ? c->put(c, x) : -1; }                           \
    int32_t P##_set_version(T* c, int32_t v) { return c ? c->set_version(c, v) : -1; }
STREAM_CACHE_DEFINE_WRAPPERS(tidal_cache, tidal_cache)
STREAM_CACHE_DEFINE_WRAPPERS(qobuz_cache, qobuz_cache)
