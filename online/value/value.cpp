// The generic calls over any value object, and the list node and iterator classes that the
// list, the map and every deep copy walk with.
#include "online/value/value.h"

#include <cstdlib>

// Creates an instance of any class and hands the arguments after cls to its construct. Null means
// a bad class, no memory or a refused construction; otherwise the caller releases the object with
// obj_delete.
void* obj_new(const obj_class* cls, ...) {
    // An instance must at least hold the class pointer that is written into its first word below.
    if (cls == nullptr || cls->size < sizeof(const obj_class*)) return nullptr;
    // Zeroed memory is part of what constructs rely on: fields they leave alone, such as a node's
    // links or a buffer's data, start as null or 0.
    void* self = std::calloc(1, cls->size);
    if (self == nullptr) return nullptr;
    *static_cast<const obj_class**>(self) = cls;
    if (cls->construct == nullptr) return self;
    va_list args;
    va_start(args, cls);
    // The class pointer is already in place, so construct may use calls that check the class of
    // self.
    void* made = cls->construct(self, &args);
    va_end(args);
    // A refused construction owns nothing yet, so the block goes without its destruct.
    if (made == nullptr) std::free(self);
    return made;
}

// Reads the first word of the block, so a non-null argument must point to a value object. Null
// gives a null class, which is how the generic calls below accept null objects.
static const obj_class* class_of(const void* object) {
    return object == nullptr ? nullptr : *static_cast<const obj_class* const*>(object);
}

void obj_delete(void* object) {
    if (object == nullptr) return;
    const obj_class* cls = class_of(object);
    // Destruct runs first, as it needs the fields to release what the object owns; its return
    // value is not used.
    if (cls != nullptr && cls->destruct != nullptr) cls->destruct(object);
    std::free(object);
}

void* obj_clone(const void* object) {
    const obj_class* cls = class_of(object);
    if (cls == nullptr || cls->clone == nullptr) return nullptr;
    return cls->clone(object);
}

// A null object differs from everything, another null included: the answer is 1. Otherwise the
// class's own result is passed on, which may be negative.
int32_t obj_differ(const void* object, const void* other) {
    const obj_class* cls = class_of(object);
    if (cls == nullptr || cls->differ == nullptr) return 1;
    return cls->differ(object, other);
}

uint32_t obj_size_of(const void* object) {
    const obj_class* cls = class_of(object);
    return cls == nullptr ? 0 : cls->size;
}

// The object's own class decides through its is_a; a null object belongs to no class.
int32_t obj_is_a(const void* object, const obj_class* cls) {
    const obj_class* own = class_of(object);
    if (own == nullptr || own->is_a == nullptr) return 0;
    return own->is_a(object, cls);
}

int32_t obj_is_exactly(const void* self, const obj_class* cls) {
    return class_of(self) == cls ? 1 : 0;
}

int32_t obj_differ_identity(const void* self, const void* other) { return self == other ? 0 : 1; }

// ---------------------------------------------------------------------------------------------
// List node: owns its element.

namespace {

// Takes over the pointer without copying it: once the node exists, deleting it deletes the
// element. The links stay null until the node is put in a list.
void* node_construct(void* self, va_list* args) {
    static_cast<obj_list_node*>(self)->element = va_arg(*args, void*);
    return self;
}

// The neighbours' links are not touched, so a node still in a list must be unlinked before it is
// deleted.
void* node_destruct(void* self) {
    auto* node = static_cast<obj_list_node*>(self);
    obj_delete(node->element);
    node->element = nullptr;
    return self;
}

// Copies the element but not the links, so the new node stands alone.
void* node_clone(const void* self) {
    void* element = obj_clone(static_cast<const obj_list_node*>(self)->element);
    void* node = obj_new(&obj_list_node_class, element);
    // No node took the copied element over, so it is released here.
    if (node == nullptr) obj_delete(element);
    return node;
}

// Iterator: walks nodes, owns nothing.

void* iterator_next(obj_iterator* self) {
    if (self == nullptr || self->current == nullptr) return nullptr;
    void* element = self->current->element;
    // Moves on before returning, so the iterator no longer refers to the node just given. On nodes
    // A and B, next gives A's element, then B's, then null; after that previous gives null too,
    // since current is null.
    self->current = self->current->next;
    return element;
}

void* iterator_previous(obj_iterator* self) {
    if (self == nullptr || self->current == nullptr) return nullptr;
    void* element = self->current->element;
    self->current = self->current->prev;
    return element;
}

void* iterator_construct(void* self, va_list* args) {
    void* start = va_arg(*args, void*);
    // A list is replaced by its first node. An empty list has a null head, which fails the node
    // check below, so obj_new returns null and callers must expect that.
    if (obj_is_a(start, &obj_list_class)) start = static_cast<obj_list*>(start)->head;
    if (!obj_is_a(start, &obj_list_node_class)) return nullptr;
    auto* it = static_cast<obj_iterator*>(self);
    it->current = static_cast<obj_list_node*>(start);
    it->next = iterator_next;
    it->previous = iterator_previous;
    return self;
}

// The copy starts at the current node, not at the list's head, and walks the same nodes. An
// iterator that has run off the end has no node to start from and gives null.
void* iterator_clone(const void* self) {
    const obj_list_node* current = static_cast<const obj_iterator*>(self)->current;
    return current == nullptr ? nullptr : obj_new(&obj_iterator_class, current);
}

}  // namespace

const obj_class obj_list_node_class = {
    .size = sizeof(obj_list_node),
    .construct = node_construct,
    .destruct = node_destruct,
    .clone = node_clone,
    .differ = obj_differ_identity,
    .is_a = obj_is_exactly,
};

const obj_class obj_iterator_class = {
    .size = sizeof(obj_iterator),
    .construct = iterator_construct,
    .destruct = nullptr,
    .clone = iterator_clone,
    .differ = obj_differ_identity,
    .is_a = obj_is_exactly,
};
