// The ring-sector draw of the circular progress bar: the part of a ring image between two angles
// about a centre. The angle range is cut at the quadrant boundaries and each piece fills, row by
// row, the columns between the two bounding rays of its quadrant. Every quadrant is clipped to
// the image and to the canvas, so an image placed partly outside the canvas is simply cut.
#include <cmath>

#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/draw_private.h"
#include "quarn/host/host.h"

using namespace qn_draw_detail;

namespace {

// Where a quadrant lies about the centre: right of it (columns centre x .. width, else 0 ..
// centre x) and below it (rows centre y .. height, mode 1; else 0 .. centre y, mode 0).
struct quadrant_area {
    bool right;
    bool below;
};

constexpr quadrant_area kBase90[4] = {{true, false}, {true, true}, {false, true}, {false, false}};
constexpr quadrant_area kBase270[4] = {{false, true}, {false, false}, {true, false}, {true, true}};

struct piece {
    int quadrant;
    float from;
    float to;
};

constexpr float kEpsilon = 1.0f / 8388608.0f;  // 2^-23

bool near_axis(float v) {
    return std::fabs(v - 90.0f) < kEpsilon || std::fabs(v - 270.0f) < kEpsilon;
}

float ray_tangent(float base, float angle) {
    return static_cast<float>(std::tan((double(base) - angle) * 3.14159265 / 180.0));
}

// Column offset of a ray at dy rows from the centre, rounded as (int)(dy / t + 0.5).
int64_t ray_column(int64_t dy, float t) {
    float q = static_cast<float>(dy) / t;
    return trunc_sat(double(q) + 0.5);
}

void blend_pixel(uint32_t* d, uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 0) return;
    if (a == 255) {
        *d = s & 0x00FFFFFFu;
        return;
    }
    *d = fill_pixel32(s, *d, a);
}

void draw_piece(qn_canvas* canvas, const qn_bitmap* image, const wmt_rect* dst,
                const qn_sector_desc* desc, const piece& p) {
    const quadrant_area* table = desc->base == 90.0f ? kBase90 : kBase270;
    const quadrant_area& q = table[p.quadrant];
    float c = std::max(p.from, p.to), d = std::min(p.from, p.to);
    bool spans = (c >= 270.0f && d <= 270.0f) || (c >= 90.0f && d <= 90.0f);
    if (near_axis(c)) c = static_cast<float>(c - 0.1);
    if (near_axis(d)) d = static_cast<float>(d + 0.1);
    float t1 = ray_tangent(desc->base, c), t2 = ray_tangent(desc->base, d);
    if (q.below) std::swap(t1, t2);

    int32_t cx = desc->centre_x, cy = desc->centre_y;
    // The quadrant's area, then cut to the image and to the canvas.
    int64_t x0 = q.right ? cx : 0, x1 = q.right ? image->width : cx;
    int64_t y0 = q.below ? cy : 0, y1 = q.below ? image->height : cy;
    x0 = std::max<int64_t>({x0, 0, -int64_t{dst->x}});
    y0 = std::max<int64_t>({y0, 0, -int64_t{dst->y}});
    x1 = std::min<int64_t>({x1, image->width, int64_t{canvas->width} - dst->x});
    y1 = std::min<int64_t>({y1, image->height, int64_t{canvas->height} - dst->y});

    const auto* pixels = static_cast<const uint32_t*>(image->pixels);
    for (int64_t i = y0; i < y1; ++i) {
        int64_t dy = cy - i;
        int64_t right = ray_column(dy, t1) + cx;
        int64_t left = ray_column(dy, t2) + cx;
        bool whole_row = dy == 0 && spans;
        int64_t from = whole_row ? x0 : std::max(x0, left);
        int64_t to = whole_row ? x1 : std::min(x1, right + 1);
        uint32_t* row = canvas->pixels + (dst->y + i) * canvas->width + dst->x;
        for (int64_t j = from; j < to; ++j) blend_pixel(&row[j], pixels[i * image->width + j]);
    }
}

// Cuts [start, end] at 90, 180 and 270; answers the number of pieces.
int split_range(float start, float end, piece out[4]) {
    const float bounds[5] = {0.0f, 90.0f, 180.0f, 270.0f, 360.0f};
    // An end at or before twelve o'clock leaves no sector; beyond a full turn none is drawn.
    if (!(end > 0.0f) || !(end <= 360.0f)) return 0;
    int last = end <= 90.0f ? 0 : end <= 180.0f ? 1 : end <= 270.0f ? 2 : 3;
    int first = 0;
    // start < 90 begins in quadrant 0; 90 <= start (< 180, or <= 180 when the end lies in
    // quadrant 2) in quadrant 1; and so on, never past the end's quadrant.
    while (first < last) {
        float next = bounds[first + 1];
        bool inside = last == 2 && first == 1 ? start <= next : start < next;
        if (inside) break;
        ++first;
    }
    int n = 0;
    for (int q = first; q <= last; ++q) {
        float from = q == first ? start : bounds[q];
        float to = q == last ? end : bounds[q + 1];
        out[n++] = {q, from, to};
    }
    return n;
}

}  // namespace

int32_t qn_draw_image_sector(qn_canvas* canvas, const qn_bitmap* bitmap, const wmt_rect* dst,
                             const qn_sector_desc* sector) {
    if (canvas == nullptr || bitmap == nullptr || dst == nullptr || sector == nullptr) {
        return QN_ERR_PARAM;
    }
    if (!(sector->radius_x > 0.0f) || !(sector->radius_y > 0.0f) || dst->x < 0 || dst->y < 0) {
        return QN_ERR_PARAM;
    }
    // The draw writes 32-bit words and reads 32-bit image pixels.
    if (canvas_bad(canvas) || canvas_is_565(canvas) || bitmap_bad(bitmap) ||
        qn_bitmap_bytes_per_pixel(bitmap->format) != 4) {
        return QN_ERR_PARAM;
    }
    float start = std::min(sector->angle1, sector->angle2);
    float end = std::max(sector->angle1, sector->angle2);
    piece pieces[4];
    int count = split_range(start, end, pieces);
    for (int k = 0; k < count; ++k) {
        if (sector->base != 90.0f && sector->base != 270.0f) {
            int base = static_cast<int>(clamp64(trunc_sat(sector->base), INT32_MIN, INT32_MAX));
            qn_log_error("qn_draw_image", "param error, %d\n", base);
            continue;
        }
        draw_piece(canvas, bitmap, dst, sector, pieces[k]);
    }
    return 0;
}
