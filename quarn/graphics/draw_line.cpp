// Pixel-level canvas drawing: the canvas pixel with its one-row lift, the wide line built from
// parallel Bresenham walks over that pixel, and the one-pixel outline rectangle.
#include "quarn/graphics/draw.h"
#include "quarn/graphics/draw_private.h"
#include "quarn/host/host.h"

using namespace qn_draw_detail;

namespace {

// One Bresenham walk of `major` points; the end point itself is not drawn.
void bresenham(qn_canvas* c, uint32_t colour, int64_t x, int64_t y, int64_t x1, int64_t y1) {
    int64_t dx = x1 > x ? x1 - x : x - x1;
    int64_t dy = y1 > y ? y1 - y : y - y1;
    int64_t sx = x1 > x ? 1 : -1;
    int64_t sy = y1 > y ? 1 : -1;
    bool y_major = dy > dx;
    int64_t major = y_major ? dy : dx;
    int64_t minor = y_major ? dx : dy;
    int64_t e = 2 * minor - major;
    for (int64_t n = 0; n < major; ++n) {
        if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
            qn_draw_pixel(c, static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
        }
        if (e >= 0) {
            if (y_major) {
                x += sx;
            } else {
                y += sy;
            }
            e -= 2 * major;
        }
        if (y_major) {
            y += sy;
        } else {
            x += sx;
        }
        e += 2 * minor;
    }
}

void hline(qn_canvas* c, int64_t x0, int64_t x1, int64_t y, uint32_t colour) {
    if (y < 0 || y >= c->height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, c->width);
    for (int64_t x = x0; x < x1; ++x) c->pixels[y * c->width + x] = colour;
}

void vline(qn_canvas* c, int64_t x, int64_t y0, int64_t y1, uint32_t colour) {
    if (x < 0 || x >= c->width) return;
    y0 = std::max<int64_t>(y0, 0);
    y1 = std::min<int64_t>(y1, c->height);
    for (int64_t y = y0; y < y1; ++y) c->pixels[y * c->width + x] = colour;
}

}  // namespace

int32_t qn_draw_pixel(qn_canvas* canvas, int32_t x, int32_t y, uint32_t colour) {
    if (canvas == nullptr || canvas_bad(canvas)) return QN_ERR_PARAM;
    if (x >= canvas->width || y >= canvas->height) return QN_ERR_PARAM;
    if (x < 0 || y < 0) return 0;
    int64_t index = int64_t{y >= 1 ? y - 1 : 0} * canvas->width + x;
    if (canvas_is_565(canvas)) {
        // A 32-bit word does not fit an RGB565 pixel: store the colour in the canvas's format.
        reinterpret_cast<uint16_t*>(canvas->pixels)[index] = qn_color_to_rgb565(colour);
    } else {
        canvas->pixels[index] = colour;
    }
    return 0;
}

void qn_draw_wide_line(qn_canvas* canvas, uint32_t colour, qn_point from, qn_point to,
                       int32_t width) {
    bool horizontal = from.x != to.x && from.y == to.y;
    for (int64_t k = 0; k < width; ++k) {
        int64_t ox = horizontal ? 0 : k, oy = horizontal ? k : 0;
        bresenham(canvas, colour, from.x + ox, from.y + oy, to.x + ox, to.y + oy);
    }
}

int32_t qn_draw_outline_rect(qn_canvas* canvas, const wmt_rect* rect, uint32_t colour) {
    if (canvas == nullptr || canvas_bad(canvas) || canvas_is_565(canvas)) return QN_ERR_PARAM;
    wmt_rect r = rect != nullptr ? *rect : wmt_rect{0, 0, canvas->width, canvas->height};
    if (r.x >= canvas->width || r.y >= canvas->height || int64_t{r.x} + r.w <= 0 ||
        int64_t{r.y} + r.h <= 0) {
        return QN_ERR_PARAM;
    }
    int64_t x = int64_t{r.x} + canvas->origin_x, y = int64_t{r.y} + canvas->origin_y;
    if (x >= canvas->width) {
        qn_log_error("qn_draw_base", "Be careful x out of range.\n");
        return QN_ERR_PARAM;
    }
    if (y >= canvas->height) {
        qn_log_error("qn_draw_base", "Be careful y out of range.\n");
        return QN_ERR_PARAM;
    }
    if (r.w <= 0 || r.h <= 0) return 0;
    // The frame is cut at every canvas edge, so a corner shifted left of or above the canvas
    // draws only the part of the frame that lies on it.
    int64_t right = x + r.w - 1, bottom = y + r.h - 1;
    hline(canvas, x, right + 1, y, colour);
    hline(canvas, x, right + 1, bottom, colour);
    vline(canvas, x, y, bottom + 1, colour);
    vline(canvas, right, y, bottom + 1, colour);
    return 0;
}
