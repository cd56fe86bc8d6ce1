// Rectangle arithmetic. The subtraction classifies the overlap by which corners of one rectangle
// lie inside the other and reads the pieces to emit from a table, so occlusion and the strips
// that scrolling exposes come out in the same, fixed order every time.
#include "quarn/graphics/rect.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

int64_t right_of(const wmt_rect& r) { return int64_t(r.x) + r.w; }
int64_t bottom_of(const wmt_rect& r) { return int64_t(r.y) + r.h; }

// Candidate pieces of a minus b. The "full" variants span a's whole height (b crosses a's side).
enum piece_kind : int8_t { TOP, BOTTOM, LEFT, RIGHT, LEFT_FULL, RIGHT_FULL, END = -1 };

// Pieces by the corner code of b inside a (1 top-left, 2 top-right, 4 bottom-left,
// 8 bottom-right). Codes without a row cannot arise from two rectangles and give nothing.
struct corner_row {
    int8_t code;
    piece_kind pieces[4];
};
constexpr corner_row kBInsideA[] = {
    {.code = 15, .pieces = {TOP, LEFT, RIGHT, BOTTOM}},
    {.code = 3, .pieces = {TOP, LEFT, RIGHT, END}},
    {.code = 12, .pieces = {LEFT, RIGHT, BOTTOM, END}},
    {.code = 5, .pieces = {TOP, BOTTOM, LEFT, END}},
    {.code = 10, .pieces = {TOP, BOTTOM, RIGHT, END}},
    {.code = 1, .pieces = {TOP, LEFT, END, END}},
    {.code = 2, .pieces = {TOP, RIGHT, END, END}},
    {.code = 4, .pieces = {LEFT, BOTTOM, END, END}},
    {.code = 8, .pieces = {RIGHT, BOTTOM, END, END}},
};
// Pieces by the corner code of a inside b, when no corner of b lies in a.
constexpr corner_row kAInsideB[] = {
    {.code = 3, .pieces = {BOTTOM, END, END, END}},
    {.code = 5, .pieces = {RIGHT_FULL, END, END, END}},
    {.code = 10, .pieces = {LEFT_FULL, END, END, END}},
    {.code = 12, .pieces = {TOP, END, END, END}},
};

int32_t corner_code(const wmt_rect& outer, const wmt_rect& inner) {
    const int32_t l = inner.x, t = inner.y;
    const int32_t r = inner.x + inner.w - 1, b = inner.y + inner.h - 1;
    return (wmt_rect_contains(&outer, l, t) ? 1 : 0) | (wmt_rect_contains(&outer, r, t) ? 2 : 0) |
           (wmt_rect_contains(&outer, l, b) ? 4 : 0) | (wmt_rect_contains(&outer, r, b) ? 8 : 0);
}

wmt_rect make_piece(piece_kind kind, const wmt_rect& a, const wmt_rect& b) {
    const int32_t y0 = std::max(a.y, b.y);
    const int32_t y1 = std::min(a.y + a.h, b.y + b.h);
    switch (kind) {
    case TOP:
        return {a.x, a.y, a.w, b.y - a.y};
    case BOTTOM:
        return {a.x, b.y + b.h, a.w, a.y + a.h - b.y - b.h};
    case LEFT:
        return {a.x, y0, b.x - a.x, y1 - y0};
    case RIGHT:
        return {b.x + b.w, y0, a.x + a.w - b.x - b.w, y1 - y0};
    case LEFT_FULL:
        return {a.x, a.y, b.x - a.x, a.h};
    case RIGHT_FULL:
        return {b.x + b.w, a.y, a.x + a.w - b.x - b.w, a.h};
    default:
        return {0, 0, 0, 0};
    }
}

// Writes the counted pieces (both sizes positive) of a row without gaps; answers their number.
int32_t emit_row(wmt_rect out[4], const corner_row* rows, int32_t n_rows, int32_t code,
                 const wmt_rect& a, const wmt_rect& b) {
    for (int32_t i = 0; i < n_rows; ++i) {
        if (rows[i].code != code) continue;
        int32_t n = 0;
        for (piece_kind kind : rows[i].pieces) {
            if (kind == END) break;
            wmt_rect p = make_piece(kind, a, b);
            if (p.w > 0 && p.h > 0) out[n++] = p;
        }
        return n;
    }
    return 0;
}

// Outcodes of the line clip: left, right, below (larger y), above.
constexpr int32_t kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8;

struct clip_bounds {
    int32_t xmin, xmax, ymin, ymax;
};

int32_t outcode(const clip_bounds& c, int32_t x, int32_t y) {
    int32_t code = 0;
    if (x < c.xmin) code |= kLeft;
    if (x > c.xmax) code |= kRight;
    if (y < c.ymin) code |= kAbove;
    if (y > c.ymax) code |= kBelow;
    return code;
}

// base + num * mul / den in 32-bit integers (the product wraps like the 32-bit original), then
// moved by one half and truncated toward zero: a negative result moves one toward zero.
int32_t crossing(int32_t base, int32_t num, int32_t mul, int32_t den) {
    if (den == 0) return base;  // unreachable: such a segment is rejected by its outcodes
    const int32_t product = int32_t(uint32_t(num) * uint32_t(mul));
    const int32_t q = (den == -1) ? int32_t(0u - uint32_t(product)) : product / den;
    const double v = double(int64_t(base) + q) + 0.5;
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

struct segment {
    int32_t x1, y1, x2, y2;
};

void cross_vertical(const segment& s, int32_t x_bound, int32_t* x, int32_t* y) {
    *x = x_bound;
    *y = crossing(s.y1, x_bound - s.x1, s.y2 - s.y1, s.x2 - s.x1);
}

void cross_horizontal(const segment& s, int32_t y_bound, int32_t* x, int32_t* y) {
    *x = crossing(s.x1, y_bound - s.y1, s.x2 - s.x1, s.y2 - s.y1);
    *y = y_bound;
}

// Moves one end point onto the bounds; every crossing is computed from the original segment.
void clip_point(const segment& s, const clip_bounds& c, int32_t code, int32_t* x, int32_t* y) {
    switch (code) {
    case kLeft:
        cross_vertical(s, c.xmin, x, y);
        break;
    case kRight:
        cross_vertical(s, c.xmax, x, y);
        break;
    case kBelow:
        cross_horizontal(s, c.ymax, x, y);
        break;
    case kAbove:
        cross_horizontal(s, c.ymin, x, y);
        break;
    case kLeft | kBelow:
    case kRight | kBelow:
    case kLeft | kAbove:
    case kRight | kAbove: {
        // Corner regions: try the horizontal bound first, fall back to the vertical one when
        // the crossing lies beyond the side.
        cross_horizontal(s, (code & kBelow) ? c.ymax : c.ymin, x, y);
        if ((code & kLeft) && *x < c.xmin) cross_vertical(s, c.xmin, x, y);
        if ((code & kRight) && *x > c.xmax) cross_vertical(s, c.xmax, x, y);
        break;
    }
    default:
        break;
    }
}

bool inside(const clip_bounds& c, int32_t x, int32_t y) {
    return x >= c.xmin && x <= c.xmax && y >= c.ymin && y <= c.ymax;
}

}  // namespace

int32_t wmt_rect_union(wmt_rect* out, const wmt_rect* a, const wmt_rect* b) {
    wmt_rect r;
    if (b->w == 0 || b->h == 0) {
        r = *a;
    } else if (a->w != 0 && a->h != 0) {
        const int32_t x = std::min(a->x, b->x);
        const int32_t y = std::min(a->y, b->y);
        r = {x, y, int32_t(std::max(right_of(*a), right_of(*b)) - x),
             int32_t(std::max(bottom_of(*a), bottom_of(*b)) - y)};
    } else {
        r = *b;
    }
    *out = r;
    return 0;
}

int32_t wmt_rect_intersect(wmt_rect* out, const wmt_rect* a, const wmt_rect* b) {
    const int32_t x = std::max(a->x, b->x);
    const int32_t y = std::max(a->y, b->y);
    const int64_t w = std::min(right_of(*a), right_of(*b)) - x;
    const int64_t h = std::min(bottom_of(*a), bottom_of(*b)) - y;
    if (w <= 0 || h <= 0) {
        if (out) *out = {0, 0, 0, 0};
        return 0;
    }
    if (out) *out = {x, y, int32_t(w), int32_t(h)};
    return 1;
}

int32_t wmt_rect_contains(const wmt_rect* r, int32_t px, int32_t py) {
    return (px >= r->x && px < right_of(*r) && py >= r->y && py < bottom_of(*r)) ? 1 : 0;
}

int32_t wmt_rect_is_empty(const wmt_rect* r) { return (r->w == 0 || r->h == 0) ? 1 : 0; }

int32_t wmt_rect_split(wmt_rect out[4], const wmt_rect* r, int32_t wrap_w, int32_t wrap_h) {
    int32_t main_w = r->w, right_w = 0, main_h = r->h, bottom_h = 0;
    if (r->x < wrap_w && wrap_w < right_of(*r)) {
        main_w = wrap_w - r->x;
        right_w = r->x + r->w - wrap_w;
    }
    if (r->y < wrap_h && wrap_h < bottom_of(*r)) {
        main_h = wrap_h - r->y;
        bottom_h = r->y + r->h - wrap_h;
    }
    int32_t n = 0;
    out[n++] = {r->x, r->y, main_w, main_h};
    if (right_w > 0 && main_h > 0) out[n++] = {r->x + main_w, r->y, right_w, main_h};
    if (main_w > 0 && bottom_h > 0) out[n++] = {r->x, r->y + main_h, main_w, bottom_h};
    if (right_w > 0 && bottom_h > 0) out[n++] = {r->x + main_w, r->y + main_h, right_w, bottom_h};
    return n;
}

int32_t wmt_rect_subtract(wmt_rect out[4], const wmt_rect* a, const wmt_rect* b) {
    if (b->w == 0 || b->h == 0) {
        out[0] = *a;
        return 1;
    }
    const int32_t d = corner_code(*a, *b);
    if (d != 0) return emit_row(out, kBInsideA, int32_t(std::size(kBInsideA)), d, *a, *b);

    const int32_t e = corner_code(*b, *a);
    if (e == 0) {
        if (!wmt_rect_intersect(nullptr, a, b)) {
            out[0] = *a;
            return 1;
        }
        // b crosses a as a band; both sides remain.
        if (a->x < b->x) {
            out[0] = make_piece(LEFT_FULL, *a, *b);
            out[1] = make_piece(RIGHT_FULL, *a, *b);
        } else {
            out[0] = make_piece(TOP, *a, *b);
            out[1] = make_piece(BOTTOM, *a, *b);
        }
        return 2;
    }
    return emit_row(out, kAInsideB, int32_t(std::size(kAInsideB)), e, *a, *b);
}

int32_t wmt_rect_clip_line(const wmt_rect* r, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
    clip_bounds c{r->x, r->x + r->w - 1, r->y, r->y + r->h - 1};
    if (c.xmax < c.xmin) std::swap(c.xmin, c.xmax);
    if (c.ymax < c.ymin) std::swap(c.ymin, c.ymax);

    const segment s{*x1, *y1, *x2, *y2};
    const int32_t code1 = outcode(c, s.x1, s.y1);
    const int32_t code2 = outcode(c, s.x2, s.y2);
    if (code1 & code2) return 0;
    if (code1 == 0 && code2 == 0) return 1;

    int32_t nx1 = s.x1, ny1 = s.y1, nx2 = s.x2, ny2 = s.y2;
    if (code1) clip_point(s, c, code1, &nx1, &ny1);
    if (code2) clip_point(s, c, code2, &nx2, &ny2);
    if (!inside(c, nx1, ny1) || !inside(c, nx2, ny2)) return 0;
    *x1 = nx1;
    *y1 = ny1;
    *x2 = nx2;
    *y2 = ny2;
    return 1;
}
