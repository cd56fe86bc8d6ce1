// A text as the comparison reads it: 16-bit units in the machine's byte order that end at a 0
// unit or after a given number of units, whichever comes first. Texts from SQLite carry no
// terminator and need not be aligned, so every unit is read on its own and nothing past the
// bound is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qn_pinyin {

struct text_span {
    const unsigned char* bytes;  // null for a null text
    size_t units;                // the bound; unbounded for a 0-terminated text

    char16_t at(size_t i) const {
        if (i >= units) return 0;
        char16_t c;
        std::memcpy(&c, bytes + 2 * i, sizeof c);
        return c;
    }
};

inline text_span terminated(const char16_t* text) {
    return {reinterpret_cast<const unsigned char*>(text), SIZE_MAX / 2};
}

int32_t compare_order(text_span a, text_span b);
int32_t compare_punct(text_span a, text_span b);
// The ordering pass, and the punctuation pass when that finds the texts equal.
int32_t compare(text_span a, text_span b);

}  // namespace qn_pinyin
