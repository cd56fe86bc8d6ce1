// Inside the settings store: the item table that maps every item to its words and default, and
// the one global record pointer that the item and file code share.
#pragma once

#include <atomic>
#include <cstdint>

#include "quarn/guiservices/sys_data.h"

namespace qn_sys_data {

// One row per item number 0..93, holes included.
extern const item_desc kItems[SYS_DATA_ITEM_COUNT];

// Module tag of the store's log records.
inline constexpr const char* kTag = "app\\system_set";

// The live record; the pointer is published with release/acquire.
extern std::atomic<sys_data*> g_record;

// Puts every word of a loaded image back in its item's range: a word outside it takes the
// item's default (a text without its terminator becomes empty), with one log line each.
// Answers the number of words replaced.
int32_t check_words(sys_data* image);

}  // namespace qn_sys_data
