// qn_list: a growable array of fixed-size items kept in zero-filled chunks. Items are copied in
// by value; growing reallocates only the chunk table, so item addresses stay stable. Callers
// reach the operations through the slots of the list they hold.
#pragma once

#include <cstdint>

struct qn_list;

typedef int32_t (*qn_list_compare)(const void* a, const void* b);

struct qn_list {
    uint8_t** pp_entries;     // chunk table; chunk k holds items k*items_per_chunk onwards
    int32_t capacity;         // item slots allocated, always whole chunks
    int32_t count;            // items in use: 0 .. count-1
    int32_t item_size;        // bytes per item
    int32_t items_per_chunk;  // chunk length in items
    int32_t (*append)(qn_list* list, const void* item);
    int32_t (*insert)(qn_list* list, int32_t index, const void* item);
    int32_t (*remove)(qn_list* list, int32_t index);
    int32_t (*clear)(qn_list* list);
    int32_t (*set)(qn_list* list, int32_t index, const void* item);
    void* (*get)(qn_list* list, int32_t index);
    int32_t (*get_count)(qn_list* list);
    int32_t (*sort)(qn_list* list, qn_list_compare compare, int32_t start, int32_t number);
};

qn_list* qn_list_create(int32_t capacity, int32_t item_size, int32_t items_per_chunk);
qn_list* qn_list_create_default(int32_t capacity, int32_t item_size);  // 10 items per chunk
void qn_list_destroy(qn_list* list);

int32_t qn_list_append(qn_list* list, const void* item);                 // index used, -1
int32_t qn_list_insert(qn_list* list, int32_t index, const void* item);  // index used, -1
int32_t qn_list_remove(qn_list* list, int32_t index);  // 0, -1 null list, -2 bad index
int32_t qn_list_clear(qn_list* list);                  // 0, -6 null list
int32_t qn_list_set(qn_list* list, int32_t index, const void* item);  // index, -1
void* qn_list_get(qn_list* list, int32_t index);  // address inside the list, or null
int32_t qn_list_get_count(qn_list* list);
// Sorts items start .. start+number-1 in place; the order of equal items follows the
// three-way-partition quicksort step by step, so it is reproducible.
int32_t qn_list_sort(qn_list* list, qn_list_compare compare, int32_t start, int32_t number);
int32_t qn_list_grow(qn_list* list, int32_t items);  // 0, -1 (capacity unchanged)
void qn_list_print(qn_list* list);
void list_test(void);
