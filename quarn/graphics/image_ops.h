// Operations on whole bitmaps that are not drawing: the JPEG and BMP encoders, the brightness
// scale and Gaussian blur behind the now-playing background, the theme tint with its HSL
// conversions on the 240 scale (hue 0 red, 80 green, 160 blue), a small image cache, and the
// start-up, shut-down and housekeeping hooks of the image operations.
#pragma once

#include <cstdint>

#include "quarn/graphics/bitmap.h"

// Formats 0 and 2 as a baseline RGB JPEG in memory. The block comes from the C allocator (the
// library allocated it): release it with free(). Null without input or memory.
uint8_t* qn_bitmap_encode_jpeg(const qn_bitmap* bitmap, int32_t quality, uint32_t* out_size);

// A 24-bit bottom-up BMP of format 0 words (top row first), released with qn_free; null without
// pixels, for a zero size or when memory is short.
uint8_t* qn_bmp_encode(const uint32_t* pixels, int32_t width, int32_t height, uint32_t* out_size);
// Writes qn_bmp_encode's image to a wide device path; the close's result, -1 when it cannot.
int32_t qn_bmp_save(const char16_t* path, const uint32_t* pixels, int32_t width, int32_t height);

// Multiplies red, green and blue by the factor in place (formats 0 and 2).
void qn_bitmap_scale_brightness(qn_bitmap* bitmap, float factor);
// Writes into the target (the source's size) a Gaussian-blurred copy of the source whose
// channels were first multiplied by the factor; RGB565 targets may be dithered. -1 when memory
// is short (or the sizes differ), target untouched; else 0.
int32_t qn_bitmap_blur(qn_bitmap* target, const qn_bitmap* source, float sigma, float factor,
                       int32_t dither);
// Box sizes of the three-box approximation of a Gaussian of this sigma.
void qn_blur_box_sizes(float sigma, int32_t sizes[3]);

// The theme tint: every pixel takes the hue and saturation and keeps its lightness (formats 0
// and 2).
void qn_bitmap_adjust_hsl(qn_bitmap* bitmap, int32_t hue, int32_t saturation);
void qn_hsl_to_rgb(int32_t hue, int32_t saturation, int32_t lightness, int32_t* red, int32_t* green,
                   int32_t* blue);
void qn_rgb_to_hsl(int32_t red, int32_t green, int32_t blue, int32_t* hue, int32_t* saturation,
                   int32_t* lightness);

// A cache of bitmap copies keyed by name: 35 entries at most, least recently used evicted. The
// bucket is the name's qn_str_hash modulo 35.
constexpr int32_t QN_IMAGE_CACHE_SIZE = 35;
int32_t qn_image_cache_put(int32_t bucket, const char* name, const qn_bitmap* bitmap);
qn_bitmap* qn_image_cache_get(int32_t bucket, const char* name);
// Empties the cache (tests).
void qn_image_cache_clear(void);

// Hooks of the image operations: start-up (0), shut-down, housekeeping (every 2 s at most), and
// a pass-through that answers its argument.
int32_t qn_image_ops_init(void);
void qn_image_ops_done(void);
void qn_image_ops_tick(void);
intptr_t qn_image_ops_pass(intptr_t value);
