// What the logical font and the built-in font share: the setters that only store a value in
// their common record, and the slots that do nothing.
#pragma once

#include "quarn/graphics/font.h"

namespace qn_font_internal {

inline qn_font_log* log_of(qn_font* font) { return reinterpret_cast<qn_font_log*>(font); }

int32_t close_quietly(qn_font* font, const char* tag);
int32_t nothing(qn_font* font);
int32_t add_no_font(qn_font* font, const char* path, int32_t unused_a, int32_t unused_b);
int32_t prefer_no_font(qn_font* font, const char* path);
int32_t store_color(qn_font* font, uint32_t color);
int32_t store_rotation(qn_font* font, int32_t degrees);
int32_t store_style(qn_font* font, int32_t style);
int32_t store_spacing(qn_font* font, int32_t spacing);
int32_t store_canvas(qn_font* font, qn_canvas* canvas);
int32_t store_clip(qn_font* font, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t store_charset(qn_font* font, int32_t charset);

}  // namespace qn_font_internal
