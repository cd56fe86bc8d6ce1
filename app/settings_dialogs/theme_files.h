// Theme packages on the memory card: files directly in "a:\theme\" whose extension is exactly
// "t" (the card's file system keeps letter case, so "T" is another extension), never hidden
// (leading ".") and never folders.
#pragma once

#include <cstdint>

struct qf_find;

inline constexpr const char16_t* kThemeFolder = u"a:\\theme\\";
inline constexpr const char16_t* kThemePattern = u"a:\\theme\\*";

// 1 when the listing entry names a theme package.
bool qn_is_theme_package(const qf_find& entry);

// 1 when the listing of `pattern` holds a theme package, else 0 (also when it cannot start).
int32_t find_theme_file(const char16_t* pattern);
