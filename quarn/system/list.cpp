// qn_list operations: creation, growth by whole chunks, and the insert/remove moves that carry
// items across chunk boundaries. Chunks are never given back before the list is destroyed, so
// items left behind by remove and clear stay in their slots and reappear after a later set.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "quarn/host/host.h"
#include "quarn/system/list_private.h"

namespace {

const char kTag[] = "qn_list";

size_t chunk_bytes(const qn_list* list) {
    return size_t(list->items_per_chunk) * size_t(list->item_size);
}

// Frees the chunks [from, to) of the table.
void free_chunks(qn_list* list, int32_t from, int32_t to) {
    for (int32_t k = from; k < to; ++k) {
        qn_free(list->pp_entries[k]);
        list->pp_entries[k] = nullptr;
    }
}

// Adds `chunks` zero-filled chunks; on any failure the list keeps its old capacity.
int32_t add_chunks(qn_list* list, int32_t chunks) {
    if (chunks <= 0) return 0;
    int32_t have = list->capacity / list->items_per_chunk;
    int64_t want = int64_t(have) + chunks;
    if (want * list->items_per_chunk > INT32_MAX) return -1;
    void* table = qn_realloc(list->pp_entries, size_t(want) * sizeof(uint8_t*));
    if (!table) return -1;
    list->pp_entries = static_cast<uint8_t**>(table);
    for (int32_t k = have; k < want; ++k) {
        list->pp_entries[k] = static_cast<uint8_t*>(qn_malloc(chunk_bytes(list)));
        if (!list->pp_entries[k]) {
            free_chunks(list, have, k);
            return -1;
        }
        std::memset(list->pp_entries[k], 0, chunk_bytes(list));
    }
    list->capacity = int32_t(want * list->items_per_chunk);
    return 0;
}

// Moves items index .. count-1 up by one, the highest chunk first: inside a chunk by one
// position, and each chunk's last item to position 0 of the next chunk.
void shift_up(qn_list* list, int32_t index) {
    const int32_t per = list->items_per_chunk;
    const size_t size = size_t(list->item_size);
    const int32_t top = list->count;  // the slot that receives the last item
    for (int32_t k = top / per; k >= index / per; --k) {
        int32_t from = (k == index / per) ? index % per : 0;
        int32_t to = (k == top / per) ? top % per : per - 1;
        uint8_t* chunk = list->pp_entries[k];
        if (to > from)
            std::memmove(chunk + (from + 1) * size, chunk + from * size, (to - from) * size);
        if (k > index / per) std::memcpy(chunk, list->pp_entries[k - 1] + (per - 1) * size, size);
    }
}

// Moves items index+1 .. count-1 down by one, the lowest chunk first: inside a chunk by one
// position, and the first item of the next chunk into the last position of this one.
void shift_down(qn_list* list, int32_t index) {
    const int32_t per = list->items_per_chunk;
    const size_t size = size_t(list->item_size);
    const int32_t last = list->count - 1;
    for (int32_t k = index / per; k <= last / per; ++k) {
        int32_t from = (k == index / per) ? index % per : 0;
        int32_t to = (k == last / per) ? last % per : per - 1;
        uint8_t* chunk = list->pp_entries[k];
        if (to > from)
            std::memmove(chunk + from * size, chunk + (from + 1) * size, (to - from) * size);
        if (k < last / per) std::memcpy(chunk + (per - 1) * size, list->pp_entries[k + 1], size);
    }
}

}  // namespace

qn_list* qn_list_create(int32_t capacity, int32_t item_size, int32_t items_per_chunk) {
    if (item_size <= 0 || items_per_chunk <= 0) return nullptr;
    auto* list = static_cast<qn_list*>(qn_malloc(sizeof(qn_list)));
    if (!list) {
        qn_log_error(kTag, "qn_list_create malloc list failed");
        return nullptr;
    }
    std::memset(list, 0, sizeof *list);
    list->item_size = item_size;
    list->items_per_chunk = items_per_chunk;
    int64_t chunks = (int64_t(std::max(capacity, 0)) + items_per_chunk - 1) / items_per_chunk;
    // The table always has room for one pointer so a zero-capacity list is still a real list.
    list->pp_entries =
        static_cast<uint8_t**>(qn_malloc(size_t(std::max<int64_t>(chunks, 1)) * sizeof(uint8_t*)));
    if (!list->pp_entries) {
        qn_log_error(kTag, "allocation failed for list->pp_entries");
        qn_free(list);
        return nullptr;
    }
    if (chunks * items_per_chunk > INT32_MAX || add_chunks(list, int32_t(chunks)) != 0) {
        qn_log_error(kTag, "allocation failed for data");
        qn_free(list->pp_entries);
        qn_free(list);
        return nullptr;
    }
    list->append = qn_list_append;
    list->insert = qn_list_insert;
    list->remove = qn_list_remove;
    list->clear = qn_list_clear;
    list->set = qn_list_set;
    list->get = qn_list_get;
    list->get_count = qn_list_get_count;
    list->sort = qn_list_sort;
    return list;
}

qn_list* qn_list_create_default(int32_t capacity, int32_t item_size) {
    return qn_list_create(capacity, item_size, 10);
}

void qn_list_destroy(qn_list* list) {
    if (!list) return;
    free_chunks(list, 0, list->capacity / list->items_per_chunk);
    qn_free(list->pp_entries);
    qn_free(list);
}

int32_t qn_list_grow(qn_list* list, int32_t items) {
    if (!list) return -1;
    if (items <= 0) return 0;
    return add_chunks(
        list, int32_t((int64_t(items) + list->items_per_chunk - 1) / list->items_per_chunk));
}

int32_t qn_list_append(qn_list* list, const void* item) {
    if (!list) return -1;
    return qn_list_insert(list, list->count, item);
}

int32_t qn_list_insert(qn_list* list, int32_t index, const void* item) {
    if (!list || !item) return -1;
    index = std::clamp(index, 0, list->count);
    if (list->count + 1 > list->capacity && qn_list_grow(list, 1) != 0) return -1;
    shift_up(list, index);
    std::memcpy(qn_list_item_at(list, index), item, size_t(list->item_size));
    ++list->count;
    return index;
}

int32_t qn_list_remove(qn_list* list, int32_t index) {
    if (!list) return -1;
    if (list->count == 0 || index < 0 || index >= list->count) return -2;
    shift_down(list, index);
    --list->count;
    return 0;
}

int32_t qn_list_clear(qn_list* list) {
    if (!list) return -6;
    list->count = 0;
    return 0;
}

int32_t qn_list_set(qn_list* list, int32_t index, const void* item) {
    if (!list || !item) return -1;
    index = std::max(index, 0);
    if (index >= list->capacity) {
        // One chunk more than the index needs, which leaves room for the next appends.
        int64_t items = int64_t(index) + 1 - list->capacity + list->items_per_chunk;
        if (items > INT32_MAX || qn_list_grow(list, int32_t(items)) != 0) return -1;
    }
    std::memcpy(qn_list_item_at(list, index), item, size_t(list->item_size));
    list->count = std::max(list->count, index + 1);
    return index;
}

void* qn_list_get(qn_list* list, int32_t index) {
    if (!list || list->count == 0 || index < 0 || index >= list->count) return nullptr;
    return qn_list_item_at(list, index);
}

int32_t qn_list_get_count(qn_list* list) {
    if (!list) {
        qn_log_error(kTag, "qn_list_get_count param error\n");
        return 0;
    }
    return list->count;
}

void qn_list_print(qn_list* list) {
    qn_log_debug(kTag, "result :[ ");
    int32_t count = list ? list->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        const void* item = qn_list_get(list, i);
        if (!item) {
            std::printf("??, ");
            continue;
        }
        int32_t value = 0;
        std::memcpy(&value, item, size_t(std::min<int32_t>(list->item_size, sizeof value)));
        std::printf("%d, ", value);
    }
    std::printf("]\n\n");
    std::fflush(stdout);
}
