// The key/value pair and the map: a list of pairs searched front to back, keys compared whole and
// case-sensitively. Pairs keep the order they were put in; a key put twice keeps both pairs and
// the first one answers, while `set` replaces.
#include <cstdlib>
#include <cstring>

#include "online/value/value.h"

namespace {

// Arguments arrive in the order key, value. The key is duplicated, so the caller keeps its own
// string, while the value is taken over without a copy. The value is stored last, so a
// construction that fails on the key never holds it.
void* pair_construct(void* self, va_list* args) {
    const char* key = va_arg(*args, const char*);
    void* value = va_arg(*args, void*);
    if (key == nullptr) return nullptr;
    auto* pair = static_cast<obj_pair*>(self);
    pair->key = strdup(key);
    if (pair->key == nullptr) return nullptr;
    pair->value = value;
    return self;
}

void* pair_destruct(void* self) {
    auto* pair = static_cast<obj_pair*>(self);
    std::free(pair->key);
    obj_delete(pair->value);
    pair->key = nullptr;
    pair->value = nullptr;
    return self;
}

void* pair_clone(const void* self) {
    const auto* pair = static_cast<const obj_pair*>(self);
    // The value is cloned here because the pair constructor copies only the key; if no pair can be
    // made, the fresh clone has no owner and is deleted.
    void* value = obj_clone(pair->value);
    void* copy = obj_new(&obj_pair_class, pair->key, value);
    if (copy == nullptr) obj_delete(value);
    return copy;
}

// Position of the first pair whose key equals `key`, or -1.
int64_t find_key(const obj_map* map, const char* key) {
    if (key == nullptr || map->count <= 0) return -1;
    int64_t index = 0;
    // The index advances on null elements too, so the result is a true list position that can be
    // passed to the list's get and remove. The signed 64-bit type keeps -1 apart from every 32-bit
    // index.
    for (const obj_list_node* node = map->list->head; node != nullptr; node = node->next, ++index) {
        const auto* pair = static_cast<const obj_pair*>(node->element);
        if (pair != nullptr && std::strcmp(pair->key, key) == 0) return index;
    }
    return -1;
}

// Clearing the list deletes the pairs with their keys and values. The list object itself stays, so
// the map can be filled again.
void map_clear(obj_map* self) {
    if (self->count <= 0) return;
    self->list->clear(self->list);
    self->count = 0;
}

int32_t map_contains_key(obj_map* self, const char* key) { return find_key(self, key) >= 0; }

int32_t map_contains_value(obj_map* self, const void* object) {
    if (object == nullptr || self->count <= 0) return 0;
    for (const obj_list_node* node = self->list->head; node != nullptr; node = node->next) {
        const auto* pair = static_cast<const obj_pair*>(node->element);
        // A result of 0 from obj_differ means equal, so the stored value's idea of equality
        // decides the match.
        if (pair != nullptr && obj_differ(pair->value, object) == 0) return 1;
    }
    return 0;
}

// The value is only lent: it still belongs to the map and is gone once its pair is removed or the
// map is cleared.
void* map_get(obj_map* self, const char* key) {
    int64_t index = find_key(self, key);
    if (index < 0) return nullptr;
    return static_cast<obj_pair*>(self->list->get(self->list, uint32_t(index)))->value;
}

// Appends without looking for an existing key. After putting "a" with 1 and then "a" with 2, get
// returns 1; after one remove it returns 2. On success the map owns the object, on -1 the caller
// still does.
int32_t map_put(obj_map* self, const char* key, void* object) {
    if (key == nullptr || object == nullptr) return -1;
    auto* pair = static_cast<obj_pair*>(obj_new(&obj_pair_class, key, object));
    if (pair == nullptr) return -1;
    if (self->list->append(self->list, pair) != 0) {
        pair->value = nullptr;  // the object stays with the caller
        obj_delete(pair);
        return -1;
    }
    // The map keeps its own count beside the list's, so each change to the list must be matched
    // here; lookups give up early when this count is zero.
    ++self->count;
    return 0;
}

int32_t map_remove(obj_map* self, const char* key) {
    int64_t index = find_key(self, key);
    if (index < 0) return -1;
    // Deletes the node, and through it the pair, its key and its value.
    self->list->remove(self->list, uint32_t(index));
    --self->count;
    return 0;
}

int32_t map_set(obj_map* self, const char* key, void* object) {
    // The result is ignored because a key that is not there yet is a normal case. The new pair
    // goes to the back, so setting "a" in a map ordered a, b leaves b, a.
    map_remove(self, key);
    return map_put(self, key, object);
}

void* map_construct(void* self, va_list*) {
    auto* map = static_cast<obj_map*>(self);
    map->list = static_cast<obj_list*>(obj_new(&obj_list_class));
    if (map->list == nullptr) return nullptr;
    map->clear = map_clear;
    map->contains_key = map_contains_key;
    map->contains_value = map_contains_value;
    map->get = map_get;
    map->put = map_put;
    map->remove = map_remove;
    map->set = map_set;
    return self;
}

void* map_destruct(void* self) {
    auto* map = static_cast<obj_map*>(self);
    // Deleting the list runs its destructor, which clears every node and so frees the pairs.
    obj_delete(map->list);
    map->list = nullptr;
    map->count = 0;
    return self;
}

// Copies keys and values in depth and in order. An empty map gives null, as a failed copy does.
void* map_clone(const void* self) {
    const auto* source = static_cast<const obj_map*>(self);
    if (source->list == nullptr || source->list->head == nullptr) return nullptr;
    auto* copy = static_cast<obj_map*>(obj_new(&obj_map_class));
    if (copy == nullptr) return nullptr;
    for (const obj_list_node* node = source->list->head; node != nullptr; node = node->next) {
        const auto* pair = static_cast<const obj_pair*>(node->element);
        if (pair == nullptr) break;
        void* value = obj_clone(pair->value);
        // Once put succeeds the copy owns the clone; until then it must be deleted separately, as
        // deleting the copy would not reach it.
        if (value == nullptr || copy->put(copy, pair->key, value) != 0) {
            obj_delete(value);
            obj_delete(copy);
            return nullptr;
        }
    }
    return copy;
}

}  // namespace

const obj_class obj_pair_class = {
    .size = sizeof(obj_pair),
    .construct = pair_construct,
    .destruct = pair_destruct,
    .clone = pair_clone,
    .differ = obj_differ_identity,
    .is_a = obj_is_exactly,
};

const obj_class obj_map_class = {
    .size = sizeof(obj_map),
    .construct = map_construct,
    .destruct = map_destruct,
    .clone = map_clone,
    .differ = obj_differ_identity,
    .is_a = obj_is_exactly,
};
