// Inside the settings store: the item table that maps every item to its words and default, and
// the one global record pointer that the item and file code share.
#pragma once

#include <atomic>
#include <cstdint>

#include "quarn/guiservices/sys_data.h"

namespace qn_sys_data {

enum class item_kind : uint8_t {
    none,   // the number names no item
    value,  // one word, read as its value
    array,  // a run of words, read as a pointer
    text,   // 260 UTF-16 units (130 words), read as a pointer
    real,   // one 32-bit IEEE float, read as a pointer
};

struct item_desc {
    uint32_t item;
    item_kind kind;
    int16_t word;   // first word in the record
    int16_t words;  // words the item spans
    int32_t value;  // default of every word it spans (the bits of a float's default)
};

// One row per item number 0..93, holes included.
extern const item_desc kItems[SYS_DATA_ITEM_COUNT];

// Module tag of the store's log records.
inline constexpr const char* kTag = "app\\system_set";

// The live record. Items are read and written as whole words from many threads, so every word
// access goes through std::atomic_ref; the pointer itself is published with release/acquire.
extern std::atomic<sys_data*> g_record;

inline int32_t load_word(sys_data* r, int32_t word) {
    return std::atomic_ref<int32_t>(r->words[word]).load(std::memory_order_relaxed);
}
inline void store_word(sys_data* r, int32_t word, int32_t value) {
    std::atomic_ref<int32_t>(r->words[word]).store(value, std::memory_order_relaxed);
}

}  // namespace qn_sys_data
