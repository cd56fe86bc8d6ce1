// Value objects of the online services: heap blocks whose first word points to a constant class
// descriptor (size, construct, destruct, clone, differ, is_a). The generic obj_* calls work on
// any of them; the core classes here (list with node and iterator, pair and map, integer,
// string, byte buffer) are what the HTTP client, the request classes and the model classes are
// built from. Instances are plain standard-heap blocks with no locks: one thread at a time.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct obj_class {
    uint32_t size;  // bytes of one instance, the class pointer included
    void* (*construct)(void* self, va_list* args);
    void* (*destruct)(void* self);
    void* (*clone)(const void* self);
    int32_t (*differ)(const void* self, const void* other);
    int32_t (*is_a)(const void* self, const obj_class* cls);
};

// Generic calls; their null rules are part of the contract (see value.cpp).
void* obj_new(const obj_class* cls, ...);
void obj_delete(void* object);
void* obj_clone(const void* object);
int32_t obj_differ(const void* object, const void* other);
uint32_t obj_size_of(const void* object);
int32_t obj_is_a(const void* object, const obj_class* cls);

// The exact-class test every core class uses as its `is_a`.
int32_t obj_is_exactly(const void* self, const obj_class* cls);
// The identity `differ`: 0 only for the same object.
int32_t obj_differ_identity(const void* self, const void* other);

// ---------------------------------------------------------------------------------------------
// Core classes. Each instance starts with its class pointer; instance operations follow the data
// fields, filled in by construct.

struct obj_list_node {
    const obj_class* cls;
    void* element;  // owned
    obj_list_node* prev;
    obj_list_node* next;
};

struct obj_iterator {
    const obj_class* cls;
    obj_list_node* current;
    void* (*next)(obj_iterator* self);
    void* (*previous)(obj_iterator* self);
};

struct obj_list {
    const obj_class* cls;
    obj_list_node* head;
    uint32_t count;
    int32_t (*insert_at)(obj_list* self, uint32_t index, void* object);
    void (*clear)(obj_list* self);
    void* (*get)(obj_list* self, uint32_t index);
    void* (*take)(obj_list* self, uint32_t index);
    int32_t (*append)(obj_list* self, void* object);
    void* (*take_last)(obj_list* self);
    int32_t (*remove)(obj_list* self, uint32_t index);
    int32_t (*replace)(obj_list* self, uint32_t index, void* object);
};

struct obj_pair {
    const obj_class* cls;
    char* key;    // own copy
    void* value;  // owned
};

struct obj_map {
    const obj_class* cls;
    obj_list* list;  // of obj_pair, in the order they were put
    int32_t count;
    void (*clear)(obj_map* self);
    int32_t (*contains_key)(obj_map* self, const char* key);
    int32_t (*contains_value)(obj_map* self, const void* object);
    void* (*get)(obj_map* self, const char* key);
    int32_t (*put)(obj_map* self, const char* key, void* object);
    int32_t (*remove)(obj_map* self, const char* key);
    int32_t (*set)(obj_map* self, const char* key, void* object);
};

struct obj_integer {
    const obj_class* cls;
    int32_t value;
};

struct obj_string {
    const obj_class* cls;
    char* text;       // own NUL-terminated copy
    uint32_t length;  // bytes, terminator not counted
    obj_string* (*append)(obj_string* self, const char* text);
};

// The block always keeps one zero byte after `size` bytes of content, so a buffer of text
// (header lines, a JSON body) reads as a NUL-terminated text.
struct obj_bytes {
    const obj_class* cls;
    uint8_t* data;
    uint32_t size;
    obj_bytes* (*append)(obj_bytes* self, const void* bytes, uint32_t count);
};

// Class handles. Construct arguments: node (element), iterator (list or node), list (none),
// pair (key text, value), map (none), integer (int32_t), string (text), bytes (none).
extern const obj_class obj_list_node_class;
extern const obj_class obj_iterator_class;
extern const obj_class obj_list_class;
extern const obj_class obj_pair_class;
extern const obj_class obj_map_class;
extern const obj_class obj_integer_class;
extern const obj_class obj_string_class;
extern const obj_class obj_bytes_class;
