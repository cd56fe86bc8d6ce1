// Ten peaking filters one octave apart (31 Hz to 16 kHz), applied to the output as it leaves,
// so a gain set while a track plays is heard within one output buffer. The filter state runs
// on across tracks; coefficients are rebuilt when a gain or the output rate changes.
#include <cmath>
#include <mutex>

#include "engine/biquad.h"
#include "engine/engine_private.h"

namespace {

constexpr int kBands = 10;
constexpr double kCentres[kBands] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr double kQ = 1.41;  // one octave wide

struct eq_state {
    std::mutex lock;  // guards everything below; taken by the output per buffer
    float gains[kBands] = {};
    bool enabled = false;
    int32_t rate = 0;   // the rate the coefficients were built for
    bool dirty = true;
    biquad bands[kBands];
};

eq_state g_eq;

}  // namespace

void eq_set_gains(const float* gains_db) {
    {
        std::lock_guard<std::mutex> hold(g_eq.lock);
        for (int i = 0; i < kBands; ++i) g_eq.gains[i] = gains_db[i];
        g_eq.dirty = true;
    }
    output_effects_changed();
}

void eq_get_gains(float* gains_db) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    for (int i = 0; i < kBands; ++i) gains_db[i] = g_eq.gains[i];
}

void eq_set_enable(bool on) {
    {
        std::lock_guard<std::mutex> hold(g_eq.lock);
        g_eq.enabled = on;
    }
    output_effects_changed();
}

bool eq_enabled(void) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    return g_eq.enabled;
}

void eq_process(float* frames, int64_t count, int32_t rate) {
    std::lock_guard<std::mutex> hold(g_eq.lock);
    if (!g_eq.enabled || rate <= 0) return;
    if (g_eq.dirty || g_eq.rate != rate) {
        for (int i = 0; i < kBands; ++i) biquad_design(g_eq.bands[i], biquad_kind::peak, kCentres[i], kQ, g_eq.gains[i], rate);
        g_eq.rate = rate;
        g_eq.dirty = false;
    }
    for (biquad& f : g_eq.bands) biquad_run(f, frames, count);
}
