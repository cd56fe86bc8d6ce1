// The clip context of an on_draw call: content coordinates in, surface pixels out. Each
// operation drops what lies outside the clip rectangle the callback chose, translates the rest
// by the offset between the redrawn area's content and surface positions, and hands it to a
// surface primitive.
#include "quarn/graphics/clip.h"

#include <algorithm>

#include "quarn/graphics/draw_private.h"

namespace {

bool ready(const qn_clip_ctx* ctx) {
    return ctx != nullptr && ctx->destination != nullptr && ctx->source != nullptr &&
           ctx->clip != nullptr && ctx->target != nullptr;
}

// Content to surface: (x + destination.x - source.x, y + destination.y - source.y). The sums
// saturate: a point that far away is off the surface either way.
int32_t sat(int64_t v) {
    return static_cast<int32_t>(qn_draw_detail::clamp64(v, INT32_MIN, INT32_MAX));
}
int64_t dx_of(const qn_clip_ctx* ctx) { return int64_t{ctx->destination->x} - ctx->source->x; }
int64_t dy_of(const qn_clip_ctx* ctx) { return int64_t{ctx->destination->y} - ctx->source->y; }
int32_t sx_of(const qn_clip_ctx* ctx, int32_t x) { return sat(x + dx_of(ctx)); }
int32_t sy_of(const qn_clip_ctx* ctx, int32_t y) { return sat(y + dy_of(ctx)); }

wmt_rect to_surface(const qn_clip_ctx* ctx, wmt_rect r) {
    return {sx_of(ctx, r.x), sy_of(ctx, r.y), r.w, r.h};
}

typedef int32_t (*region_op)(wmt_surface*, const wmt_rect*, qn_point, const uint32_t*, int32_t);

// The part of an image region inside the clip rectangle. The drawn size is the clipped
// destination's, bounded by what remains of the source rectangle so that a source smaller than
// its destination is never read past its own edge, nor before the image's first row or column.
int32_t clip_region(qn_clip_ctx* ctx, const wmt_rect* dst, const wmt_rect* src,
                    const uint32_t* pixels, int32_t stride_bytes, region_op op) {
    if (!ready(ctx) || dst == nullptr || src == nullptr || pixels == nullptr) return QN_ERR_PARAM;
    wmt_rect r;
    if (!wmt_rect_intersect(&r, dst, ctx->clip)) return 0;
    int64_t cut_x = int64_t{r.x} - dst->x, cut_y = int64_t{r.y} - dst->y;
    // A source rectangle starting left of or above the image starts drawing where it enters it.
    int64_t before_x = std::max<int64_t>(-(src->x + cut_x), 0);
    int64_t before_y = std::max<int64_t>(-(src->y + cut_y), 0);
    if (before_x >= r.w || before_y >= r.h) return 0;
    r.x += static_cast<int32_t>(before_x), r.w -= static_cast<int32_t>(before_x), cut_x += before_x;
    r.y += static_cast<int32_t>(before_y), r.h -= static_cast<int32_t>(before_y), cut_y += before_y;
    int64_t left_w = int64_t{src->w} - cut_x, left_h = int64_t{src->h} - cut_y;
    if (left_w <= 0 || left_h <= 0) return 0;
    r.w = static_cast<int32_t>(std::min<int64_t>(r.w, left_w));
    r.h = static_cast<int32_t>(std::min<int64_t>(r.h, left_h));
    qn_point from{sat(int64_t{src->x} + cut_x), sat(int64_t{src->y} + cut_y)};
    wmt_rect on_surface = to_surface(ctx, r);
    return op(ctx->target, &on_surface, from, pixels, stride_bytes);
}

}  // namespace

int32_t qn_clip_init(qn_clip_ctx* ctx, const wmt_rect* clip, wmt_surface* target) {
    if (ctx == nullptr) return QN_ERR_PARAM;
    ctx->clip = clip;
    ctx->target = target;
    return 0;
}

int32_t qn_clip_pixel(qn_clip_ctx* ctx, int32_t x, int32_t y, uint32_t colour) {
    if (!ready(ctx)) return QN_ERR_PARAM;
    if (!wmt_rect_contains(ctx->clip, x, y)) return 0;
    return qn_surface_pixel(ctx->target, sx_of(ctx, x), sy_of(ctx, y), colour);
}

uint32_t qn_clip_get_pixel(const qn_clip_ctx* ctx, int32_t x, int32_t y) {
    if (!ready(ctx) || !wmt_rect_contains(ctx->clip, x, y)) return 0;
    const wmt_surface* s = ctx->target;
    int64_t sx = x + dx_of(ctx), sy = y + dy_of(ctx);
    if (s->pixels == nullptr || sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) return 0;
    const auto* row = reinterpret_cast<const uint8_t*>(s->pixels) + sy * (s->stride & ~3);
    return reinterpret_cast<const uint32_t*>(row)[sx];
}

int32_t qn_clip_line(qn_clip_ctx* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     uint32_t colour) {
    if (!ready(ctx)) return QN_ERR_PARAM;
    if (!wmt_rect_clip_line(ctx->clip, &x0, &y0, &x1, &y1)) return 0;
    return qn_surface_line(ctx->target, sx_of(ctx, x0), sy_of(ctx, y0), sx_of(ctx, x1),
                           sy_of(ctx, y1), colour);
}

int32_t qn_clip_fill(qn_clip_ctx* ctx, const wmt_rect* rect, uint32_t border, uint32_t inside) {
    if (!ready(ctx) || rect == nullptr) return QN_ERR_PARAM;
    wmt_rect r;
    if (!wmt_rect_intersect(&r, rect, ctx->clip)) return 0;
    wmt_rect on_surface = to_surface(ctx, r);
    return qn_draw_bordered_rect(ctx->target, &on_surface, border, inside);
}

int32_t qn_clip_outline(qn_clip_ctx* ctx, const wmt_rect* rect, uint32_t colour) {
    if (!ready(ctx) || rect == nullptr) return QN_ERR_PARAM;
    wmt_rect r;
    if (!wmt_rect_intersect(&r, rect, ctx->clip)) return 0;
    wmt_rect on_surface = to_surface(ctx, r);
    return qn_surface_outline(ctx->target, &on_surface, colour);
}

int32_t qn_clip_blit(qn_clip_ctx* ctx, const wmt_rect* dst, const wmt_rect* src,
                     const uint32_t* pixels, int32_t stride_bytes) {
    return clip_region(ctx, dst, src, pixels, stride_bytes, qn_surface_blend);
}

int32_t qn_clip_copy(qn_clip_ctx* ctx, const wmt_rect* dst, const wmt_rect* src,
                     const uint32_t* pixels, int32_t stride_bytes) {
    return clip_region(ctx, dst, src, pixels, stride_bytes, qn_surface_copy);
}

int32_t qn_clip_nop(qn_clip_ctx* /*ctx*/) { return 0; }
