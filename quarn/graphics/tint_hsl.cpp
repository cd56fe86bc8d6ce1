// The theme tint and its colour arithmetic on the 240 scale (hue 0 red, 80 green, 160 blue;
// saturation and lightness 0 to 240), in integers with truncating divisions. The tint gives
// every pixel the chosen hue and saturation and keeps its own lightness.
#include "quarn/graphics/image_ops.h"

namespace {

// Gives one channel as a trapezoid over the hue circle: rising from m1 to m2 over 0 to 40, flat to
// 120, falling back by 160, then m1. The added 20 is half the divisor and rounds the ramps to
// nearest.
int32_t hue_part(int32_t m1, int32_t m2, int32_t h) {
    // One correction is enough for a hue of 0 to 240, since the caller shifts it by at most 80.
    if (h < 0) h += 240;
    if (h > 240) h -= 240;
    if (h < 40) return m1 + ((m2 - m1) * h + 20) / 40;
    if (h < 120) return m2;
    if (h < 160) return m1 + ((m2 - m1) * (160 - h) + 20) / 40;
    return m1;
}

// Settings outside the 240 scale would give channels outside 0..255.
uint32_t channel(int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Must stay the same formula as the lightness in qn_rgb_to_hsl. Pure red has max + min = 255,
// giving 61455 / 510 = 120.
int32_t lightness_of(uint32_t r, uint32_t g, uint32_t b) {
    uint32_t max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    uint32_t min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    return static_cast<int32_t>(((max + min) * 240 + 255) / 510);
}

}  // namespace

void qn_hsl_to_rgb(int32_t hue, int32_t saturation, int32_t lightness, int32_t* red, int32_t* green,
                   int32_t* blue) {
    int32_t h = hue, s = saturation, l = lightness;
    // Grey truncates here: lightness 120 gives 127, where the rounding path below would give 128.
    if (s == 0) {
        *red = *green = *blue = l * 255 / 240;
        return;
    }
    // m1 and m2 lie symmetrically around the lightness. With l 120 and s 240 they are 0 and 240,
    // so hue 0 yields 255, 0, 0.
    int32_t m2 = l <= 120 ? (l * (240 + s) + 120) / 240 : l + s - (l * s + 120) / 240;
    int32_t m1 = 2 * l - m2;
    *red = (hue_part(m1, m2, h + 80) * 255 + 120) / 240;
    *green = (hue_part(m1, m2, h) * 255 + 120) / 240;
    *blue = (hue_part(m1, m2, h - 80) * 255 + 120) / 240;
}

void qn_rgb_to_hsl(int32_t red, int32_t green, int32_t blue, int32_t* hue, int32_t* saturation,
                   int32_t* lightness) {
    int32_t max = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    int32_t min = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    int32_t l = ((max + min) * 240 + 255) / 510;
    *lightness = l;
    // Leaving here for greys, black and white included, keeps the divisors below from being 0. Hue
    // has no meaning then and is reported as 160.
    if (max == min) {
        *saturation = 0;
        *hue = 160;
        return;
    }
    int32_t d = max - min;
    *saturation = l <= 120 ? (d * 240 + (max + min) / 2) / (max + min)
                           : (d * 240 + (510 - max - min) / 2) / (510 - max - min);
    // Each value is the channel's distance from the maximum, scaled to 0 to 40, with half of d
    // added for rounding.
    int32_t rd = ((max - red) * 40 + d / 2) / d;
    int32_t gd = ((max - green) * 40 + d / 2) / d;
    int32_t bd = ((max - blue) * 40 + d / 2) / d;
    // Red wins ties: yellow gives 40 - 0 = 40, while magenta gives 0 - 40, which wraps to 200.
    int32_t h = red == max ? bd - gd : green == max ? 80 + rd - bd : 160 + gd - rd;
    if (h < 0) h += 240;
    if (h > 240) h -= 240;
    *hue = h;
}

// Works in place on one run of width x height pixels. Formats other than the two handled are left
// unchanged.
void qn_bitmap_adjust_hsl(qn_bitmap* bitmap, int32_t hue, int32_t saturation) {
    if (bitmap == nullptr || bitmap->pixels == nullptr) return;
    int32_t count = bitmap->width * bitmap->height;
    int32_t r, g, b;
    if (bitmap->format == QN_FORMAT_ARGB8888) {
        auto* p = static_cast<uint32_t*>(bitmap->pixels);
        for (int32_t i = 0; i < count; ++i) {
            uint32_t v = p[i];
            qn_hsl_to_rgb(hue, saturation,
                          lightness_of((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), &r, &g, &b);
            // Alpha passes through untouched. Clamping before the shifts keeps an out-of-range
            // channel from spilling into its neighbour.
            p[i] = (v & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    } else if (bitmap->format == QN_FORMAT_RGB565) {
        auto* p = static_cast<uint16_t*>(bitmap->pixels);
        for (int32_t i = 0; i < count; ++i) {
            qn_rgb c = qn_rgb565_unpack(p[i]);
            qn_hsl_to_rgb(hue, saturation, lightness_of(c.r, c.g, c.b), &r, &g, &b);
            p[i] = static_cast<uint16_t>((channel(r) >> 3) << 11 | (channel(g) >> 2) << 5 |
                                         (channel(b) >> 3));
        }
    }
}
