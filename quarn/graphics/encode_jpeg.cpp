// The JPEG encoder: a bitmap (format 0 or RGB565) becomes packed RGB rows and then a baseline
// JPEG in a memory block that libjpeg allocates (the caller releases it with free()). The album
// cover cache and the controller link's cover transfer use it.
//
// A library error ends in a null answer rather than in the library's default exit(): the
// encoder runs inside the player, which must outlive a failed cover. Functions that arm the
// recovery point keep only trivially destructible locals.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's headers need the C library's declarations before them.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "quarn/graphics/image_ops.h"
#include "quarn/host/host.h"

namespace {

struct encoder {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    jmp_buf jump;
    unsigned char* out;
    unsigned long out_size;
    uint8_t* rgb;
};

void error_exit(j_common_ptr cinfo) { longjmp(reinterpret_cast<encoder*>(cinfo)->jump, 1); }
void output_nothing(j_common_ptr) {}

// Packed 24-bit rows, top row first, red, green, blue; null for other formats or no memory.
uint8_t* pack_rgb(const qn_bitmap* b) {
    if (b->format != QN_FORMAT_ARGB8888 && b->format != QN_FORMAT_RGB565) return nullptr;
    size_t count = static_cast<size_t>(b->width) * static_cast<size_t>(b->height);
    auto* rgb = static_cast<uint8_t*>(qn_malloc(count * 3));
    if (rgb == nullptr) return nullptr;
    uint8_t* d = rgb;
    for (size_t i = 0; i < count; ++i, d += 3) {
        if (b->format == QN_FORMAT_ARGB8888) {
            uint32_t p = static_cast<const uint32_t*>(b->pixels)[i];
            d[0] = static_cast<uint8_t>(p >> 16);
            d[1] = static_cast<uint8_t>(p >> 8);
            d[2] = static_cast<uint8_t>(p);
        } else {
            uint32_t p = static_cast<const uint16_t*>(b->pixels)[i];
            d[0] = static_cast<uint8_t>((p >> 8) & 0xF8);
            d[1] = static_cast<uint8_t>((p >> 3) & 0xFC);
            d[2] = static_cast<uint8_t>((p << 3) & 0xF8);
        }
    }
    return rgb;
}

// Compresses e->rgb; 0, or -1 after a library error (the block is then released).
int32_t compress(encoder* e, int32_t width, int32_t height, int32_t quality) {
    if (setjmp(e->jump) != 0) {
        jpeg_destroy_compress(&e->cinfo);
        free(e->out);
        e->out = nullptr;
        return -1;
    }
    e->cinfo.err = jpeg_std_error(&e->error);
    e->error.error_exit = error_exit;
    e->error.output_message = output_nothing;
    jpeg_create_compress(&e->cinfo);
    jpeg_mem_dest(&e->cinfo, &e->out, &e->out_size);
    e->cinfo.image_width = static_cast<JDIMENSION>(width);
    e->cinfo.image_height = static_cast<JDIMENSION>(height);
    e->cinfo.input_components = 3;
    e->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    jpeg_start_compress(&e->cinfo, TRUE);
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        JSAMPROW row = e->rgb + static_cast<size_t>(e->cinfo.next_scanline) * width * 3;
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    jpeg_destroy_compress(&e->cinfo);
    return 0;
}

}  // namespace

uint8_t* qn_bitmap_encode_jpeg(const qn_bitmap* bitmap, int32_t quality, uint32_t* out_size) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || bitmap->width <= 0 ||
        bitmap->height <= 0) {
        return nullptr;
    }
    auto* e = static_cast<encoder*>(qn_malloc(sizeof(encoder)));
    if (e == nullptr) return nullptr;
    memset(e, 0, sizeof *e);
    e->rgb = pack_rgb(bitmap);
    uint8_t* result = nullptr;
    if (e->rgb != nullptr && compress(e, bitmap->width, bitmap->height, quality) == 0) {
        result = e->out;
        if (out_size != nullptr) *out_size = static_cast<uint32_t>(e->out_size);
    }
    qn_free(e->rgb);
    qn_free(e);
    return result;
}
