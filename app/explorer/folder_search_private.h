// The folder lists the searches and folder play walk on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace explorer {

struct folder_list {
    int32_t folders = 0;  // sub-folder rows, first in the list
    int32_t files = 0;    // playlist rows after them
    int32_t entries = 0;  // every row
};

// "a:\A\B\*" -> "a:\A\*" -> "a:\*" -> "a:" (a drive has no "\" left).
std::u16string parent_pattern(std::u16string_view pattern);
// A song path or a pattern as its folder's pattern: "a:\A\x.mp3" -> "a:\A\*".
std::u16string as_pattern(std::u16string_view current);
// Finds or builds the folder's list in the music database; all zero when it cannot.
folder_list ensure_list(const std::u16string& pattern);
// The path of one row of a list ("" past its end).
std::u16string row_path(const std::u16string& key, int32_t row);
void copy_pattern(char16_t* out, const std::u16string& pattern);  // 260 units

}  // namespace explorer
