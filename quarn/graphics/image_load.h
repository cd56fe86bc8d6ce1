// Image loading: PNG, JPEG and BMP files named by device paths, or the same data in memory,
// decoded into new bitmaps of at most 2048 x 2048 pixels; theme images also take the theme tint
// when it is on, except those the active theme lists in its "no_skin_list.txt".
#pragma once

#include <cstdint>

#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/image.h"

// Largest width or height of a loaded bitmap (the limit itself is accepted).
constexpr int32_t QN_BITMAP_LOAD_MAX = 2048;

// A path is narrow (UTF-8) or wide (UTF-16): a zero second byte marks a wide path.
// Size 0 or less: `source` is a path; above 0: `source` points to size bytes. Null on failure.
qn_bitmap* qn_bitmap_load(const void* source, int32_t size, uint32_t format);
// A path; on success the dither request is stored in the bitmap.
qn_bitmap* qn_bitmap_load_path(const void* path, uint32_t format, int32_t dither);
// A memory block (or a path when size is 0) in format 0.
qn_bitmap* qn_bitmap_load_mem(const void* data, int32_t size);
// Forwards to qn_bitmap_load_mem.
qn_bitmap* qn_bitmap_load_block(const void* data, int32_t size);
// Like qn_bitmap_load_path, then the theme tint when it is on and the image is not exempt.
qn_bitmap* qn_bitmap_load_theme(const void* path, uint32_t format, int32_t dither);

// Streams over a device path (narrow or wide) and over a memory block of *size bytes; the
// records stay the caller's and must outlive the handles opened on them.
void mp_image_stream_init_path(mp_image_stream* stream, const void* path);
void mp_image_stream_init_memory(mp_image_stream* stream, const void* data, const int32_t* size);

// The no-skin list of the active theme: at most 200 theme-relative names in 16 hash buckets.
constexpr int32_t QN_SKIN_LIST_MAX = 200;
// 0, or -1 the file cannot be opened, -2 it is empty, -3 memory is short, -4 nothing was read.
int32_t qn_skin_list_load(void);
void qn_skin_list_free(void);
// 0 when the name is listed (exact, case-sensitive), else -1.
int32_t qn_skin_list_find(const char* name);
int32_t qn_skin_list_count(void);

// h = h x 33 + c from 5381 over the signed bytes, in 32-bit wrap-around, then & 0x7FFFFFFF.
int32_t qn_str_hash(const char* text);

// Theme image number 0..144 of the current theme, tinted as a theme image; null when it does not
// load. The first form loads format 0.
qn_bitmap* qn_app_load_image(int32_t number);
qn_bitmap* qn_app_load_image_fmt(int32_t number, uint32_t format);
