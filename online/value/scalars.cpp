// The integer, string and byte-buffer values. Strings and buffers own copies of what they are
// given; the buffer keeps a hidden zero byte after its content so text in it reads as C text.
#include <cstdlib>
#include <cstring>

#include "online/value/value.h"

namespace {

// Reads its argument as an int32_t, so callers of obj_new must pass a value of exactly that type.
void* integer_construct(void* self, va_list* args) {
    static_cast<obj_integer*>(self)->value = va_arg(*args, int32_t);
    return self;
}

// Goes through obj_new again, so the copy is a separate block that needs its own obj_delete.
void* integer_clone(const void* self) {
    return obj_new(&obj_integer_class, static_cast<const obj_integer*>(self)->value);
}

// Tells equal from unequal only and gives no order. A null or a value of another class counts as
// different, since obj_is_a answers 0 for both.
int32_t integer_differ(const void* self, const void* other) {
    if (self == other) return 0;
    if (!obj_is_a(other, &obj_integer_class)) return 1;
    return static_cast<const obj_integer*>(self)->value ==
                   static_cast<const obj_integer*>(other)->value
               ? 0
               : 1;
}

// ---------------------------------------------------------------------------------------------

obj_string* string_append(obj_string* self, const char* text) {
    if (!obj_is_a(self, &obj_string_class) || text == nullptr) return nullptr;
    size_t extra = std::strlen(text);
    // The sum is made in size_t and checked before it is narrowed, because length is a 32-bit
    // field. A total of 4294967294 passes, 4294967295 is refused.
    size_t total = size_t(self->length) + extra;
    if (total >= UINT32_MAX) return nullptr;
    auto* grown = static_cast<char*>(std::realloc(self->text, total + 1));
    // When realloc fails the old block stays valid and self still points to it, so the string
    // keeps its former content.
    if (grown == nullptr) return nullptr;
    // Copies the terminator along with the text: "ab" plus "cde" gives total 5, a block of 6
    // bytes, and 4 bytes copied to offset 2.
    std::memcpy(grown + self->length, text, extra + 1);
    self->text = grown;
    self->length = uint32_t(total);
    return self;
}

// Returning null makes obj_new free the block without calling string_destruct, so each refusal
// here comes before the string owns any text.
void* string_construct(void* self, va_list* args) {
    const char* text = va_arg(*args, const char*);
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    if (length >= UINT32_MAX) return nullptr;
    auto* string = static_cast<obj_string*>(self);
    string->text = strdup(text);
    if (string->text == nullptr) return nullptr;
    string->length = uint32_t(length);
    string->append = string_append;
    return self;
}

// Releases only the text; obj_delete frees the object's own block afterwards.
void* string_destruct(void* self) {
    auto* string = static_cast<obj_string*>(self);
    std::free(string->text);
    string->text = nullptr;
    return self;
}

void* string_clone(const void* self) {
    return obj_new(&obj_string_class, static_cast<const obj_string*>(self)->text);
}

// For two strings the result is that of strcmp, so its sign gives their byte order. The 1 for
// another class means only "different".
int32_t string_differ(const void* self, const void* other) {
    if (self == other) return 0;
    if (!obj_is_a(other, &obj_string_class)) return 1;
    const char* a = static_cast<const obj_string*>(self)->text;
    const char* b = static_cast<const obj_string*>(other)->text;
    if (a != nullptr && b != nullptr) return std::strcmp(a, b);
    return -1;
}

// ---------------------------------------------------------------------------------------------

obj_bytes* bytes_append(obj_bytes* self, const void* bytes, uint32_t count) {
    // An empty append is refused with null, the same answer as a failure, and leaves the buffer as
    // it was.
    if (!obj_is_a(self, &obj_bytes_class) || bytes == nullptr || count == 0) return nullptr;
    // Widened to 64 bits so that two large 32-bit sizes cannot wrap round and pass the check
    // below.
    uint64_t total = uint64_t(self->size) + count;
    if (total >= UINT32_MAX) return nullptr;
    // A new buffer has null data and size 0, so the first append allocates here. With size 5 and
    // count 3 the block is 9 bytes, the new content starts at offset 5 and the hidden zero lands
    // at offset 8.
    auto* grown = static_cast<uint8_t*>(std::realloc(self->data, size_t(total) + 1));
    if (grown == nullptr) return nullptr;
    std::memcpy(grown + self->size, bytes, count);
    grown[total] = 0;
    self->data = grown;
    self->size = uint32_t(total);
    return self;
}

// Takes no arguments and allocates nothing; data and size keep the zeros obj_new gave them until
// the first append.
void* bytes_construct(void* self, va_list*) {
    static_cast<obj_bytes*>(self)->append = bytes_append;
    return self;
}

void* bytes_destruct(void* self) {
    auto* buffer = static_cast<obj_bytes*>(self);
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
    return self;
}

void* bytes_clone(const void* self) {
    const auto* source = static_cast<const obj_bytes*>(self);
    auto* copy = static_cast<obj_bytes*>(obj_new(&obj_bytes_class));
    if (copy == nullptr) return nullptr;
    // The content is copied through append, which also sets the size and writes the hidden zero.
    // If it fails, the half-made copy is deleted here because the caller gets no pointer to it.
    if (copy->append(copy, source->data, source->size) == nullptr) {
        obj_delete(copy);
        return nullptr;
    }
    return copy;
}

int32_t bytes_differ(const void* self, const void* other) {
    if (self == other) return 0;
    if (!obj_is_a(other, &obj_bytes_class)) return 1;
    const auto* a = static_cast<const obj_bytes*>(self);
    const auto* b = static_cast<const obj_bytes*>(other);
    // Sizes are compared first, so memcmp below reads no further than either block holds.
    if (a->size != b->size) return 1;
    if (a->data != nullptr && b->data != nullptr && a->size > 0)
        return std::memcmp(a->data, b->data, a->size);
    return -1;
}

}  // namespace

// An integer holds nothing outside its own block, so it has no destruct and obj_delete just frees
// it.
const obj_class obj_integer_class = {
    .size = sizeof(obj_integer),
    .construct = integer_construct,
    .destruct = nullptr,
    .clone = integer_clone,
    .differ = integer_differ,
    .is_a = obj_is_exactly,
};

const obj_class obj_string_class = {
    .size = sizeof(obj_string),
    .construct = string_construct,
    .destruct = string_destruct,
    .clone = string_clone,
    .differ = string_differ,
    .is_a = obj_is_exactly,
};

const obj_class obj_bytes_class = {
    .size = sizeof(obj_bytes),
    .construct = bytes_construct,
    .destruct = bytes_destruct,
    .clone = bytes_clone,
    .differ = bytes_differ,
    .is_a = obj_is_exactly,
};
