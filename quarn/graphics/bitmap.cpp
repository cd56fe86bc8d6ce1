// Bitmap records: creation in one of the four pixel formats, release, and the mapping from a
// requested format to the format a decoder writes.
#include "quarn/graphics/bitmap.h"

#include "quarn/host/host.h"

qn_bitmap* qn_bitmap_create(int32_t width, int32_t height, uint32_t format) {
    if (format > QN_FORMAT_RGB555 || width < 0 || height < 0) return nullptr;
    // The size field is a signed 32-bit count; a block it cannot describe is refused.
    int64_t bytes = int64_t{width} * height * qn_bitmap_bytes_per_pixel(format);
    if (bytes > INT32_MAX) return nullptr;
    auto* bitmap = static_cast<qn_bitmap*>(qn_malloc(sizeof(qn_bitmap)));
    if (bitmap == nullptr) return nullptr;
    // A zero-sized block is still a real allocation so that every bitmap owns one.
    bitmap->pixels = qn_malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
    if (bitmap->pixels == nullptr) {
        qn_free(bitmap);
        return nullptr;
    }
    bitmap->size = static_cast<int32_t>(bytes);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = format;
    bitmap->dither = 0;
    return bitmap;
}

int32_t qn_bitmap_free(qn_bitmap* bitmap) {
    if (bitmap == nullptr) return 0;
    if (bitmap->pixels != nullptr) qn_free(bitmap->pixels);
    qn_free(bitmap);
    return 0;
}

void qn_bitmap_release(qn_bitmap* bitmap) {
    if (bitmap != nullptr) qn_bitmap_free(bitmap);
}

uint32_t qn_bitmap_format_of(uint32_t requested) {
    return requested >= 1 && requested <= 3 ? requested : 0;
}
