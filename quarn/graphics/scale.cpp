// Resampling one bitmap into another: the Lanczos path through the streaming resampler, the
// nearest-neighbour path, and the two aspect-keeping "fit" variants that centre or align the
// image inside the target. The fitted size is bounded by the target so that rounding in the
// size arithmetic can never make a drawn image larger than the pixels it goes into.
#include <algorithm>

#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/draw_private.h"
#include "quarn/graphics/lanczos.h"

using namespace qn_draw_detail;

namespace {

bool is_32bit(const qn_bitmap* b) { return qn_bitmap_bytes_per_pixel(b->format) == 4; }

bool usable(const qn_bitmap* b) { return b != nullptr && !bitmap_bad(b); }

// Pushes every source row into a scaler, then ends it.
void run_scaler(struct mp_image_scaler* s, const qn_bitmap* source) {
    if (s == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(source->pixels);
    int64_t stride = int64_t{source->width} * qn_bitmap_bytes_per_pixel(source->format);
    for (int32_t y = 0; y < source->height; ++y) s->push_row(s, bytes + y * stride);
    s->destroy(s);
}

// 16.16 steps from target to source pixels: xs = sw * 65536 / tw.
int64_t step_of(int32_t source_size, int32_t target_size) {
    return int64_t{source_size} * 65536 / target_size;
}

// The image size inside the target that keeps the source's aspect ratio, and the 16.16 step.
struct fitted {
    int32_t w;
    int32_t h;
    int64_t step;
};

fitted fit_size(const qn_bitmap* target, const qn_bitmap* source) {
    int64_t xs = step_of(source->width, target->width);
    int64_t ys = step_of(source->height, target->height);
    fitted f;
    if (xs + 1 < ys + 1) {
        f.w = static_cast<int32_t>(
            trunc_sat(double(source->width) * target->height / source->height));
        f.h = target->height;
        f.step = ys + 1;
    } else {
        f.w = target->width;
        f.h =
            static_cast<int32_t>(trunc_sat(double(source->height) * target->width / source->width));
        f.step = xs + 1;
    }
    f.w = std::clamp(f.w, 0, target->width);
    f.h = std::clamp(f.h, 0, target->height);
    return f;
}

bool fit_inputs_ok(const qn_bitmap* target, const qn_bitmap* source) {
    return usable(target) && usable(source) && is_32bit(target) && is_32bit(source) &&
           target->width > 0 && target->height > 0 && source->width > 0 && source->height > 0;
}

struct offset {
    int32_t x_num;  // offsets as fractions of the free space: 0, 1 (half) or 2 (all)
    int32_t y_num;
};

// Alignment codes as the callers know them (4 and 8 both mean bottom right).
constexpr offset kAlign[9] = {
    {0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2},
};

int32_t part_of(int32_t free_space, int32_t num) {
    return num == 0 ? 0 : num == 1 ? free_space / 2 : free_space;
}

}  // namespace

void qn_bitmap_scale(qn_bitmap* target, const qn_bitmap* source) {
    if (!usable(target) || !usable(source) || target->format != source->format) return;
    int32_t kind = is_32bit(source) ? MP_SCALE_KIND_32 : MP_SCALE_KIND_RGB565;
    run_scaler(mp_image_scaler(source->width, source->height, target->width, target->height, kind,
                               target->pixels, 0),
               source);
}

const qn_bitmap* qn_bitmap_scale_nearest(qn_bitmap* target, const qn_bitmap* source) {
    if (!usable(target) || !usable(source)) return target;
    if (target->width == 0 || target->height == 0) return target;
    if (source->width == 0 || source->height == 0) return source;
    if (!is_32bit(target) || !is_32bit(source)) return target;
    int64_t xs = step_of(source->width, target->width);
    int64_t ys = step_of(source->height, target->height);
    auto* dst = static_cast<uint32_t*>(target->pixels);
    auto* src = static_cast<const uint32_t*>(source->pixels);
    for (int64_t i = 0; i < target->height; ++i) {
        int64_t sy = std::min<int64_t>(((ys + 1) * i) >> 16, source->height - 1);
        for (int64_t j = 0; j < target->width; ++j) {
            int64_t sx = std::min<int64_t>(((xs + 1) * j) >> 16, source->width - 1);
            dst[i * target->width + j] = src[sy * source->width + sx];
        }
    }
    return target;
}

void qn_bitmap_scale_fit_nearest(qn_bitmap* target, const qn_bitmap* source) {
    if (!fit_inputs_ok(target, source)) return;
    fitted f = fit_size(target, source);
    int32_t ox = (target->width - f.w) / 2, oy = (target->height - f.h) / 2;
    auto* dst = static_cast<uint32_t*>(target->pixels);
    auto* src = static_cast<const uint32_t*>(source->pixels);
    for (int64_t i = 0; i < f.h; ++i) {
        int64_t sy = std::min<int64_t>((f.step * i) >> 16, source->height - 1);
        for (int64_t j = 0; j < f.w; ++j) {
            int64_t sx = std::min<int64_t>((f.step * j) >> 16, source->width - 1);
            dst[(oy + i) * target->width + ox + j] = src[sy * source->width + sx];
        }
    }
}

void qn_bitmap_scale_fit(qn_bitmap* target, const qn_bitmap* source, int32_t alignment) {
    if (!fit_inputs_ok(target, source)) return;
    fitted f = fit_size(target, source);
    if (f.w <= 0 || f.h <= 0) return;
    offset o = alignment >= 0 && alignment <= 8 ? kAlign[alignment] : offset{0, 0};
    int32_t free_w = target->width - f.w, free_h = target->height - f.h;
    int64_t ox = std::max(part_of(free_w, o.x_num), 0);
    int64_t oy = std::max(part_of(free_h, o.y_num), 0);
    auto* first = static_cast<uint32_t*>(target->pixels) + oy * target->width + ox;
    run_scaler(mp_image_scaler(source->width, source->height, f.w, f.h, MP_SCALE_KIND_32, first,
                               free_w * 4),
               source);
}
