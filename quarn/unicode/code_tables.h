// The code-page tables held in memory: one block per table file, null while it is not loaded,
// and the searches the conversions run over them. Records are {code, UTF-16} pairs of
// little-endian 16-bit numbers.
#pragma once

#include <cstdint>

namespace qn_unicode {

enum table_id : int32_t {
    kGb18030 = 0,
    kUnicodeGb18030 = 1,
    kGb18030Dword = 2,
    kBig5 = 3,
    kUnicodeBig5 = 4,
    kCp932 = 7,
    kCp949 = 8,
    kIso8859_2 = 9,
    kIso8859_5 = 10,
    kWindows1258 = 11,
    kTableSlots = 12,
};

// A loaded table's records, or null with a count of 0.
struct table_view {
    const uint8_t* records;
    int32_t count;
};
table_view table(table_id id);

// The UTF-16 value of `code` by binary search over a table sorted by code; -1 when absent.
int32_t search_by_code(table_view t, uint32_t code);
// The code of `unit` by binary search over a table sorted by UTF-16 value; -1 when absent.
int32_t search_by_unit(table_view t, uint32_t unit);
// The UTF-16 value of `code` by walking the records in order; -1 when absent.
int32_t scan_by_code(table_view t, uint32_t code);

}  // namespace qn_unicode
