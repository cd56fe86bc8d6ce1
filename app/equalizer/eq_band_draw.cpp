// The band graph, drawn whole into the page's own pixel block and copied to the layer piece by
// piece: background and grid, each band's value in digit pictures, the band labels, the curve
// (a raised-cosine step from knob to knob, blended in per pixel), the band lines and knobs.
// Every redraw stores the working values as the current preset, which applies them.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/equalizer/eq_private.h"
#include "quarn/graphics/canvas.h"
#include "quarn/graphics/graphics.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr int32_t kPixelsPerDb = 15;
constexpr int32_t kDigitsTop = 15;
constexpr int32_t kLabelGap = 11;  // the band labels' centre above the page's bottom
constexpr int32_t kLineTop = 30;
constexpr int32_t kLineBottomGap = 29;

struct rgb {
    int32_t r, g, b;
};

struct palette {
    rgb grid, band_line, background, curve;
};

// One colour set per built-in theme, by the theme setting (0 is the first theme, which has its
// own): the others take their page's surface, line and accent, the light themes a light set.
constexpr palette kPalettes[] = {
    {{24, 60, 67}, {32, 45, 47}, {27, 37, 39}, {255, 255, 255}},
    {{33, 53, 91}, {42, 46, 54}, {29, 32, 38}, {76, 141, 255}},
    {{24, 60, 59}, {42, 46, 54}, {29, 32, 38}, {95, 212, 188}},
    {{220, 188, 167}, {221, 216, 206}, {239, 235, 227}, {168, 74, 22}},
    {{62, 50, 27}, {42, 46, 54}, {29, 32, 38}, {255, 181, 71}},
    {{195, 183, 223}, {221, 216, 206}, {239, 235, 227}, {91, 63, 214}},
};

// A theme beyond the built-in ones (a package) takes the set of the theme a new player starts with.
const palette& palette_of(intptr_t theme) {
    return theme >= 0 && theme < intptr_t(std::size(kPalettes)) ? kPalettes[theme] : kPalettes[1];
}

struct target {
    uint32_t* pixels;
    int32_t w, h;

    uint32_t* at(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < w && y < h ? pixels + size_t(y) * size_t(w) + size_t(x) : nullptr;
    }
    void fill(int32_t x, int32_t y, int32_t fw, int32_t fh, rgb c) const {
        const uint32_t word = uint32_t(c.r << 16 | c.g << 8 | c.b);
        for (int32_t j = std::max(y, 0); j < std::min(y + fh, h); ++j)
            for (int32_t i = std::max(x, 0); i < std::min(x + fw, w); ++i) pixels[size_t(j) * size_t(w) + size_t(i)] = word;
    }
    // Pixels outside read as 0 and are not written.
    void blend(int32_t x, int32_t y, rgb c, int32_t alpha) const {
        uint32_t* p = at(x, y);
        if (!p) return;
        const auto mix = [alpha](int32_t colour, int32_t pixel) {
            return uint32_t((alpha * colour + (255 - alpha) * pixel) / 255);
        };
        *p = mix(c.r, int32_t(*p >> 16 & 0xFF)) << 16 | mix(c.g, int32_t(*p >> 8 & 0xFF)) << 8 |
             mix(c.b, int32_t(*p & 0xFF));
    }
    // A picture with its straight alpha, top-left at (x, y).
    void picture(const qn_bitmap* b, int32_t x, int32_t y) const {
        if (!b || !b->pixels || b->format != QN_FORMAT_ARGB8888) return;
        const auto* src = static_cast<const uint32_t*>(b->pixels);
        for (int32_t j = 0; j < b->height; ++j)
            for (int32_t i = 0; i < b->width; ++i) {
                const uint32_t s = src[size_t(j) * size_t(b->width) + size_t(i)];
                const int32_t alpha = int32_t(s >> 24);
                if (alpha) blend(x + i, y + j, {int32_t(s >> 16 & 0xFF), int32_t(s >> 8 & 0xFF), int32_t(s & 0xFF)}, alpha);
            }
    }
    void centred(const qn_bitmap* b, int32_t x, int32_t y) const {
        if (b) picture(b, x - b->width / 2 + 1, y - b->height / 2 + 1);
    }
};

int32_t band_x(int32_t w, int32_t band) { return w * (2 * band + 1) / 20; }
int32_t y_of(int32_t h, float db) { return int32_t(float(h / 2) - float(kPixelsPerDb) * db); }
int32_t width_of(const qn_bitmap* b) { return b ? b->width : 0; }

int32_t shown_value(const qn_eq_band_state* s, int32_t band) {
    return int32_t(s->values[band]) + s->level;
}

void draw_value(const target& t, const qn_eq_band_state* s, int32_t band) {
    const int32_t x = band_x(t.w, band);
    const int32_t v = shown_value(s, band);
    const int32_t m = std::abs(v);
    const qn_bitmap* sign = v >= 1 ? s->plus : s->minus;
    if (m == 0) {
        t.picture(s->digits[0], x - width_of(s->digits[0]) / 2, kDigitsTop);
    } else if (m < 10) {
        t.picture(sign, x - width_of(sign), kDigitsTop);
        t.picture(s->digits[m], x, kDigitsTop);
    } else {
        const qn_bitmap* tens = s->digits[m / 10 % 10];
        const qn_bitmap* units = s->digits[m % 10];
        t.picture(sign, x - 3 * width_of(sign) / 2, kDigitsTop);
        t.picture(tens, x - width_of(tens) / 2, kDigitsTop);
        t.picture(units, x + width_of(units) / 2, kDigitsTop);
    }
}

// One gap's curve from band i to band i + 1, as count samples.
void gap_samples(const qn_eq_band_state* s, int32_t h, int32_t band, int32_t* ys) {
    const int32_t a = int32_t(s->values[band]);
    const int32_t b = int32_t(s->values[band + 1]);
    for (int32_t k = 0; k < s->count; ++k) {
        if (a == b) {
            ys[k] = y_of(h, float(a + s->level));
            continue;
        }
        const float v = float(a) * s->cosine[k] / 2 + float(b) * s->cosine[k + s->count] / 2;
        s->curve[k] = v;
        ys[k] = y_of(h, float(s->level) + v);
    }
}

// Flat runs fade from one row to the next along their length; steps spread over two columns.
void paint_gap(const target& t, int32_t x0, const int32_t* ys, int32_t count, rgb colour) {
    bool open = false;
    int32_t start = 0;
    for (int32_t k = 1; k < count; ++k) {
        const int32_t c = x0 + k - 1;
        const int32_t p = ys[k - 1];
        const int32_t q = ys[k];
        if (q == p) {
            if (!open) {
                open = true;
                start = c;
            }
            if (k != count - 1) continue;
        }
        if (open) {
            for (int32_t j = start; j <= c; ++j) {
                const int32_t d = (j - start) * 255 / (c - start + 1);
                t.blend(j, p, colour, 255 - d);
                t.blend(j, q, colour, d);
            }
            open = false;
            continue;
        }
        const int32_t step = q > p ? 1 : -1;
        for (int32_t y = p;; y += step) {
            const int32_t e = (y - p) * 255 / (q - p);
            t.blend(c, y, colour, 255 - e);
            t.blend(c + 1, y, colour, e);
            if (y == q) break;
        }
    }
}

void render(const target& t, const qn_eq_band_state* s) {
    const palette& c = palette_of(sys_data_get(SYS_DATA_THEME));
    t.fill(0, 0, t.w, t.h, c.background);
    t.fill(0, t.h / 2 - 1, t.w, 2, c.grid);
    t.fill(0, y_of(t.h, 10), t.w, 1, c.grid);
    t.fill(0, y_of(t.h, -10), t.w, 1, c.grid);
    for (int32_t i = 0; i < QN_EQ_BANDS; ++i) draw_value(t, s, i);
    for (int32_t i = 0; i < QN_EQ_BANDS; ++i) t.centred(s->labels[i], band_x(t.w, i), t.h - kLabelGap);
    if (s->count > 1) {
        int32_t* ys = static_cast<int32_t*>(qn_malloc(sizeof(int32_t) * size_t(s->count)));
        if (ys) {
            for (int32_t i = 0; i + 1 < QN_EQ_BANDS; ++i) {
                gap_samples(s, t.h, i, ys);
                paint_gap(t, band_x(t.w, i), ys, s->count, c.curve);
            }
            qn_free(ys);
        }
    }
    for (int32_t i = 0; i < QN_EQ_BANDS; ++i) {
        const int32_t x = band_x(t.w, i);
        t.fill(x, kLineTop, 1, t.h - kLineBottomGap - kLineTop + 1, c.band_line);
        t.centred(i == s->selected ? s->knob_selected : s->knob, x, y_of(t.h, float(shown_value(s, i))));
    }
}

}  // namespace

int32_t qn_eq_band_draw(wmt_view* view, qn_clip_ctx* ctx) {
    qn_activity* a = view ? qn_activity_of(view) : nullptr;
    auto* s = a ? static_cast<qn_eq_band_state*>(a->eq_page) : nullptr;
    if (!s || !s->page || !ctx || !ctx->source || !ctx->destination || view->w <= 0 || view->h <= 0)
        return -1;
    qn_eq_band_page* page = s->page;
    const size_t words = size_t(view->w) * size_t(view->h);
    if (!page->pixels) page->pixels = static_cast<uint32_t*>(qn_malloc(words * sizeof(uint32_t)));
    if (!page->pixels) return -1;
    const target t = {page->pixels, view->w, view->h};
    render(t, s);
    const wmt_rect whole = {0, 0, view->w, view->h};
    wmt_rect source;
    if (wmt_rect_intersect(&source, ctx->source, &whole)) {
        const wmt_rect& d = *ctx->destination;
        const wmt_rect to = {d.x + source.x - ctx->source->x, d.y + source.y - ctx->source->y, source.w, source.h};
        const qn_point from = {source.x, source.y};
        qn_surface_copy_rect(view->surface, &to, &from, page->pixels, view->w * 4);
    }
    qn_set_equalizer_gain(int32_t(sys_data_get(SYS_DATA_EQ_TYPE)), s->values);
    return 0;
}
