// Inside the model classes: one field table per class drives reading, destruct and clone, so a
// class is its struct, its table and (for the few readers that do more than read members) a
// hook. Nothing outside online/model includes this header except its tests.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "online/model/model.h"

enum class field_kind : uint8_t {
    integer,       // int32_t
    real,          // double
    text,          // char*, malloc'd
    object,        // owned model object of `nested`
    object_list,   // obj_list of `nested` objects
    string_list,   // obj_list of obj_string
    class_handle,  // const obj_class*, not owned, never read
    first_text,    // char*: the first text element of an array member
};

// Where a field's member is looked up.
enum class field_from : uint8_t {
    inner,      // the object being read (the favourite wrapper's "item" when there is one)
    wrapper,    // the favourite wrapper itself, and only when it has an "item"
    outermost,  // the object handed to the reader, wrapper or not
};

struct model_field {
    field_kind kind;
    uint32_t offset;
    const char* key;  // null: kept, copied and released, but not read from JSON
    const obj_class* nested = nullptr;
    bool always = false;  // the nested object is made even when its member is missing
    field_from from = field_from::inner;
    const char* parent[3] = {};  // member path to the object holding `key`
};

enum class model_family : uint8_t { tidal, qobuz };

enum : uint32_t {
    model_wrapped = 1u << 0,     // read through the favourite wrapper's "item"
    model_video_form = 1u << 1,  // without "item", a member "video" holds the fields
    model_listable = 1u << 2,    // the object-list readers make lists of it
};

struct model_info {
    const obj_class* cls;
    const model_field* fields;
    size_t count;
    model_family family;
    uint32_t flags;
    // A reader that replaces the table-driven one; `album` is the enclosing album's JSON that
    // Qobuz tracks take their album reference from (null elsewhere).
    void (*read)(const model_info& info, void* self, const cJSON* json, const cJSON* album);
};

// Field builders for the tables.
constexpr model_field f_int(size_t off, const char* key) {
    return {field_kind::integer, uint32_t(off), key};
}
constexpr model_field f_real(size_t off, const char* key) {
    return {field_kind::real, uint32_t(off), key};
}
constexpr model_field f_text(size_t off, const char* key) {
    return {field_kind::text, uint32_t(off), key};
}
constexpr model_field f_obj(size_t off, const char* key, const obj_class* cls, bool always) {
    return {field_kind::object, uint32_t(off), key, cls, always};
}
constexpr model_field f_objs(size_t off, const char* key, const obj_class* cls) {
    return {field_kind::object_list, uint32_t(off), key, cls};
}
constexpr model_field f_strs(size_t off, const char* key) {
    return {field_kind::string_list, uint32_t(off), key};
}
constexpr model_field f_class(size_t off) {
    return {field_kind::class_handle, uint32_t(off), nullptr};
}
constexpr model_field f_first_text(size_t off, const char* key) {
    return {field_kind::first_text, uint32_t(off), key};
}
constexpr model_field from(field_from where, model_field f) {
    f.from = where;
    return f;
}
constexpr model_field under(model_field f, const char* p0, const char* p1 = nullptr,
                            const char* p2 = nullptr) {
    f.parent[0] = p0;
    f.parent[1] = p1;
    f.parent[2] = p2;
    return f;
}

// JSON values, the same for both families.
const cJSON* model_member(const cJSON* object, const char* name);
int32_t model_int_of(const cJSON* item);
double model_double_of(const cJSON* item);
char* model_text_of(const cJSON* item);  // malloc'd copy of a text value, else null
char* model_copy_text(const char* text);
obj_list* model_string_list(const cJSON* array);
obj_list* model_object_list(model_family family, const obj_class* cls, const cJSON* array,
                            const cJSON* album);

// The table engine.
const model_info* model_info_of(const obj_class* cls);
void model_read_fields(const model_info& info, void* self, const cJSON* json);
void model_fill(void* object, const cJSON* json, const cJSON* album);  // by the object's class
void* model_new_filled(const obj_class* cls, const cJSON* json, const cJSON* album,
                       const obj_class* item_class = nullptr);
void model_release(const model_info& info, void* self);
void* model_copy(const model_info& info, const void* self);

extern const model_info* const model_tidal_infos[];
extern const size_t model_tidal_info_count;
extern const model_info* const model_qobuz_infos[];
extern const size_t model_qobuz_info_count;

// Writes `size` bytes in pieces of at most 1024 through `write` (fwrite's shape); answers the
// bytes written, which is short of `size` when a piece was not written whole.
using model_writer = size_t (*)(const void* piece, size_t one, size_t count, FILE* file);
size_t model_write_pieces(const uint8_t* data, size_t size, FILE* file, model_writer write);

// The table record of class `T` of `family` (tidal or qobuz).
#define MODEL_INFO(T, family, fields, flags, read)                                             \
    const model_info T##_info = {&T##_class,           fields, sizeof fields / sizeof *fields, \
                                 model_family::family, flags,  read};

// The class descriptor of a table-driven class `T` with its `T##_info`; `from_json` is the
// typed slot that hands the reply to the engine, SETUP installs further slots of `obj`.
#define MODEL_TABLE_CLASS(T, SETUP)                                                     \
    namespace {                                                                         \
    void T##_from_json(T* self, const cJSON* json) { model_fill(self, json, nullptr); } \
    void* T##_construct(void* self, va_list*) {                                         \
        T* obj = static_cast<T*>(self);                                                 \
        obj->from_json = T##_from_json;                                                 \
        SETUP                                                                           \
        return self;                                                                    \
    }                                                                                   \
    void* T##_destruct(void* self) {                                                    \
        model_release(T##_info, self);                                                  \
        return self;                                                                    \
    }                                                                                   \
    void* T##_clone(const void* self) { return model_copy(T##_info, self); }            \
    }                                                                                   \
    const obj_class T##_class = {sizeof(T), T##_construct,       T##_destruct,          \
                                 T##_clone, obj_differ_identity, obj_is_exactly};
