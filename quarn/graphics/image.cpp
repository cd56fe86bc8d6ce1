// The image decoder front end: settles the image type (given, or recognised from the first
// bytes), binds the handle to one row of the decoder table and forwards each call to it. Also
// the stream operations the decoders and the JPEG library's source and destination call.
#include "quarn/graphics/image.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "quarn/graphics/image_decoders.h"
#include "quarn/graphics/image_private.h"
#include "quarn/host/host.h"

// Opens an image through one of three decoders and passes later calls on to it. mp_image_open
// settles the type, finds its row in this table, copies the row's functions into a new handle and
// keeps the context that the decoder's open returns; the size, read, scale and close calls hand
// that context back. Decoders are thus reached only through the handle, which must not be used
// after mp_image_close. The stream functions wrap the caller's callbacks, and mp_image_stream_open
// has to come first because it stores the handle the others pass. The empty last row ends the
// search.
const mp_image_decoder mp_image_decoders[] = {
    {.open = mp_png_open,
     .get_size = mp_png_get_size,
     .read = mp_png_read,
     .read_line = mp_png_read_line,
     .reserved = mp_png_reserved,
     .close = mp_png_close,
     .set_scale = mp_png_set_scale,
     .type = MP_IMAGE_TYPE_PNG,
     .extension = "png",
     .zero = 0},
    {.open = mp_jpeg_open,
     .get_size = mp_jpeg_get_size,
     .read = mp_jpeg_read,
     .read_line = mp_jpeg_read_line,
     .reserved = mp_jpeg_reserved,
     .close = mp_jpeg_close,
     .set_scale = mp_jpeg_set_scale,
     .type = MP_IMAGE_TYPE_JPEG,
     .extension = "jpg",
     .zero = 0},
    {.open = mp_bmp_open,
     .get_size = mp_bmp_get_size,
     .read = mp_bmp_read,
     .read_line = mp_bmp_read_line,
     .reserved = mp_bmp_reserved,
     .close = mp_bmp_close,
     .set_scale = mp_bmp_set_scale,
     .type = MP_IMAGE_TYPE_BMP,
     .extension = "bmp",
     .zero = 0},
    {},
};

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr char kBmpSignatures[6][3] = {"BM", "BA", "CI", "CP", "IC", "PT"};

// In probe mode the stream is examined only when no type is given; a given type is returned
// unchecked, and an unknown one then fails in find_row. Outside probe mode the typed flag and a
// type from 1 to 3 are both needed, otherwise the answer is none and the open fails.
int32_t settle_type(mp_image_stream* stream, int32_t type, uint32_t flags) {
    if ((flags & 3u) == MP_IMAGE_OPEN_PROBE) {
        return type == MP_IMAGE_TYPE_NONE ? mp_image_probe(stream) : type;
    }
    if ((flags & MP_IMAGE_OPEN_TYPED) != 0 && type >= 1 && type <= 3) return type;
    return MP_IMAGE_TYPE_NONE;
}

const mp_image_decoder* find_row(int32_t type) {
    // The search stops at the first row with a null open, so a new decoder must be placed before
    // the empty row and must have an open function.
    for (const mp_image_decoder* row = mp_image_decoders; row->open != nullptr; ++row) {
        if (row->type == type) return row;
    }
    return nullptr;
}

}  // namespace

void mp_image_print(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut, as the buffer also holds the terminator.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes out through fputs, so a percent sign in it is not taken as a format
    // again.
    fputs(text, stdout);
    fflush(stdout);
}

void* mp_image_malloc(size_t size) { return qn_malloc(size); }
void mp_image_free(void* block) { qn_free(block); }

// Opens and closes the stream itself, so whoever reads after the probe has to open it again. A
// stream that does not open gives the same answer as an unknown format.
int32_t mp_image_probe(mp_image_stream* stream) {
    if (mp_image_stream_open(stream) != 0) return MP_IMAGE_TYPE_NONE;
    // Bytes the stream does not deliver stay zero, which matches no signature.
    uint8_t head[8] = {};
    mp_image_stream_read(stream, head, 8, 1);
    int32_t type = MP_IMAGE_TYPE_NONE;
    if (memcmp(head, kPngSignature, sizeof kPngSignature) == 0) {
        type = MP_IMAGE_TYPE_PNG;
    } else if (head[0] == 0xFF && head[1] == 0xD8) {
        type = MP_IMAGE_TYPE_JPEG;
    } else {
        // Each entry is two letters and a terminator; only the letters are compared.
        for (const char* sig : kBmpSignatures) {
            if (head[0] == static_cast<uint8_t>(sig[0]) &&
                head[1] == static_cast<uint8_t>(sig[1])) {
                type = MP_IMAGE_TYPE_BMP;
                break;
            }
        }
    }
    mp_image_stream_close(stream);
    return type;
}

mp_image* mp_image_open(mp_image_stream* stream, int32_t type, uint32_t mode, uint32_t flags) {
    if (stream == nullptr) return nullptr;
    // Set before the probe and the decoder's open, so the stream's callbacks and the decoder can
    // already find it there. The mode sits above the three low flag bits: mode 2 with flags 1
    // gives 17.
    stream->flags = (mode << 3) | flags;
    const mp_image_decoder* row = find_row(settle_type(stream, type, flags));
    if (row == nullptr) return nullptr;
    auto* image = static_cast<mp_image*>(mp_image_malloc(sizeof(mp_image)));
    if (image == nullptr) return nullptr;
    *image = mp_image{.context = nullptr,
                      .open = row->open,
                      .get_size = row->get_size,
                      .read = row->read,
                      .read_line = row->read_line,
                      .reserved = row->reserved,
                      .close = row->close,
                      .set_scale = row->set_scale,
                      .extension = row->extension};
    image->context = image->open(stream);
    // The decoder's close is not called after a failed open, so that open must release whatever it
    // had acquired; only the handle is freed here.
    if (image->context == nullptr) {
        mp_image_free(image);
        return nullptr;
    }
    return image;
}

int32_t mp_image_size(mp_image* image, int32_t* width, int32_t* height) {
    if (image == nullptr || width == nullptr || height == nullptr) return -1;
    return image->get_size(image->context, width, height);
}

int32_t mp_image_read(mp_image* image, void* pixels, int32_t width, int32_t height) {
    // Empty or negative sizes are refused before the decoder is called; otherwise its own result
    // is returned unchanged.
    if (image == nullptr || pixels == nullptr || width <= 0 || height <= 0) return -1;
    return image->read(image->context, pixels, width, height);
}

int32_t mp_image_reserved(mp_image* image, void* buffer, int32_t width, int32_t height) {
    if (image == nullptr || buffer == nullptr || width <= 0 || height <= 0) return -1;
    return image->reserved(image->context, buffer, width, height);
}

// The line number goes to the decoder as given; only the pointers are checked here.
int32_t mp_image_read_line(mp_image* image, void* row, int32_t line) {
    if (image == nullptr || row == nullptr) return -1;
    return image->read_line(image->context, row, line);
}

int32_t mp_image_set_scale(mp_image* image, int32_t kind, int32_t width, int32_t height) {
    if (image == nullptr) return -1;
    return image->set_scale(image->context, kind, width, height);
}

void mp_image_close(mp_image* image) {
    if (image == nullptr) return;
    // The context has to end first, because the function that ends it is stored in the handle
    // freed next.
    image->close(image->context);
    mp_image_free(image);
}

int32_t mp_image_stream_open(mp_image_stream* stream) {
    stream->handle = stream->open(stream->user_data, stream->open_arg);
    return stream->handle != nullptr ? 0 : -1;
}

int32_t mp_image_stream_tell(mp_image_stream* stream) { return stream->tell(stream->handle); }

int32_t mp_image_stream_seek(mp_image_stream* stream, int32_t offset, int32_t whence) {
    return stream->seek(stream->handle, offset, whence);
}

// The callback takes the buffer first and the handle last, as fread does, unlike tell and seek.
int32_t mp_image_stream_read(mp_image_stream* stream, void* buffer, int32_t size, int32_t count) {
    return stream->read(buffer, size, count, stream->handle);
}

int32_t mp_image_stream_write(mp_image_stream* stream, const void* buffer, int32_t size,
                              int32_t count) {
    // Writing is the one optional callback: a stream without it reports 0 items written, while the
    // others are called without a test and must be set.
    if (stream->write == nullptr) return 0;
    return stream->write(buffer, size, count, stream->handle);
}

int32_t mp_image_stream_close(mp_image_stream* stream) { return stream->close(stream->handle); }
