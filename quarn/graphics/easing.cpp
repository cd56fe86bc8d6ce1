// Easing curves and the fling model of the scroller. The spline position table is computed once
// at start-up so that a fling step costs one lookup and a linear interpolation; the viscous-fluid
// curve eases timed scrolls. The fling's duration and distance grow with the speed through a
// fixed deceleration model (friction and a physical coefficient derived from the screen density).
#include <cmath>
#include <cstdint>

#include "quarn/graphics/scroller.h"

namespace {

constexpr int32_t kTableSize = 101;
constexpr float kInflexion = 0.35f;
constexpr float kGravity = 386.0878f;  // inches per second squared
constexpr double kDecelRate = 2.358201742172241;
constexpr double kDecelRateMinusOne = 1.3582017421722412;

struct easing_constants {
    float table[kTableSize] = {};
    float viscous_scale = 8.0f;
    float viscous_normalizer = 1.0f;
    float pixels_per_inch = 0.0f;  // set by wmt_easing_init, read when a scroller is created
};
easing_constants g_easing;

}  // namespace

int32_t wmt_easing_init(void) {
    float lower = 0.0f;  // carried over from one entry to the next: the curve is monotonic
    for (int32_t i = 0; i < kTableSize - 1; ++i) {
        const float alpha = float(i) / 100.0f;
        float upper = 1.0f;
        float x = 0.0f, c = 0.0f;
        // Bisection; in 32-bit floats it settles long before the cap.
        for (int32_t guard = 0; guard < 200; ++guard) {
            x = lower + (upper - lower) / 2.0f;
            c = 3.0f * x * (1.0f - x);
            const float t = c * ((1.0f - x) * 0.175f + x * kInflexion) + x * x * x;
            if (std::fabs(t - alpha) < 0.00001f) break;
            if (t > alpha) {
                upper = x;
            } else {
                lower = x;
            }
        }
        g_easing.table[i] = c * ((1.0f - x) * 0.5f + x) + x * x * x;
    }
    g_easing.table[kTableSize - 1] = 1.0f;
    g_easing.viscous_scale = 8.0f;
    g_easing.viscous_normalizer = 1.0f;
    g_easing.viscous_normalizer = 1.0f / wmt_viscous_fluid(1.0f);
    g_easing.pixels_per_inch = 160.0f;
    return 0;
}

const float* wmt_easing_table(void) { return g_easing.table; }

float wmt_viscous_fluid(float x) {
    x *= g_easing.viscous_scale;
    float v;
    if (x < 1.0f) {
        v = x - (1.0f - std::exp(-x));
    } else {
        v = 0.36787945f + (1.0f - std::exp(1.0f - x)) * 0.63212055f;
    }
    return v * g_easing.viscous_normalizer;
}

float wmt_decel_coeff(float friction) { return g_easing.pixels_per_inch * kGravity * friction; }

double wmt_fling_log(const wmt_scroller* s, float speed) {
    const float base = s->friction * s->physical_coeff;
    return std::log(double(kInflexion) * std::fabs(double(speed)) / double(base));
}

int32_t wmt_fling_duration(const wmt_scroller* s, float speed) {
    const double l = wmt_fling_log(s, speed);
    return int32_t(std::exp(l / kDecelRateMinusOne) * 1000.0);
}

double wmt_fling_distance(const wmt_scroller* s, float speed) {
    const double l = wmt_fling_log(s, speed);
    return double(s->friction * s->physical_coeff) * std::exp(kDecelRate / kDecelRateMinusOne * l);
}

int32_t wmt_nearest(double value) {
    if (!(value == value)) return 0;  // NaN
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(std::lround(value));
}

int32_t wmt_sign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

int32_t wmt_snap_offset(int32_t direction, int32_t fraction, int32_t position, int32_t count,
                        const int32_t* positions) {
    if (!positions) return 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const int32_t lo = positions[i], hi = positions[i + 1];
        if (!(lo <= position && position < hi)) continue;
        const int64_t f = direction > 0 ? fraction : 1024 - fraction;
        const int32_t threshold = int32_t(lo + int64_t(hi - lo) * f / 1024);
        const int32_t target = position < threshold ? lo : hi;
        return target - position;
    }
    return 0;
}
