// Rectangles of the graphics engine: union, intersection, point test, the split at a ring-buffer
// wrap, subtraction into at most four pieces (occlusion and scroll strips) and the line clip.
// Two notions of emptiness are kept apart on purpose: the intersection treats a size of 0 or less
// as empty, while union, emptiness test and subtraction look only for a size of exactly 0.
#pragma once

#include <cstdint>

struct wmt_rect {
    int32_t x;
    int32_t y;
    int32_t w;  // the right edge x + w lies outside
    int32_t h;  // the bottom edge y + h lies outside
};

// The smallest rectangle holding both; a or b with a zero width or height gives way to the other.
// out may be a or b. 0.
int32_t wmt_rect_union(wmt_rect* out, const wmt_rect* a, const wmt_rect* b);
// 1 and the intersection in out when it is not empty, else 0 and out (when given) zeroed.
int32_t wmt_rect_intersect(wmt_rect* out, const wmt_rect* a, const wmt_rect* b);
// 1 when x <= px < x + w and y <= py < y + h.
int32_t wmt_rect_contains(const wmt_rect* r, int32_t px, int32_t py);
// 1 when the width or the height is exactly 0.
int32_t wmt_rect_is_empty(const wmt_rect* r);
// Cuts r at column wrap_w and row wrap_h into main, right, bottom and corner parts (only those
// with positive sizes; main always). Answers their number, 1 to 4.
int32_t wmt_rect_split(wmt_rect out[4], const wmt_rect* r, int32_t wrap_w, int32_t wrap_h);
// The parts of a not covered by b, 0 to 4 of them, in a fixed order.
int32_t wmt_rect_subtract(wmt_rect out[4], const wmt_rect* a, const wmt_rect* b);
// Clips the segment to r: 1 with both end points moved onto r, or 0 with them left unchanged.
int32_t wmt_rect_clip_line(const wmt_rect* r, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
