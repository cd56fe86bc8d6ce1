// Ten peaking filters one octave apart (31 Hz to 16 kHz), applied to the output as it leaves,
// so a gain set while a track plays is heard within one output buffer. The filter state runs
// on across tracks; coefficients are rebuilt when a gain or the output rate changes.
#include <cmath>
#include <mutex>

#include "engine/engine_private.h"

namespace {

constexpr int kBands = 10;
constexpr double kCentres[kBands] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr double kQ = 1.41;  // one octave wide

struct biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1[2] = {0, 0}, z2[2] = {0, 0};
};

struct eq_state {
    std::mutex lock;  // guards everything below; taken by the output per buffer
    float gains[kBands] = {};
    bool enabled = false;
    int32_t rate = 0;   // the rate the coefficients were built for
    bool dirty = true;
    biquad bands[kBands];
};

eq_state g_eq;

void design(biquad& f, double centre, double gain_db, int32_t rate) {
    if (gain_db == 0.0 || centre >= rate * 0.45) {
        f.b0 = 1, f.b1 = f.b2 = f.a1 = f.a2 = 0;
        return;
    }
    double a = std::pow(10.0, gain_db / 40.0);
    double w = 2.0 * M_PI * centre / rate;
    double alpha = std::sin(w) / (2.0 * kQ);
    double a0 = 1.0 + alpha / a;
    f.b0 = (1.0 + alpha * a) / a0;
    f.b1 = -2.0 * std::cos(w) / a0;
    f.b2 = (1.0 - alpha * a) / a0;
    f.a1 = f.b1;
    f.a2 = (1.0 - alpha / a) / a0;
}

}  // namespace

void eq_set_gains(const float* gains_db) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    for (int i = 0; i < kBands; ++i) g_eq.gains[i] = gains_db[i];
    g_eq.dirty = true;
}

void eq_get_gains(float* gains_db) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    for (int i = 0; i < kBands; ++i) gains_db[i] = g_eq.gains[i];
}

void eq_set_enable(bool on) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    g_eq.enabled = on;
}

bool eq_enabled(void) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    return g_eq.enabled;
}

void eq_process(float* frames, int64_t count, int32_t rate) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    if (!g_eq.enabled || rate <= 0) return;
    if (g_eq.dirty || g_eq.rate != rate) {
        for (int i = 0; i < kBands; ++i) design(g_eq.bands[i], kCentres[i], g_eq.gains[i], rate);
        g_eq.rate = rate;
        g_eq.dirty = false;
    }
    for (biquad& f : g_eq.bands) {
        if (f.b0 == 1 && f.b1 == 0 && f.b2 == 0 && f.a1 == 0 && f.a2 == 0) continue;
        for (int64_t n = 0; n < count; ++n) {
            for (int c = 0; c < 2; ++c) {
                double x = frames[n * 2 + c];
                double y = f.b0 * x + f.z1[c];
                f.z1[c] = f.b1 * x - f.a1 * y + f.z2[c];
                f.z2[c] = f.b2 * x - f.a2 * y;
                frames[n * 2 + c] = float(y);
            }
        }
    }
}
