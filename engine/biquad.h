// Second-order filters in the transposed direct form II over interleaved stereo floats, shared by
// the equalizer and the tuning stage. A filter with unit coefficients is skipped, so a stage whose
// gains are all zero passes the samples through bit for bit.
#pragma once

#include <cstdint>

struct biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1[2] = {0, 0}, z2[2] = {0, 0};
};

enum class biquad_kind { peak, low_shelf, high_shelf };

// Coefficients for a bell or a shelf of `gain_db` at `centre` Hz; a zero gain or a centre above
// the band edge of the rate leaves the filter transparent. The state is kept.
void biquad_design(biquad& f, biquad_kind kind, double centre, double q, double gain_db, int32_t rate);
bool biquad_is_transparent(const biquad& f);
// Runs one filter over `count` stereo frames in place.
void biquad_run(biquad& f, float* frames, int64_t count);
