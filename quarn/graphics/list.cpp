// The doubly linked list of the graphics engine. The lists are short (the views of one screen,
// the dirty rectangles of one view between two renders), so appending simply walks to the tail.
#include "quarn/graphics/list.h"

#include "quarn/graphics/pool.h"

wmt_list* wmt_list_append(wmt_list** head, void* item, intptr_t value) {
    if (!head) return nullptr;
    auto* node = static_cast<wmt_list*>(wmt_malloc(sizeof(wmt_list)));
    if (!node) return nullptr;
    *node = {item, value, nullptr, nullptr};
    if (!*head) {
        *head = node;
        return node;
    }
    wmt_list* tail = *head;
    while (tail->next) tail = tail->next;
    tail->next = node;
    node->prev = tail;
    return node;
}

int32_t wmt_list_foreach(wmt_list* head, wmt_list_fn fn, void* user) {
    if (!fn) return 0;
    for (wmt_list* n = head; n;) {
        wmt_list* next = n->next;  // the callback may free its own node
        if (int32_t r = fn(n, n->item, n->value, user)) return r;
        n = next;
    }
    return 0;
}

int32_t wmt_list_foreach_reverse(wmt_list* head, wmt_list_fn fn, void* user, int32_t free_nodes) {
    if (!head) return 0;
    wmt_list* n = head;
    while (n->next) n = n->next;
    while (n) {
        wmt_list* prev = n->prev;
        int32_t r = fn ? fn(n, n->item, n->value, user) : 0;
        if (free_nodes) {
            if (prev) prev->next = nullptr;
            wmt_free(n);
        }
        if (r) return r;
        n = prev;
    }
    return 0;
}

wmt_list* wmt_list_find(wmt_list* head, const void* item) {
    for (wmt_list* n = head; n; n = n->next) {
        if (n->item == item) return n;
    }
    return nullptr;
}

namespace {

int32_t free_item(wmt_list*, void* item, intptr_t, void*) {
    if (item) wmt_free(item);
    return 0;
}

}  // namespace

int32_t wmt_list_free(wmt_list* head, int32_t free_items) {
    wmt_list_foreach_reverse(head, free_items ? free_item : nullptr, nullptr, 1);
    return 0;
}

int32_t wmt_list_remove(wmt_list** head, wmt_list* node) {
    if (!head || !node) return -1;
    wmt_list* n = *head;
    while (n && n != node) n = n->next;
    if (!n) return -1;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    if (*head == node) *head = node->next;
    wmt_free(node);
    return 0;
}
