// The doubly linked list of owned elements. Every index access walks from the head; the stored
// count makes the range tests free. Operations that take an object take it only on success.
#include "online/value/value.h"

namespace {

// The new node owns its element: deleting the node deletes the element too. When this returns
// null, the element still belongs to the caller, which is why callers test the result before they
// touch any link.
obj_list_node* new_node(void* element) {
    return static_cast<obj_list_node*>(obj_new(&obj_list_node_class, element));
}

// Deletes the node but hands its element back.
void* free_node_keep_element(obj_list_node* node) {
    void* element = node->element;
    // Cleared before the delete, or the node would take its element with it and the caller would
    // receive a dangling pointer.
    node->element = nullptr;
    obj_delete(node);
    return element;
}

// Walks index steps from the head: index 2 follows next twice. Returns null past the end, and
// callers dereference the result unchecked, so they must test index against count first.
obj_list_node* node_at(const obj_list* list, uint32_t index) {
    obj_list_node* node = list->head;
    for (uint32_t i = 0; i < index && node != nullptr; ++i) node = node->next;
    return node;
}

obj_list_node* last_node(const obj_list* list) {
    obj_list_node* node = list->head;
    while (node != nullptr && node->next != nullptr) node = node->next;
    return node;
}

// Takes the node out of the chain and lowers the count, but frees nothing; the caller must then
// delete the node or hand its element back. The list has no tail pointer, so only head may need to
// move.
void unlink(obj_list* list, obj_list_node* node) {
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        list->head = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
    --list->count;
}

// Adds at the end after a full walk, so the cost grows with the length. The allocation comes
// first, so on -1 the list is unchanged and the object stays with the caller.
int32_t list_append(obj_list* self, void* object) {
    obj_list_node* node = new_node(object);
    if (node == nullptr) return -1;
    obj_list_node* last = last_node(self);
    if (last == nullptr) {
        self->head = node;
    } else {
        last->next = node;
        node->prev = last;
    }
    ++self->count;
    return 0;
}

int32_t list_insert_at(obj_list* self, uint32_t index, void* object) {
    if (index > self->count) return -1;
    // An index equal to count has no node to insert before, so it goes to append. With three
    // elements, index 3 appends, index 1 lands between the first two and index 4 is refused.
    if (self->count == 0 || index == self->count) return list_append(self, object);
    obj_list_node* node = new_node(object);
    if (node == nullptr) return -1;
    obj_list_node* at = node_at(self, index);
    node->next = at;
    // Both links of the new node are set while at->prev still names the old neighbour; line order
    // matters because at->prev is overwritten last.
    node->prev = at->prev;
    if (at->prev != nullptr)
        at->prev->next = node;
    else
        self->head = node;
    at->prev = node;
    ++self->count;
    return 0;
}

void list_clear(obj_list* self) {
    obj_list_node* node = self->head;
    while (node != nullptr) {
        // Read before the delete, because the node is gone afterwards.
        obj_list_node* next = node->next;
        obj_delete(node);
        node = next;
    }
    self->head = nullptr;
    self->count = 0;
}

void* list_get(obj_list* self, uint32_t index) {
    if (index >= self->count) return nullptr;
    return node_at(self, index)->element;
}

// Ownership of the element passes to the caller, whereas get only lends it and remove deletes it.
void* list_take(obj_list* self, uint32_t index) {
    if (index >= self->count) return nullptr;
    obj_list_node* node = node_at(self, index);
    unlink(self, node);
    return free_node_keep_element(node);
}

void* list_take_last(obj_list* self) {
    if (self->count == 0) return nullptr;
    obj_list_node* node = last_node(self);
    unlink(self, node);
    return free_node_keep_element(node);
}

int32_t list_remove(obj_list* self, uint32_t index) {
    if (index >= self->count) return -1;
    obj_list_node* node = node_at(self, index);
    unlink(self, node);
    obj_delete(node);
    return 0;
}

int32_t list_replace(obj_list* self, uint32_t index, void* object) {
    if (index >= self->count) return -1;
    // The replacement is allocated before the old node is touched, so a failure leaves the old
    // element in place. One node goes in and one comes out, so count does not change.
    obj_list_node* node = new_node(object);
    if (node == nullptr) return -1;
    obj_list_node* old = node_at(self, index);
    node->prev = old->prev;
    node->next = old->next;
    if (old->prev != nullptr)
        old->prev->next = node;
    else
        self->head = node;
    if (old->next != nullptr) old->next->prev = node;
    old->prev = old->next = nullptr;
    obj_delete(old);
    return 0;
}

// Sets only the method pointers. The head and count must already be zero when this runs.
void* list_construct(void* self, va_list*) {
    auto* list = static_cast<obj_list*>(self);
    list->insert_at = list_insert_at;
    list->clear = list_clear;
    list->get = list_get;
    list->take = list_take;
    list->append = list_append;
    list->take_last = list_take_last;
    list->remove = list_remove;
    list->replace = list_replace;
    return self;
}

void* list_destruct(void* self) {
    list_clear(static_cast<obj_list*>(self));
    return self;
}

// A walk that stops at the first null element, so a list holding one is copied only up to it;
// any element without a clone fails the whole copy, and a failed copy leaves nothing behind.
void* list_clone(const void* self) {
    auto* copy = static_cast<obj_list*>(obj_new(&obj_list_class));
    if (copy == nullptr) return nullptr;
    // The iterator starts from the head node, not from the list object.
    auto* it = static_cast<obj_iterator*>(
        obj_new(&obj_iterator_class, static_cast<const obj_list*>(self)->head));
    if (it == nullptr) {
        obj_delete(copy);
        return nullptr;
    }
    for (void* element = it->next(it); element != nullptr; element = it->next(it)) {
        void* clone = obj_clone(element);
        if (clone == nullptr || copy->append(copy, clone) != 0) {
            obj_delete(clone);
            obj_delete(copy);
            copy = nullptr;
            // Leaves the loop rather than the function, so the iterator is still deleted below and
            // the null copy is returned.
            break;
        }
    }
    obj_delete(it);
    return copy;
}

}  // namespace

const obj_class obj_list_class = {
    .size = sizeof(obj_list),
    .construct = list_construct,
    .destruct = list_destruct,
    .clone = list_clone,
    .differ = obj_differ_identity,
    .is_a = obj_is_exactly,
};
