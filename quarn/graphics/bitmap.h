// Bitmaps and canvases: the in-memory image record with its four pixel formats, the canvas
// record that widgets draw into, and the channel conversions every drawing call shares.
// Bitmaps are plain pixel blocks without row padding; canvases are the off-screen buffers of
// view groups, kept in an activity's canvas list by their owner.
#pragma once

#include <cstdint>

#include "quarn/system/system.h"

// Pixel formats of a bitmap (and, 0 and 2, the pixel-format word of a canvas).
enum : uint32_t {
    QN_FORMAT_ARGB8888 = 0,  // 0xAARRGGBB, straight alpha, blended by the image blits
    QN_FORMAT_XRGB8888 = 1,  // the same word with its alpha ignored
    QN_FORMAT_RGB565 = 2,
    QN_FORMAT_RGB555 = 3,  // bit 15 unused
};

struct qn_bitmap {
    void* pixels;     // allocated with the record, released with it
    int32_t size;     // bytes in the pixel block
    int32_t width;    // pixels per row; the row stride is width x bytes per pixel
    int32_t height;   // rows, top row first
    uint32_t format;  // QN_FORMAT_*
    int32_t dither;   // non-zero: an alpha blit onto a 32-bit canvas dithers what it drew
};

// The off-screen pixel buffer of one view group. The canvas list links the record in through two
// links placed before it; the handle every drawing call takes points here, at the name.
struct qn_canvas {
    char name[64];         // "canvas_" + the graphics-layer view's name
    uint32_t* pixels;      // width x height pixels (16-bit words on an RGB565 canvas)
    int32_t release_mark;  // 1: freed at its next take
    uint32_t format;       // 0: 32-bit; any other word is treated as RGB565 by the fills
    int32_t stride;        // pixels per row, equal to the width
    int32_t first_row;     // first content row of the view group that the canvas covers
    int32_t origin_x;
    int32_t origin_y;
    int32_t width;
    int32_t height;
    qn_object* font;  // the font object that draws text into this canvas
};

// Bytes per pixel of a bitmap format: 4 for formats 0 and 1, 2 for formats 2 and 3.
inline int32_t qn_bitmap_bytes_per_pixel(uint32_t format) { return format >= 2 ? 2 : 4; }

// Allocates a bitmap of width x height in the given format (pixels not cleared, dither 0).
// Null for a format above 3 or when memory is short.
qn_bitmap* qn_bitmap_create(int32_t width, int32_t height, uint32_t format);
// Releases the pixel block and the record; accepts null. 0.
int32_t qn_bitmap_free(qn_bitmap* bitmap);
// The same for a bitmap that may be null; no result.
void qn_bitmap_release(qn_bitmap* bitmap);
// Decoder output format for a requested bitmap format: 1, 2 and 3 as they are, anything else 0.
uint32_t qn_bitmap_format_of(uint32_t requested);

// Channel conversions. The widening conversions leave the low bits zero (no bit replication),
// so an RGB565 white reads back as 248, 252, 248.
struct qn_rgb {
    uint32_t r;
    uint32_t g;
    uint32_t b;
};

inline qn_rgb qn_rgb565_unpack(uint32_t p) {
    return {(p & 0xF800u) >> 8, (p & 0x07E0u) >> 3, (p & 0x001Fu) << 3};
}
inline qn_rgb qn_rgb555_unpack(uint32_t p) {
    return {(p & 0x7C00u) >> 7, (p & 0x03E0u) >> 2, (p & 0x001Fu) << 3};
}
inline uint16_t qn_rgb565_pack(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r << 8) & 0xF800u) | ((g << 3) & 0x07E0u) |
                                 ((b >> 3) & 0x001Fu));
}
inline uint16_t qn_color_to_rgb565(uint32_t c) {
    return static_cast<uint16_t>(((c & 0xF80000u) >> 8) | ((c & 0xFC00u) >> 5) |
                                 ((c & 0xF8u) >> 3));
}
