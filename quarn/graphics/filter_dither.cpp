// Dithered RGB565 output of the blur: each channel's rounding error, in 1/64 units, is spread
// Floyd-Steinberg fashion (7/16 right, 3/16 down-left, 5/16 down, 1/16 down-right), so the soft
// background shows no banding on a 16-bit panel.
#include <cstring>

#include "quarn/graphics/filter_private.h"
#include "quarn/host/host.h"

namespace {

struct channel_state {
    int16_t* current;
    int16_t* next;
    int32_t low_bits;  // bits the RGB565 channel drops: 3 for red and blue, 2 for green
};

// Quantises one value with its carried error and spreads the new error; answers the channel.
uint32_t quantise(channel_state* s, uint32_t value, int32_t i, int32_t width) {
    int32_t v = static_cast<int32_t>(value) * 64 + s->current[i];
    int32_t bits = 6 + s->low_bits;
    int32_t q = (v >> bits) * (1 << bits);
    q = q < 0 ? 0 : q > 16320 ? 16320 : q;
    int32_t e = v - q;
    s->next[i] = static_cast<int16_t>(s->next[i] + e * 5 / 16);
    if (i + 1 < width) {
        s->current[i + 1] = static_cast<int16_t>(s->current[i + 1] + e * 7 / 16);
        s->next[i + 1] = static_cast<int16_t>(s->next[i + 1] + e / 16);
    }
    if (i > 0) s->next[i - 1] = static_cast<int16_t>(s->next[i - 1] + e * 3 / 16);
    return static_cast<uint32_t>(q >> 6) & ~((1u << s->low_bits) - 1);
}

}  // namespace

void qn_dither_compose_565(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                           int32_t width, int32_t height, void* target, uint32_t format) {
    if (width <= 0 || height <= 0) return;
    size_t row = static_cast<size_t>(width);
    // Six error rows (current and next per channel) in one block.
    auto* errors = static_cast<int16_t*>(qn_malloc(6 * row * sizeof(int16_t)));
    if (errors == nullptr) return;
    memset(errors, 0, 6 * row * sizeof(int16_t));
    channel_state ch[3] = {{errors, errors + row, 3},
                           {errors + 2 * row, errors + 3 * row, 2},
                           {errors + 4 * row, errors + 5 * row, 3}};
    const uint8_t* planes[3] = {red, green, blue};
    for (int32_t y = 0; y < height; ++y) {
        for (auto& c : ch) memset(c.next, 0, row * sizeof(int16_t));
        size_t base = static_cast<size_t>(y) * row;
        for (int32_t i = 0; i < width; ++i) {
            uint32_t r = quantise(&ch[0], planes[0][base + i], i, width);
            uint32_t g = quantise(&ch[1], planes[1][base + i], i, width);
            uint32_t b = quantise(&ch[2], planes[2][base + i], i, width);
            if (format == 0) {
                static_cast<uint32_t*>(target)[base + i] = r << 16 | g << 8 | b;
            } else {
                static_cast<uint16_t*>(target)[base + i] =
                    static_cast<uint16_t>((r / 8) << 11 | (g / 4) << 5 | b >> 3);
            }
        }
        for (auto& c : ch) {
            int16_t* t = c.current;
            c.current = c.next;
            c.next = t;
        }
    }
    qn_free(errors);
}
