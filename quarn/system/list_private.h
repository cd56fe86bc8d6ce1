// Item addressing shared by the list operations and the list sort.
#pragma once

#include "quarn/system/list.h"

inline uint8_t* qn_list_item_at(const qn_list* list, int32_t index) {
    return list->pp_entries[index / list->items_per_chunk] +
           size_t(index % list->items_per_chunk) * size_t(list->item_size);
}
