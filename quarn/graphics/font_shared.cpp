// The slots the logical font and the built-in font have in common: setters that only store a
// value in their shared record, and the operations that do nothing.
#include "quarn/graphics/font_private.h"

namespace qn_font_internal {

int32_t close_quietly(qn_font*, const char* tag) {
    qn_log_debug(tag, "on_destroy.\n");
    return 0;
}

int32_t nothing(qn_font*) { return 0; }

// Logical and built-in fonts load no font files of their own.
int32_t add_no_font(qn_font*, const char*, int32_t, int32_t) { return -1; }
int32_t prefer_no_font(qn_font*, const char*) { return 0; }

int32_t store_color(qn_font* font, uint32_t color) {
    const uint32_t previous = log_of(font)->color;
    log_of(font)->color = color;
    return int32_t(previous);
}

namespace {

int32_t swap_value(int32_t* field, int32_t value) {
    const int32_t previous = *field;
    *field = value;
    return previous;
}

}  // namespace

int32_t store_rotation(qn_font* font, int32_t degrees) {
    return swap_value(&log_of(font)->rotation, degrees);
}

int32_t store_style(qn_font* font, int32_t style) {
    return swap_value(&log_of(font)->style, style);
}

int32_t store_spacing(qn_font* font, int32_t spacing) {
    return swap_value(&log_of(font)->spacing, spacing);
}

int32_t store_canvas(qn_font* font, qn_canvas* canvas) {
    log_of(font)->canvas = canvas;
    return 0;
}

int32_t store_clip(qn_font* font, int32_t x, int32_t y, int32_t width, int32_t height) {
    qn_font_log* f = log_of(font);
    f->clip_x = x;
    f->clip_y = y;
    f->clip_width = width;
    f->clip_height = height;
    f->clip_set = 1;
    return 0;
}

int32_t store_charset(qn_font* font, int32_t charset) {
    log_of(font)->charset = charset;
    return 0;
}

}  // namespace qn_font_internal
