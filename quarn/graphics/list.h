// The engine's doubly linked list: a view's dirty rectangles, a screen's views and the visible
// pieces of a render. A list is known by its head node; an empty list is a null head. Nodes come
// from wmt_malloc; the list owns its items only where it is freed with them.
#pragma once

#include <cstdint>

struct wmt_list {
    void* item;
    intptr_t value;  // a word carried with the item (a screen's view list keeps the screen here)
    wmt_list* prev;
    wmt_list* next;
};

// Called per node; a non-zero answer stops the walk and is passed on.
typedef int32_t (*wmt_list_fn)(wmt_list* node, void* item, intptr_t value, void* user);

// Appends a node at the tail; the node, or null when it cannot be allocated.
wmt_list* wmt_list_append(wmt_list** head, void* item, intptr_t value);
// Walks from the head; the first non-zero answer, else 0 (also for a null function).
int32_t wmt_list_foreach(wmt_list* head, wmt_list_fn fn, void* user);
// Walks from the tail back; with free_nodes each node is freed after its call and its
// predecessor's next link cleared. The first non-zero answer, else 0.
int32_t wmt_list_foreach_reverse(wmt_list* head, wmt_list_fn fn, void* user, int32_t free_nodes);
// The first node holding exactly this item pointer, or null.
wmt_list* wmt_list_find(wmt_list* head, const void* item);
// Frees every node, tail first, and with free_items each non-null item too (wmt_free). 0.
int32_t wmt_list_free(wmt_list* head, int32_t free_items);
// Unlinks one node of the list (head updated) and frees it. 0, -1 when it is not in the list.
int32_t wmt_list_remove(wmt_list** head, wmt_list* node);
