// The JPEG row of the decoder table, over the system's libjpeg (API 62). The library reads the
// caller's stream through a source manager of our own; every library call runs under a
// long-jump recovery point, so a damaged file ends in a failure code. A truncated file is not an
// error: the source supplies an end-of-image marker and the missing lines still come out. The
// decoder can decode at 1/2, 1/4 or 1/8 of the size (covers are decoded small, then resampled).
//
// Colour pictures for the 32-bit modes come out of the library in the framebuffer's own pixel
// layout (a native 0xAARRGGBB word: B, G, R, A bytes on a little-endian host), converted by the
// library's own SIMD code straight into the caller's row; the other modes and CMYK pictures are
// converted here, row by row.
//
// Functions that arm a recovery point keep only trivially destructible locals: the library's
// error exit long-jumps over them.
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// libjpeg's headers need the C library's declarations before them.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "quarn/graphics/image.h"
#include "quarn/graphics/image_decoders.h"
#include "quarn/graphics/image_private.h"

namespace {

constexpr size_t kInputBufferSize = 64 * 1024;  // few refills: a cover is read in a handful
// Bounds what one picture may make the library allocate (the progressive decoder keeps every
// coefficient of the image); a file that needs more fails like any damaged one.
constexpr long kMaxLibraryMemory = 256L * 1024 * 1024;
// A progressive file can announce thousands of tiny scans, each a pass over the whole image; real
// encoders write about ten. Beyond this many the file is treated as damaged.
constexpr int kMaxScans = 500;

struct jpeg_context {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    int32_t started;
    int32_t created;
    mp_image_stream* stream;
    JSAMPARRAY row;
    uint32_t mode;
};

struct stream_source {
    jpeg_source_mgr pub;
    mp_image_stream* stream;
    JOCTET* buffer;
    boolean start_of_file;
};

void error_exit(j_common_ptr cinfo) {
    auto* c = reinterpret_cast<jpeg_context*>(cinfo);
    longjmp(c->jump, 1);
}

void output_nothing(j_common_ptr) {}

void limit_scans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) {
        ERREXIT1(cinfo, JERR_BAD_SCAN_SCRIPT, d->input_scan_number);
    }
}

void init_source(j_decompress_ptr cinfo) {
    reinterpret_cast<stream_source*>(cinfo->src)->start_of_file = TRUE;
}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<stream_source*>(cinfo->src);
    int32_t n = mp_image_stream_read(src->stream, src->buffer, 1, kInputBufferSize);
    if (n <= 0) {
        if (src->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A fake end-of-image marker: decoding ends here and the missing lines still come out.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    src->start_of_file = FALSE;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<stream_source*>(cinfo->src);
    if (count <= 0) return;
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        fill_input_buffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void term_source(j_decompress_ptr) {}

void attach_source(j_decompress_ptr cinfo, mp_image_stream* stream) {
    auto* src = static_cast<stream_source*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(stream_source)));
    src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kInputBufferSize));
    src->stream = stream;
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

// The header's size is checked before any decoding allocates for it.
void check_dimensions(j_decompress_ptr cinfo) {
    if (cinfo->image_width > static_cast<JDIMENSION>(MP_IMAGE_MAX_DIMENSION) ||
        cinfo->image_height > static_cast<JDIMENSION>(MP_IMAGE_MAX_DIMENSION)) {
        ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, static_cast<unsigned>(MP_IMAGE_MAX_DIMENSION));
    }
}

void convert_grey(const JSAMPLE* in, void* out, JDIMENSION n, uint32_t mode) {
    for (JDIMENSION x = 0; x < n; ++x) {
        uint32_t g = in[x];
        if (mode <= 1) {
            static_cast<uint32_t*>(out)[x] = g * 0x010101u | 0xFF000000u;
        } else if (mode == 2) {
            static_cast<uint16_t*>(out)[x] = (g >> 3) << 11 | (g >> 2) << 5 | g >> 3;
        } else {
            static_cast<uint16_t*>(out)[x] = (g >> 3) << 10 | (g >> 3) << 5 | g >> 3;
        }
    }
}

void convert_rgb(const JSAMPLE* in, void* out, JDIMENSION n, uint32_t mode) {
    for (JDIMENSION x = 0; x < n; ++x, in += 3) {
        uint32_t r = in[0], g = in[1], b = in[2];
        if (mode <= 1) {
            static_cast<uint32_t*>(out)[x] = b | g << 8 | r << 16 | 0xFF000000u;
        } else if (mode == 2) {
            static_cast<uint16_t*>(out)[x] = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        } else {
            static_cast<uint16_t*>(out)[x] = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        }
    }
}

void convert_cmyk(const JSAMPLE* in, void* out, JDIMENSION n, uint32_t mode) {
    for (JDIMENSION x = 0; x < n; ++x, in += 4) {
        uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
        if (mode <= 1) {
            uint32_t r = c * k >> 8, g = m * k >> 8, b = y * k >> 8;
            static_cast<uint32_t*>(out)[x] = b | g << 8 | r << 16 | 0xFF000000u;
        } else if (mode == 2) {
            static_cast<uint16_t*>(out)[x] =
                (c * k / 2048) << 11 | (m * k / 1024) << 5 | y * k / 2048;
        } else {
            static_cast<uint16_t*>(out)[x] =
                (c * k / 2048) << 10 | (m * k / 2048) << 5 | y * k / 2048;
        }
    }
}

// The library's output space that is a native 0xAARRGGBB word, alpha opaque.
constexpr J_COLOR_SPACE kNativeArgb =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Pictures whose colour the library converts to the 32-bit modes itself.
void choose_output_space(jpeg_context* c) {
    if (c->mode > 1) return;
    J_COLOR_SPACE in = c->cinfo.jpeg_color_space;
    if (in == JCS_YCbCr || in == JCS_RGB || in == JCS_GRAYSCALE) c->cinfo.out_color_space = kNativeArgb;
}

// Converts the row just read, by the colour space the library chose; any other space leaves the
// caller's row as it was.
void convert_row(const jpeg_context* c, void* out) {
    const JSAMPLE* in = c->row[0];
    JDIMENSION n = c->cinfo.output_width;
    if (c->mode > 3) return;
    switch (c->cinfo.out_color_space) {
    case JCS_GRAYSCALE:
        convert_grey(in, out, n, c->mode);
        break;
    case JCS_RGB:
        convert_rgb(in, out, n, c->mode);
        break;
    case JCS_CMYK:
        convert_cmyk(in, out, n, c->mode);
        break;
    default:
        break;
    }
}

// Starts decompression on first use. 0, or -1 after a library error.
int32_t ensure_started(jpeg_context* c) {
    if (c->started) return 0;
    if (setjmp(c->jump) != 0) {
        mp_image_print("image long jump\n");
        return -1;
    }
    jpeg_start_decompress(&c->cinfo);
    c->started = 1;
    return 0;
}

}  // namespace

void* mp_jpeg_open(mp_image_stream* stream) {
    auto* c = static_cast<jpeg_context*>(mp_image_malloc(sizeof(jpeg_context)));
    if (c == nullptr) {
        mp_image_print("image_jpeg malloc failed\n");
        return nullptr;
    }
    memset(c, 0, sizeof *c);
    c->stream = stream;
    c->mode = mp_image_stream_mode(stream);
    if ((stream->flags & MP_IMAGE_OPEN_PROBE) == 0) {
        mp_image_free(c);
        return nullptr;
    }
    if (setjmp(c->jump) != 0) {
        mp_image_print("image long jump\n");
        jpeg_destroy_decompress(&c->cinfo);
        mp_image_stream_close(stream);
        mp_image_free(c);
        return nullptr;
    }
    if (mp_image_stream_open(stream) != 0) {
        mp_image_free(c);
        return nullptr;
    }
    c->cinfo.err = jpeg_std_error(&c->error);
    c->error.error_exit = error_exit;
    c->error.output_message = output_nothing;
    jpeg_create_decompress(&c->cinfo);
    c->created = 1;
    c->cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    c->progress.progress_monitor = limit_scans;
    c->cinfo.progress = &c->progress;
    mp_image_stream_seek(stream, 0, 0);
    attach_source(&c->cinfo, stream);
    jpeg_read_header(&c->cinfo, TRUE);
    check_dimensions(&c->cinfo);
    choose_output_space(c);
    return c;
}

int32_t mp_jpeg_get_size(void* context, int32_t* width, int32_t* height) {
    auto* c = static_cast<jpeg_context*>(context);
    if (c == nullptr || width == nullptr || height == nullptr) return -1;
    if (c->cinfo.output_width != 0 || c->cinfo.output_height != 0) {
        *width = static_cast<int32_t>(c->cinfo.output_width);
        *height = static_cast<int32_t>(c->cinfo.output_height);
    } else {
        *width = static_cast<int32_t>(c->cinfo.image_width);
        *height = static_cast<int32_t>(c->cinfo.image_height);
    }
    return 0;
}

int32_t mp_jpeg_read_line(void* context, void* row, int32_t line) {
    auto* c = static_cast<jpeg_context*>(context);
    if (c == nullptr || row == nullptr) return -1;
    if (ensure_started(c) != 0) return -1;
    if (line >= static_cast<int64_t>(c->cinfo.output_height)) return -1;
    if (setjmp(c->jump) != 0) {
        mp_image_print("image long jump\n");
        return -1;
    }
    if (c->cinfo.out_color_space == kNativeArgb) {
        // Straight into the caller's row, in its layout.
        JSAMPROW direct = static_cast<JSAMPROW>(row);
        jpeg_read_scanlines(&c->cinfo, &direct, 1);
        return 0;
    }
    if (c->row == nullptr) {
        c->row = (*c->cinfo.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&c->cinfo), JPOOL_IMAGE,
            c->cinfo.output_width * static_cast<JDIMENSION>(c->cinfo.output_components), 1);
    }
    jpeg_read_scanlines(&c->cinfo, c->row, 1);
    convert_row(c, row);
    return 0;
}

int32_t mp_jpeg_read(void* context, void* pixels, int32_t width, int32_t height) {
    auto* c = static_cast<jpeg_context*>(context);
    if (c == nullptr || pixels == nullptr) return -1;
    if (ensure_started(c) != 0) return -1;
    // A decoded row must fit in the caller's row.
    if (width < static_cast<int64_t>(c->cinfo.output_width)) return -1;
    int64_t row_bytes = static_cast<int64_t>(width) * mp_image_mode_bytes(c->mode);
    for (int32_t n = 0; n < height; ++n) {
        if (mp_jpeg_read_line(c, static_cast<uint8_t*>(pixels) + n * row_bytes, n) != 0) return -1;
    }
    return 0;
}

int32_t mp_jpeg_reserved(void*, void*, int32_t, int32_t) { return -1; }

int32_t mp_jpeg_set_scale(void* context, int32_t kind, int32_t width, int32_t height) {
    auto* c = static_cast<jpeg_context*>(context);
    if (c == nullptr || kind != 1) return -1;
    uint32_t rx = static_cast<uint32_t>(width) * 65536u / c->cinfo.image_width;
    uint32_t ry = static_cast<uint32_t>(height) * 65536u / c->cinfo.image_height;
    uint32_t m = rx > ry ? rx : ry;
    unsigned denom = m > 32768 ? 1 : m > 16384 ? 2 : m > 8192 ? 4 : 8;
    // Scaling once decoding has begun is a library error: recover from it here too.
    if (setjmp(c->jump) != 0) {
        mp_image_print("image long jump\n");
        return -1;
    }
    c->cinfo.scale_num = 1;
    c->cinfo.scale_denom = denom;
    jpeg_calc_output_dimensions(&c->cinfo);
    return 0;
}

int32_t mp_jpeg_close(void* context) {
    auto* c = static_cast<jpeg_context*>(context);
    if (c == nullptr) return -1;
    if (c->created) jpeg_destroy_decompress(&c->cinfo);
    mp_image_stream_close(c->stream);
    mp_image_free(c);
    return 0;
}
