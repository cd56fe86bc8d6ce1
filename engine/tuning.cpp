// The tuning stage: ten sliders, each one filter on a character of the sound (warmth, low bass,
// bass punch, body, voice, upper voice, attack, sibilance, instrument presence, air), after the
// equalizer on the output as it leaves. A slider's gain is its offset over half its range times
// the stage's largest gain, so the centre of every range is transparent and the ends are bounded.
// Two built-in tunings replace the sliders when chosen. Off by default and after the engine is
// shut down.
#include <algorithm>
#include <mutex>

#include "engine/biquad.h"
#include "engine/engine_private.h"

namespace {

struct slider_filter {
    biquad_kind kind;
    double centre;  // Hz
    double q;
};

constexpr slider_filter kFilters[SA_TUNING_SLIDERS] = {
    {biquad_kind::peak, 400, 0.5},          // temperature: broad warmth
    {biquad_kind::low_shelf, 80, 0.7},      // low bass
    {biquad_kind::peak, 120, 1.4},          // bass punch
    {biquad_kind::peak, 250, 1.0},          // thickness
    {biquad_kind::peak, 1000, 1.0},         // voice
    {biquad_kind::peak, 2500, 1.2},         // upper voice
    {biquad_kind::peak, 4000, 1.4},         // attack
    {biquad_kind::peak, 7000, 1.4},         // sibilance
    {biquad_kind::peak, 1600, 0.9},         // instrument presence
    {biquad_kind::high_shelf, 12000, 0.7},  // air
};
constexpr double kMaxGainDb = 12.0;

// The built-in tunings in dB per slider: a light lift of bass and air, and a stronger "V".
constexpr double kPresets[2][SA_TUNING_SLIDERS] = {
    {1.5, 3, 1, 0, 0, 0.5, 0, 0, 0.5, 2},
    {2, 6, 3, 1, -1, 1, 1.5, 0, 1, 4},
};

struct tuning_state {
    std::mutex lock;  // guards everything below; taken by the output per buffer
    double slider_db[SA_TUNING_SLIDERS] = {};
    int32_t preset = 0;
    bool enabled = false;
    int32_t rate = 0;
    bool dirty = true;
    biquad filters[SA_TUNING_SLIDERS];
};

tuning_state g_tuning;

}  // namespace

double tuning_gain_db(int32_t offset, int32_t range) {
    if (range < 2) return 0.0;
    const double half = range / 2;
    return std::clamp(offset / half, -1.0, 1.0) * kMaxGainDb;
}

int32_t tuning_set(const sa_tuning* tuning) {
    if (!tuning) return SAE_ARG;
    {
        std::lock_guard<std::mutex> hold(g_tuning.lock);
        for (int i = 0; i < SA_TUNING_SLIDERS; ++i)
            g_tuning.slider_db[i] = tuning_gain_db(tuning->offsets[i], tuning->range);
        g_tuning.dirty = true;
    }
    output_effects_changed();
    return 0;
}

int32_t tuning_set_preset(int32_t preset) {
    if (preset < 0 || preset > 2) return SAE_ARG;
    {
        std::lock_guard<std::mutex> hold(g_tuning.lock);
        g_tuning.preset = preset;
        g_tuning.dirty = true;
    }
    output_effects_changed();
    return 0;
}

void tuning_set_enable(bool on) {
    {
        std::lock_guard<std::mutex> hold(g_tuning.lock);
        g_tuning.enabled = on;
    }
    output_effects_changed();
}

void tuning_reset(void) {
    std::lock_guard<std::mutex> hold(g_tuning.lock);
    std::fill(std::begin(g_tuning.slider_db), std::end(g_tuning.slider_db), 0.0);
    g_tuning.preset = 0;
    g_tuning.enabled = false;
    g_tuning.dirty = true;
}

void tuning_process(float* frames, int64_t count, int32_t rate) {
    std::lock_guard<std::mutex> hold(g_tuning.lock);
    if (!g_tuning.enabled || rate <= 0) return;
    if (g_tuning.dirty || g_tuning.rate != rate) {
        const double* gains = g_tuning.preset == 0 ? g_tuning.slider_db : kPresets[g_tuning.preset - 1];
        for (int i = 0; i < SA_TUNING_SLIDERS; ++i) {
            const slider_filter& f = kFilters[i];
            biquad_design(g_tuning.filters[i], f.kind, f.centre, f.q, gains[i], rate);
        }
        g_tuning.rate = rate;
        g_tuning.dirty = false;
    }
    for (biquad& f : g_tuning.filters) biquad_run(f, frames, count);
}
