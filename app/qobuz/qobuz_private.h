// Internals of the Qobuz module that its tests reach.
#pragma once

#include <string>

#include "app/qobuz/qobuz.h"

// The description lines wrapped in `font` (the public call uses the GUI's font 0).
void qobuz_description_lines_in(qn_font* font, const qn_info_record* record, qn_list* lines);
// Appends one line of `kind` holding `text` (cut to 259 units).
void info_line_append(qn_list* lines, int32_t kind, const char16_t* text, size_t length);
// UTF-8 to UTF-16 of any length (an invalid sequence ends the text).
std::u16string info_utf16(const char* text);
