// The texts of a search history file as its reader lists them.
#pragma once

#include <string>
#include <vector>

#include "app/tidal_search/tidal_search.h"
#include "quarn/system/list.h"

inline std::vector<std::u16string> history_texts(const char16_t* key) {
    qn_list* list = qn_list_create(16, QN_SEARCH_TEXT_UNITS * 2, 64);
    qn_tidal_record_load(list, key);
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < qn_list_get_count(list); ++i)
        out.emplace_back(static_cast<const char16_t*>(qn_list_get(list, i)));
    qn_list_destroy(list);
    return out;
}
