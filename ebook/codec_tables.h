// The decoders' constant tables: 128 characters for the bytes 0x80-0xFF of each single-byte
// code page, 128 x 256 cells (lead byte 0x80-0xFF, trail byte 0x00-0xFF) of each double-byte
// one. All are built at compile time into read-only data.
#pragma once

#include <cstdint>

namespace ebook {

struct single_byte_tables {
    const char16_t* windows874;
    const char16_t* windows125x[9];  // 1250 .. 1258
    const char16_t* ibm437;
    const char16_t* koi8r;
    const char16_t* koi8u;
};
extern const single_byte_tables kSingleByte;

constexpr int32_t kDoubleByteCells = 128 * 256;
extern const char16_t* const kGbkTable;
extern const char16_t* const kBig5Table;
extern const char16_t* const kShiftJisTable;
extern const char16_t* const kKscTable;

}  // namespace ebook
