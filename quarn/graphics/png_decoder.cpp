// The PNG row of the decoder table, over the system's libpng 1.6. Every colour type comes out in
// the four output modes: libpng's own transformations give blue, green, red, alpha bytes (the
// word 0xAARRGGBB, alpha 255 where the image has none), and a user transformation packs them to
// RGB565 or RGB555. Library errors long-jump back to the recovery point of the call that is
// running; functions that arm one keep only trivially destructible locals.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "quarn/graphics/image.h"
#include "quarn/graphics/image_decoders.h"
#include "quarn/graphics/image_private.h"

namespace {

// Ancillary chunks a file may make the library keep, and the largest one it may allocate:
// generous for real pictures, small enough that a hostile file cannot exhaust memory.
constexpr png_uint_32 kChunkCacheMax = 256;
constexpr png_alloc_size_t kChunkMallocMax = 8u * 1024 * 1024;
// Largest single block the library may take. Its own size check on ancillary chunks is only a
// warning, after which it would allocate whatever length a chunk header claims (up to 2 GiB);
// refused here, the library skips the chunk. Real pictures need far less: rows, the inflate
// window and chunks within the limit above.
constexpr png_alloc_size_t kLibraryBlockMax = 16u * 1024 * 1024;
constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

struct png_context {
    png_structp png;
    png_infop info;
    mp_image_stream* stream;
    int32_t width;
    int32_t height;
    int32_t last_line;
    int32_t interlaced;
    uint32_t mode;
};

// Ends with the jump to the armed recovery point: were it to return, the library would run its
// own handler, which prints the message on standard error before jumping.
[[noreturn]] void user_error(png_structp png, png_const_charp) {
    mp_image_print("png user error\n");
    png_longjmp(png, 1);
}
void user_warning(png_structp, png_const_charp) { mp_image_print("png user warning\n"); }

png_voidp user_malloc(png_structp, png_alloc_size_t size) {
    return size > kLibraryBlockMax ? nullptr : mp_image_malloc(size);
}
void user_free(png_structp, png_voidp block) { mp_image_free(block); }

void read_data(png_structp png, png_bytep data, size_t length) {
    auto* c = static_cast<png_context*>(png_get_io_ptr(png));
    // Anything less than asked for would leave the library reading stale bytes.
    int32_t n = mp_image_stream_read(c->stream, data, 1, static_cast<int32_t>(length));
    if (n < 0 || static_cast<size_t>(n) != length) png_error(png, "Read Error");
}

void to_rgb565(png_structp, png_row_infop row_info, png_bytep row) {
    auto* out = reinterpret_cast<uint16_t*>(row);
    for (png_uint_32 i = 0; i < row_info->width; ++i, row += 4) {
        uint32_t b = row[0], g = row[1], r = row[2];
        out[i] = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    }
}

void to_rgb555(png_structp, png_row_infop row_info, png_bytep row) {
    auto* out = reinterpret_cast<uint16_t*>(row);
    for (png_uint_32 i = 0; i < row_info->width; ++i, row += 4) {
        uint32_t b = row[0], g = row[1], r = row[2];
        out[i] = static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    }
}

void request_transformations(png_context* c, int bit_depth, int color_type) {
    png_structp png = c->png;
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (bit_depth < 8) png_set_packing(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (color_type == PNG_COLOR_TYPE_GRAY) {
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_RGB_ALPHA ||
        color_type == PNG_COLOR_TYPE_PALETTE || color_type == PNG_COLOR_TYPE_GRAY) {
        png_set_bgr(png);
    }
    if (png_get_valid(png, c->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bit_depth == 16) png_set_strip_16(png);
    if (c->mode == 2) png_set_read_user_transform_fn(png, to_rgb565);
    if (c->mode == 3) png_set_read_user_transform_fn(png, to_rgb555);
    if (c->mode == 2 || c->mode == 3) png_set_user_transform_info(png, nullptr, 8, 2);
    // Whole-image reads of interlaced files need the library to combine the passes.
    if (c->interlaced) png_set_interlace_handling(png);
}

void destroy_structs(png_context* c) {
    if (c->info != nullptr) {
        png_destroy_read_struct(&c->png, &c->info, nullptr);
    } else if (c->png != nullptr) {
        png_destroy_read_struct(&c->png, nullptr, nullptr);
    }
    c->png = nullptr;
    c->info = nullptr;
}

void* fail_open(png_context* c) {
    destroy_structs(c);
    mp_image_stream_close(c->stream);
    mp_image_free(c);
    return nullptr;
}

// Reads the header and sets the transformations up; false after a library error.
bool read_header(png_context* c) {
    if (setjmp(png_jmpbuf(c->png)) != 0) {
        mp_image_print("decode png header failed\n");
        return false;
    }
    png_set_user_limits(c->png, MP_IMAGE_MAX_DIMENSION, MP_IMAGE_MAX_DIMENSION);
    png_set_chunk_cache_max(c->png, kChunkCacheMax);
    png_set_chunk_malloc_max(c->png, kChunkMallocMax);
    png_set_read_fn(c->png, c, read_data);
    png_set_sig_bytes(c->png, 8);
    png_read_info(c->png, c->info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0, interlace = 0;
    png_get_IHDR(c->png, c->info, &width, &height, &bit_depth, &color_type, &interlace, nullptr,
                 nullptr);
    c->width = static_cast<int32_t>(width);
    c->height = static_cast<int32_t>(height);
    c->interlaced = interlace != PNG_INTERLACE_NONE;
    request_transformations(c, bit_depth, color_type);
    png_read_update_info(c->png, c->info);
    // Every row the library hands out must be exactly one output row; the callers size their
    // buffers by it.
    size_t expected =
        static_cast<size_t>(width) * static_cast<size_t>(mp_image_mode_bytes(c->mode));
    if (png_get_rowbytes(c->png, c->info) != expected) {
        png_error(c->png, "unexpected row size");
    }
    return true;
}

}  // namespace

void* mp_png_open(mp_image_stream* stream) {
    auto* c = static_cast<png_context*>(mp_image_malloc(sizeof(png_context)));
    if (c == nullptr) {
        mp_image_print("image_png malloc fail\n");
        return nullptr;
    }
    memset(c, 0, sizeof *c);
    c->stream = stream;
    c->mode = mp_image_stream_mode(stream);
    c->last_line = -1;
    if (mp_image_stream_open(stream) != 0) {
        mp_image_print("open file stream(%08x) fail\n", mp_image_addr32(stream));
        mp_image_free(c);
        return nullptr;
    }
    uint8_t sig[8] = {};
    if (mp_image_stream_read(stream, sig, 1, 8) < 8) {
        mp_image_print("read head fail\n");
        return fail_open(c);
    }
    if (memcmp(sig, kSignature, 8) != 0) {
        mp_image_print("check file type failed, not a png file\n");
        return fail_open(c);
    }
    c->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, c, user_error, user_warning, c,
                                      user_malloc, user_free);
    if (c->png == nullptr) {
        mp_image_print("png_create_read_struct fail\n");
        return fail_open(c);
    }
    c->info = png_create_info_struct(c->png);
    if (c->info == nullptr) {
        mp_image_print("png_create_info_struct fail\n");
        return fail_open(c);
    }
    if (!read_header(c)) return fail_open(c);
    return c;
}

int32_t mp_png_get_size(void* context, int32_t* width, int32_t* height) {
    auto* c = static_cast<png_context*>(context);
    if (c == nullptr || width == nullptr || height == nullptr) return -1;
    *width = c->width;
    *height = c->height;
    return 0;
}

int32_t mp_png_read_line(void* context, void* row, int32_t line) {
    auto* c = static_cast<png_context*>(context);
    if (c == nullptr || row == nullptr) return -1;
    if (c->interlaced) return -2;
    if (line != c->last_line + 1) mp_image_print("png_readline don't support random line read\n");
    if (setjmp(png_jmpbuf(c->png)) != 0) {
        mp_image_print("decode png readline failed\n");
        return -1;
    }
    png_read_row(c->png, static_cast<png_bytep>(row), nullptr);
    c->last_line = line;
    return 0;
}

int32_t mp_png_read(void* context, void* pixels, int32_t width, int32_t height) {
    auto* c = static_cast<png_context*>(context);
    if (c == nullptr || pixels == nullptr) return -1;
    // The library writes every row of the image: the caller's block must hold them all.
    if (width < c->width || height < c->height) return -1;
    size_t row_bytes =
        static_cast<size_t>(width) * static_cast<size_t>(mp_image_mode_bytes(c->mode));
    auto** rows = static_cast<png_bytep*>(mp_image_malloc(sizeof(png_bytep) * c->height));
    if (rows == nullptr) return -1;
    for (int32_t n = 0; n < c->height; ++n)
        rows[n] = static_cast<png_bytep>(pixels) + n * row_bytes;
    if (setjmp(png_jmpbuf(c->png)) != 0) {
        mp_image_print("decode png read failed\n");
        mp_image_free(rows);
        return -1;
    }
    png_read_image(c->png, rows);
    mp_image_free(rows);
    return 0;
}

int32_t mp_png_reserved(void*, void*, int32_t, int32_t) { return -1; }
int32_t mp_png_set_scale(void*, int32_t, int32_t, int32_t) { return -1; }

int32_t mp_png_close(void* context) {
    auto* c = static_cast<png_context*>(context);
    if (c == nullptr) {
        mp_image_print("image_png is NULL\n");
        return -1;
    }
    destroy_structs(c);
    mp_image_stream_close(c->stream);
    mp_image_free(c);
    return 0;
}
