// What the explorer's files share: the listing loop with the skip of dot names, path joins and
// the file-function log tag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "quarn/fs/fs.h"

namespace explorer {

inline constexpr const char* kFileTag = "file_function";

// "a:\A\*" -> "a:\A\" (a folder path gains its "\").
std::u16string folder_of(const char16_t* pattern);
std::u16string join(const char16_t* pattern, const char16_t* name);
// Lists the pattern, passing over names that begin with "."; 1 as soon as `decides` answers
// true, 0 after the last entry, -1 (logged with `line` under `tag`) when the listing cannot
// start.
int32_t list_until(const char16_t* pattern, const char* tag, int32_t line,
                   const std::function<bool(const qf_find&)>& decides, uint32_t options = 0);

inline char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
inline bool equals_fold(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace explorer
