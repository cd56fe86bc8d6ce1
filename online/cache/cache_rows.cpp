// Binding a model object to a row and building one back from a row, driven by the column
// tables. Texts are bound without a copy: the object (or the artist texts the caller keeps)
// outlives the step.
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "online/cache/cache_private.h"

namespace stream_cache {
namespace {

// Moves model objects in and out of SQLite rows by walking a table's columns: bind_row fills a
// statement's parameters from an object, and read_row fills a new object from the current result
// row. Both reach members through this accessor, which reinterprets the bytes at a column's
// offset, so the kind in the table must match the member's real type. An artist list spans two
// columns, and the ids column has to come before the names column because it leaves behind what
// the second one uses.
template <typename F>
F& field(void* object, size_t offset) {
    return *reinterpret_cast<F*>(static_cast<char*>(object) + offset);
}

// Returns null both for SQL NULL and when memory runs out, so a caller can't tell the two apart.
// The result comes from malloc and belongs to the caller.
char* copy_column_text(sqlite3_stmt* stmt, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    if (text == nullptr) return nullptr;
    // The length is asked for after the text: sqlite3_column_text may convert the value, and the
    // count must be that of the UTF-8 form.
    const size_t n = size_t(sqlite3_column_bytes(stmt, index));
    auto* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

// Takes ownership of `text`, which must come from malloc because the next call on the same slot
// frees it. A null `text` empties the slot.
void set_text(char** slot, char* text) {
    std::free(*slot);
    *slot = text;
}

// A null text becomes SQL NULL and "" stays an empty string, so the two remain distinct when the
// row is read back.
int bind_text(sqlite3_stmt* stmt, int index, const char* text) {
    if (text == nullptr) return sqlite3_bind_null(stmt, index);
    return sqlite3_bind_text(stmt, index, text, int(std::strlen(text)), SQLITE_STATIC);
}

// The album reference a track row fills: the one the track holds, else a new one.
tidal_album_ref* album_ref_of(void* object, size_t offset) {
    // A reference to the member itself, so a new album reference lands in the object and the next
    // album column finds it. The result is null only when the creation failed.
    auto*& ref = field<tidal_album_ref*>(object, offset);
    if (ref == nullptr) ref = static_cast<tidal_album_ref*>(obj_new(&tidal_album_ref_class));
    return ref;
}

}  // namespace

// Ids 7 and 9 named A and B give "7,9" and "A,B". A null list leaves `present` false.
artist_texts make_artist_texts(const obj_list* list) {
    artist_texts out;
    if (list == nullptr) return out;
    out.present = true;
    // Only whole elements go in, and the two texts stop at the same element, so the split
    // of a stored row pairs every id with its own name.
    for (uint32_t i = 0; i < list->count; ++i) {
        const auto* ref = static_cast<const tidal_artist_ref*>(
            const_cast<obj_list*>(list)->get(const_cast<obj_list*>(list), i));
        // One null or foreign element voids the whole list: with `present` false both columns are
        // stored as NULL, whatever was collected before it.
        if (ref == nullptr || !obj_is_a(ref, &tidal_artist_ref_class)) {
            out.present = false;
            return out;
        }
        // The comma belongs to the piece, so the length check below counts it.
        std::string id = i == 0 ? "" : ",";
        id += std::to_string(ref->id);
        std::string name;
        if (ref->name) {
            if (i != 0) name += ',';
            name += ref->name;
        }
        // Both limits are tested before either text grows. With ten-digit ids, five take 10 + 4 *
        // 11 = 54 characters and a sixth would make 65, over 63, so the list ends at five.
        if (out.ids.size() + id.size() > kIdsMax || out.names.size() + name.size() > kNamesMax)
            break;
        out.ids += id;
        out.names += name;
    }
    return out;
}

// Walks both texts in step; neither may be null. "7,9,11" with "A,B" gives two references, 7 with
// A and 9 with B. The caller owns the list.
obj_list* split_artist_texts(const char* ids, const char* names) {
    auto* list = static_cast<obj_list*>(obj_new(&obj_list_class));
    if (list == nullptr) return nullptr;
    for (;;) {
        auto* ref = static_cast<tidal_artist_ref*>(obj_new(&tidal_artist_ref_class));
        // Running out of memory here ends the list early; what was built so far is still returned.
        if (ref == nullptr) break;
        const char* id_end = std::strchr(ids, ',');
        const char* name_end = std::strchr(names, ',');
        const size_t name_len = name_end ? size_t(name_end - names) : std::strlen(names);
        // strtol stops at the comma by itself, so the id needs no cutting out.
        ref->id = int32_t(std::strtol(ids, nullptr, 10));
        ref->name = static_cast<char*>(std::malloc(name_len + 1));
        if (ref->name != nullptr) {
            std::memcpy(ref->name, names, name_len);
            ref->name[name_len] = 0;
        }
        // A reference the list refused has no other holder and is deleted here; the loop goes on
        // with the next pair.
        if (list->append(list, ref) != 0) obj_delete(ref);
        if (id_end == nullptr || name_end == nullptr) break;
        ids = id_end + 1;
        names = name_end + 1;
    }
    return list;
}

// Parameters must stand in the statement in table order. The first SQLite error ends the binding
// and is returned. `texts` is touched only by the artist kinds.
int bind_row(sqlite3_stmt* stmt, const table& t, void* object, artist_texts* texts) {
    for (int c = 0; c < t.count; ++c) {
        const column& k = t.columns[c];
        // SQLite numbers parameters from 1, but result columns, as in read_row, from 0.
        const int at = c + 1;
        int rc = SQLITE_OK;
        switch (k.kind) {
        case col::i32:
            rc = sqlite3_bind_int(stmt, at, field<int32_t>(object, k.offset));
            break;
        case col::text:
            rc = bind_text(stmt, at, field<char*>(object, k.offset));
            break;
        case col::real:
            rc = sqlite3_bind_double(stmt, at, field<double>(object, k.offset));
            break;
        // The strings are kept in the caller's struct because SQLite holds only pointers to them;
        // a local here would be gone before the step.
        case col::artist_ids:
            *texts = make_artist_texts(field<obj_list*>(object, k.offset));
            rc = texts->present ? sqlite3_bind_text(stmt, at, texts->ids.c_str(),
                                                    int(texts->ids.size()), SQLITE_STATIC)
                                : sqlite3_bind_null(stmt, at);
            break;
        case col::artist_names:
            rc = texts->present ? sqlite3_bind_text(stmt, at, texts->names.c_str(),
                                                    int(texts->names.size()), SQLITE_STATIC)
                                : sqlite3_bind_null(stmt, at);
            break;
        case col::ref_id: {
            const auto* ref = field<tidal_album_ref*>(object, k.offset);
            // Without an album reference the id, title and cover columns all become NULL.
            rc = ref ? sqlite3_bind_int(stmt, at, ref->id) : sqlite3_bind_null(stmt, at);
            break;
        }
        case col::ref_title:
        case col::ref_cover: {
            const auto* ref = field<tidal_album_ref*>(object, k.offset);
            const char* text = ref == nullptr             ? nullptr
                               : k.kind == col::ref_title ? ref->title
                                                          : ref->cover;
            rc = bind_text(stmt, at, text);
            break;
        }
        case col::blob: {
            const auto* data = field<uint8_t*>(object, k.offset);
            // The byte count is taken from the column just before, so a blob can't be a table's
            // first column. A negative count binds as zero bytes.
            const int32_t size = field<int32_t>(object, t.columns[c - 1].offset);
            rc = data ? sqlite3_bind_blob(stmt, at, data, size > 0 ? size : 0, SQLITE_STATIC)
                      : sqlite3_bind_null(stmt, at);
            break;
        }
        }
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// The query must select the columns in table order, and `cls` must be the class whose offsets the
// table holds. The caller owns the result.
void* read_row(sqlite3_stmt* stmt, const table& t, const obj_class* cls) {
    void* object = obj_new(cls);
    if (object == nullptr) return nullptr;
    // Holds the ids text until the names column arrives; freed after the loop on success and
    // failure alike.
    char* ids = nullptr;
    bool ok = true;
    for (int c = 0; c < t.count && ok; ++c) {
        const column& k = t.columns[c];
        switch (k.kind) {
        case col::i32:
            field<int32_t>(object, k.offset) = sqlite3_column_int(stmt, c);
            break;
        case col::text:
            set_text(&field<char*>(object, k.offset), copy_column_text(stmt, c));
            break;
        case col::real:
            field<double>(object, k.offset) = sqlite3_column_double(stmt, c);
            break;
        case col::artist_ids:
            ids = copy_column_text(stmt, c);
            break;
        case col::artist_names: {
            char* names = copy_column_text(stmt, c);
            if (ids != nullptr && names != nullptr) {
                auto*& artists = field<obj_list*>(object, k.offset);
                // The old list is deleted before its slot is overwritten. If either text was NULL,
                // the field keeps what obj_new gave it.
                obj_delete(artists);
                artists = split_artist_texts(ids, names);
            }
            std::free(names);
            break;
        }
        case col::ref_id:
            // SQL NULL reads as 0, so a track stored without an album comes back with a reference
            // of id 0 and null texts.
            if (tidal_album_ref* ref = album_ref_of(object, k.offset))
                ref->id = sqlite3_column_int(stmt, c);
            break;
        case col::ref_title:
        case col::ref_cover:
            if (tidal_album_ref* ref = album_ref_of(object, k.offset))
                set_text(k.kind == col::ref_title ? &ref->title : &ref->cover,
                         copy_column_text(stmt, c));
            break;
        case col::blob: {
            // Only a picture whose bytes are all there is handed out: a row without bytes,
            // or whose blob disagrees with its recorded size, yields nothing.
            const int32_t size = field<int32_t>(object, t.columns[c - 1].offset);
            const void* blob = sqlite3_column_blob(stmt, c);
            const int bytes = sqlite3_column_bytes(stmt, c);
            auto* data = size > 0 && blob && bytes == size
                             ? static_cast<uint8_t*>(std::malloc(size_t(size)))
                             : nullptr;
            if (data == nullptr) {
                // The break leaves only the switch; the loop ends through its `ok` test. A failed
                // malloc takes this path too.
                ok = false;
                break;
            }
            std::memcpy(data, blob, size_t(size));
            set_text(reinterpret_cast<char**>(&field<uint8_t*>(object, k.offset)),
                     reinterpret_cast<char*>(data));
            break;
        }
        }
    }
    std::free(ids);
    if (!ok) {
        obj_delete(object);
        return nullptr;
    }
    return object;
}

}  // namespace stream_cache
