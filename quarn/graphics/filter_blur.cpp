// The soft background of the now-playing screen: a Gaussian blur approximated by three box
// blurs over separate red, green and blue planes, then written as 32-bit or (dithered) RGB565.
//
//   source --factor--> in planes --box 0--> result --box 1--> in --box 2--> result --> target
//   one box pass: copy in to out, horizontal out -> in, vertical in -> out
//
// Each pass keeps a running sum, so the cost per pixel does not depend on sigma. Indices that
// fall outside a row or column take the edge value, which also keeps pictures narrower than a
// box inside their planes.
#include <cmath>
#include <cstring>

#include "quarn/graphics/filter_private.h"
#include "quarn/graphics/image_ops.h"
#include "quarn/host/host.h"

namespace {

struct planes {
    uint8_t* in[3];
    uint8_t* out[3];
};

uint8_t round_clamp(float v) {
    long r = std::lround(v);  // halves away from zero
    return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

int32_t clamp_index(int32_t i, int32_t n) { return i < 0 ? 0 : i >= n ? n - 1 : i; }

// One running-sum pass over `count` lines of `n` values; consecutive values of a line are `step`
// apart and consecutive lines `line_step` apart (rows: 1 and width; columns: width and 1).
void box_lines(const uint8_t* in, uint8_t* out, int32_t n, int32_t count, int32_t step,
               int32_t line_step, int32_t r) {
    float w = 1.0f / static_cast<float>(2 * r + 1);
    for (int32_t line = 0; line < count; ++line) {
        const uint8_t* src = in + static_cast<size_t>(line) * line_step;
        uint8_t* dst = out + static_cast<size_t>(line) * line_step;
        auto at = [&](int32_t i) { return static_cast<int32_t>(src[clamp_index(i, n) * step]); };
        int32_t val = (r + 1) * at(0);
        for (int32_t j = 0; j < r; ++j) val += at(j);
        for (int32_t j = 0; j < n; ++j) {
            val += at(j + r) - at(j - r - 1);
            dst[static_cast<size_t>(j) * step] = round_clamp(static_cast<float>(val) * w);
        }
    }
}

void box_blur(uint8_t* in, uint8_t* out, int32_t w, int32_t h, int32_t r) {
    memcpy(out, in, static_cast<size_t>(w) * h);
    box_lines(out, in, w, h, 1, w, r);
    box_lines(in, out, h, w, w, 1, r);
}

void free_planes(planes* p) {
    for (int32_t c = 0; c < 3; ++c) {
        qn_free(p->in[c]);
        qn_free(p->out[c]);
    }
}

bool alloc_planes(planes* p, size_t count) {
    *p = planes{};
    for (int32_t c = 0; c < 3; ++c) {
        p->in[c] = static_cast<uint8_t*>(qn_malloc(count));
        p->out[c] = static_cast<uint8_t*>(qn_malloc(count));
        if (p->in[c] == nullptr || p->out[c] == nullptr) {
            free_planes(p);
            return false;
        }
        // Sources of other formats leave their planes black rather than uninitialised.
        memset(p->in[c], 0, count);
    }
    return true;
}

uint8_t times(uint32_t channel, float factor) {
    int32_t v = static_cast<int32_t>(static_cast<float>(channel) * factor);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void fill_planes(const qn_bitmap* s, const planes* p, float factor) {
    size_t count = static_cast<size_t>(s->width) * s->height;
    for (size_t i = 0; i < count; ++i) {
        qn_rgb c{};
        if (s->format == QN_FORMAT_ARGB8888) {
            uint32_t v = static_cast<const uint32_t*>(s->pixels)[i];
            c = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
        } else if (s->format == QN_FORMAT_RGB565) {
            c = qn_rgb565_unpack(static_cast<const uint16_t*>(s->pixels)[i]);
        } else {
            return;
        }
        p->in[0][i] = times(c.r, factor);
        p->in[1][i] = times(c.g, factor);
        p->in[2][i] = times(c.b, factor);
    }
}

void write_target(qn_bitmap* t, const planes* p, int32_t dither) {
    size_t count = static_cast<size_t>(t->width) * t->height;
    const uint8_t *r = p->out[0], *g = p->out[1], *b = p->out[2];
    if (t->format == QN_FORMAT_ARGB8888) {
        auto* d = static_cast<uint32_t*>(t->pixels);
        for (size_t i = 0; i < count; ++i) d[i] = uint32_t{r[i]} << 16 | g[i] << 8 | b[i];
    } else if (t->format == QN_FORMAT_RGB565 && dither) {
        qn_dither_compose_565(r, g, b, t->width, t->height, t->pixels, QN_FORMAT_RGB565);
    } else if (t->format == QN_FORMAT_RGB565) {
        auto* d = static_cast<uint16_t*>(t->pixels);
        for (size_t i = 0; i < count; ++i) {
            d[i] = static_cast<uint16_t>((r[i] / 8) << 11 | (g[i] / 4) << 5 | b[i] >> 3);
        }
    }
}

}  // namespace

void qn_blur_box_sizes(float sigma, int32_t sizes[3]) {
    constexpr int32_t n = 3;
    double s2 = static_cast<double>(sigma) * sigma;
    int32_t wl = static_cast<int32_t>(std::floor(std::sqrt(12.0 * s2 / n + 1.0)));
    if (wl % 2 == 0) --wl;
    int32_t wu = wl + 2;
    double m_ideal = (12.0 * s2 - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
    long m = std::lround(m_ideal);
    for (int32_t i = 0; i < n; ++i) sizes[i] = i < m ? wl : wu;
}

int32_t qn_bitmap_blur(qn_bitmap* target, const qn_bitmap* source, float sigma, float factor,
                       int32_t dither) {
    if (target == nullptr || source == nullptr || target->pixels == nullptr ||
        source->pixels == nullptr) {
        return -1;
    }
    // The target receives exactly one pixel per source pixel.
    if (target->width != source->width || target->height != source->height) return -1;
    int32_t w = source->width, h = source->height;
    if (w <= 0 || h <= 0) return 0;
    planes p;
    if (!alloc_planes(&p, static_cast<size_t>(w) * h)) return -1;
    fill_planes(source, &p, factor);
    int32_t sizes[3];
    qn_blur_box_sizes(sigma, sizes);
    for (int32_t c = 0; c < 3; ++c) {
        box_blur(p.in[c], p.out[c], w, h, (sizes[0] - 1) / 2);
        box_blur(p.out[c], p.in[c], w, h, (sizes[1] - 1) / 2);
        box_blur(p.in[c], p.out[c], w, h, (sizes[2] - 1) / 2);
    }
    write_target(target, &p, dither);
    free_planes(&p);
    return 0;
}
