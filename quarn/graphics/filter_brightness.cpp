// The brightness scale of the now-playing background: red, green and blue of every pixel times
// a factor, in place. Channels saturate at 0 and 255, so a factor above 1 cannot spill into the
// neighbouring channel's bits.
#include "quarn/graphics/image_ops.h"

namespace {

uint32_t scaled(uint32_t channel, float factor) {
    int32_t v = static_cast<int32_t>(static_cast<float>(channel) * factor);
    return v < 0 ? 0u : v > 255 ? 255u : static_cast<uint32_t>(v);
}

}  // namespace

void qn_bitmap_scale_brightness(qn_bitmap* bitmap, float factor) {
    if (bitmap == nullptr || bitmap->pixels == nullptr) return;
    int32_t count = bitmap->width * bitmap->height;
    if (bitmap->format == QN_FORMAT_RGB565) {
        auto* p = static_cast<uint16_t*>(bitmap->pixels);
        for (int32_t i = 0; i < count; ++i) {
            qn_rgb c = qn_rgb565_unpack(p[i]);
            uint32_t r = scaled(c.r, factor), g = scaled(c.g, factor), b = scaled(c.b, factor);
            p[i] = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        }
    } else if (bitmap->format == QN_FORMAT_ARGB8888) {
        auto* p = static_cast<uint32_t*>(bitmap->pixels);
        for (int32_t i = 0; i < count; ++i) {
            uint32_t v = p[i];
            uint32_t r = scaled((v >> 16) & 0xFF, factor), g = scaled((v >> 8) & 0xFF, factor),
                     b = scaled(v & 0xFF, factor);
            p[i] = (v & 0xFF000000u) | r << 16 | g << 8 | b;
        }
    }
}
