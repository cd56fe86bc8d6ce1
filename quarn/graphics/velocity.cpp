// Release velocity of a drag: a least-squares polynomial fit (degree up to 2) of the positions of
// the last 200 ms against time, by a QR decomposition with modified Gram-Schmidt, all in 32-bit
// floats. Times are in seconds and 0 at the newest sample, so coefficient 1 is the velocity at
// the moment of the last move, in pixels per second.
#include <cmath>

#include "quarn/graphics/gesture.h"

namespace {

constexpr int32_t kMaxCoeffs = 5;
constexpr uint32_t kHorizonMs = 200;

}  // namespace

float wmt_vec_dot(const float* a, const float* b, int32_t n) {
    float r = 0.0f;
    for (int32_t i = 0; i < n; ++i) r += a[i] * b[i];
    return r;
}

float wmt_vec_norm(const float* a, int32_t n) {
    float r = 0.0f;
    for (int32_t i = 0; i < n; ++i) r += a[i] * a[i];
    return std::sqrt(r);
}

int32_t wmt_least_squares(const float* t, const float* v, int32_t m, int32_t n, float* coeff) {
    if (!t || !v || !coeff || m < 1 || m > WMT_GESTURE_SAMPLES || n < 1 || n > kMaxCoeffs) {
        return -1;
    }
    float a[kMaxCoeffs][WMT_GESTURE_SAMPLES];
    for (int32_t k = 0; k < m; ++k) {
        a[0][k] = 1.0f;
        for (int32_t i = 1; i < n; ++i) a[i][k] = a[i - 1][k] * t[k];
    }

    float q[kMaxCoeffs][WMT_GESTURE_SAMPLES];
    float r[kMaxCoeffs][kMaxCoeffs];
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t k = 0; k < m; ++k) q[j][k] = a[j][k];
        for (int32_t i = 0; i < j; ++i) {
            const float dot = wmt_vec_dot(q[j], q[i], m);
            for (int32_t k = 0; k < m; ++k) q[j][k] -= dot * q[i][k];
        }
        const float norm = wmt_vec_norm(q[j], m);
        if (norm < 0.000001f) return -1;
        const float inv = 1.0f / norm;
        for (int32_t k = 0; k < m; ++k) q[j][k] *= inv;
        for (int32_t i = 0; i < n; ++i) r[j][i] = i < j ? 0.0f : wmt_vec_dot(q[j], a[i], m);
    }

    for (int32_t i = n - 1; i >= 0; --i) {
        float b = wmt_vec_dot(q[i], v, m);
        for (int32_t j = n - 1; j > i; --j) b -= r[i][j] * coeff[j];
        coeff[i] = b / r[i][i];
    }
    return 0;
}

int32_t wmt_velocity_compute(wmt_gesture_detector* d) {
    if (!d) return -1;
    d->degree = 0;
    for (int32_t i = 0; i < kMaxCoeffs; ++i) d->x_coeff[i] = d->y_coeff[i] = 0.0f;

    float xs[WMT_GESTURE_SAMPLES], ys[WMT_GESTURE_SAMPLES], ts[WMT_GESTURE_SAMPLES];
    const uint32_t newest_time = d->times[d->newest];
    int32_t m = 0;
    int32_t index = d->newest;
    for (int32_t taken = 0; taken < d->count; ++taken) {
        const uint32_t age = newest_time - d->times[index];
        if (age > kHorizonMs) break;
        xs[m] = float(d->samples[index].x);
        ys[m] = float(d->samples[index].y);
        ts[m] = -float(age) * 0.001f;
        ++m;
        index = index == 0 ? WMT_GESTURE_SAMPLES - 1 : index - 1;
    }
    if (m == 0) return 0;  // no samples yet (an up without a down never gets here)

    const int32_t degree = m - 1 < 2 ? m - 1 : 2;
    if (degree > 0) {
        float cx[kMaxCoeffs] = {}, cy[kMaxCoeffs] = {};
        if (wmt_least_squares(ts, xs, m, degree + 1, cx) == 0 &&
            wmt_least_squares(ts, ys, m, degree + 1, cy) == 0) {
            for (int32_t i = 0; i <= degree; ++i) {
                d->x_coeff[i] = cx[i];
                d->y_coeff[i] = cy[i];
            }
            d->degree = degree;
            return 0;
        }
    }
    d->x_coeff[0] = xs[0];
    d->y_coeff[0] = ys[0];
    d->degree = 0;
    return 0;
}
