// The 24-bit BMP writer: a 54-byte header (file header and 40-byte info header) and the rows
// bottom row first, each blue, green, red per pixel and zero padding up to a multiple of 4.
#include <cstring>

#include "quarn/graphics/image_ops.h"
#include "quarn/host/host.h"

namespace {

constexpr uint32_t kHeaderSize = 54;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

uint8_t* qn_bmp_encode(const uint32_t* pixels, int32_t width, int32_t height, uint32_t* out_size) {
    if (pixels == nullptr || width <= 0 || height <= 0) return nullptr;
    uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~3ull;
    uint64_t total = kHeaderSize + stride * static_cast<uint64_t>(height);
    if (total > UINT32_MAX) return nullptr;
    auto* out = static_cast<uint8_t*>(qn_malloc(total));
    if (out == nullptr) return nullptr;
    // Zeroed: the reserved header fields and the row padding are written as zeros.
    memset(out, 0, total);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, static_cast<uint32_t>(total));
    put32(out + 10, kHeaderSize);
    put32(out + 14, 40);
    put32(out + 18, static_cast<uint32_t>(width));
    put32(out + 22, static_cast<uint32_t>(height));
    put16(out + 26, 1);
    put16(out + 28, 24);
    put32(out + 34, static_cast<uint32_t>(stride * height));
    for (int32_t r = 0; r < height; ++r) {
        const uint32_t* src = pixels + static_cast<size_t>(r) * width;
        uint8_t* dst = out + kHeaderSize + static_cast<size_t>(height - 1 - r) * stride;
        for (int32_t x = 0; x < width; ++x) {
            dst[3 * x] = static_cast<uint8_t>(src[x]);
            dst[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            dst[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
        }
    }
    if (out_size != nullptr) *out_size = static_cast<uint32_t>(total);
    return out;
}
