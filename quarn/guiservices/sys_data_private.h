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

}  // namespace qn_sys_data
