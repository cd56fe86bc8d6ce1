// The three rows of the image decoder table: PNG and JPEG over the system's libpng and libjpeg,
// and our own reader of uncompressed BMP files. The front end (image.h) reaches them through the
// table; they are declared here for the table and for tests that drive one decoder directly.
#pragma once

#include <cstdint>

#include "quarn/graphics/image.h"

// Largest width or height any decoder accepts from a file header. Pictures are untrusted input
// (covers inside songs, theme packages), and the line-by-line cover path has no other limit.
constexpr int32_t MP_IMAGE_MAX_DIMENSION = 16384;

void* mp_png_open(mp_image_stream* stream);
int32_t mp_png_get_size(void* context, int32_t* width, int32_t* height);
int32_t mp_png_read(void* context, void* pixels, int32_t width, int32_t height);
int32_t mp_png_read_line(void* context, void* row, int32_t line);
int32_t mp_png_reserved(void* context, void* buffer, int32_t width, int32_t height);
int32_t mp_png_close(void* context);
int32_t mp_png_set_scale(void* context, int32_t kind, int32_t width, int32_t height);

void* mp_jpeg_open(mp_image_stream* stream);
int32_t mp_jpeg_get_size(void* context, int32_t* width, int32_t* height);
int32_t mp_jpeg_read(void* context, void* pixels, int32_t width, int32_t height);
int32_t mp_jpeg_read_line(void* context, void* row, int32_t line);
int32_t mp_jpeg_reserved(void* context, void* buffer, int32_t width, int32_t height);
int32_t mp_jpeg_close(void* context);
int32_t mp_jpeg_set_scale(void* context, int32_t kind, int32_t width, int32_t height);

void* mp_bmp_open(mp_image_stream* stream);
int32_t mp_bmp_get_size(void* context, int32_t* width, int32_t* height);
int32_t mp_bmp_read(void* context, void* pixels, int32_t width, int32_t height);
int32_t mp_bmp_read_line(void* context, void* row, int32_t line);
int32_t mp_bmp_reserved(void* context, void* buffer, int32_t width, int32_t height);
int32_t mp_bmp_close(void* context);
int32_t mp_bmp_set_scale(void* context, int32_t kind, int32_t width, int32_t height);

// The decoder table in search order, ending with an all-zero row.
extern const mp_image_decoder mp_image_decoders[];
