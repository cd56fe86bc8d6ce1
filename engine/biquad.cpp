// Bell and shelf coefficients after the usual audio-cookbook forms, and the filter loop.
#include "engine/biquad.h"

#include <cmath>

void biquad_design(biquad& f, biquad_kind kind, double centre, double q, double gain_db, int32_t rate) {
    // Exact unit coefficients are written here so that biquad_is_transparent can compare with ==.
    // At 32000 Hz the limit is 14400 Hz, so a 16 kHz band drops out.
    if (gain_db == 0.0 || rate <= 0 || centre >= rate * 0.45) {
        f.b0 = 1, f.b1 = f.b2 = f.a1 = f.a2 = 0;
        return;
    }
    // This is the square root of the linear gain: for +12 dB it is about 1.995, and a bell reaches
    // its square, about 3.98, at the centre.
    const double a = std::pow(10.0, gain_db / 40.0);
    const double w = 2.0 * M_PI * centre / rate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    double b0, b1, b2, a0, a1, a2;
    if (kind == biquad_kind::peak) {
        b0 = 1.0 + alpha * a, b1 = -2.0 * cw, b2 = 1.0 - alpha * a;
        a0 = 1.0 + alpha / a, a1 = -2.0 * cw, a2 = 1.0 - alpha / a;
    } else {
        // The sign mirrors the cosine terms, so one set of formulas serves both shelves.
        const double s = kind == biquad_kind::low_shelf ? 1.0 : -1.0;
        const double root = 2.0 * std::sqrt(a) * alpha;
        b0 = a * ((a + 1) - s * (a - 1) * cw + root);
        b1 = s * 2 * a * ((a - 1) - s * (a + 1) * cw);
        b2 = a * ((a + 1) - s * (a - 1) * cw - root);
        a0 = (a + 1) + s * (a - 1) * cw + root;
        a1 = -s * 2 * ((a - 1) + s * (a + 1) * cw);
        a2 = (a + 1) + s * (a - 1) * cw - root;
    }
    // Dividing by a0 here spares the filter loop that division for every sample.
    f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = a1 / a0, f.a2 = a2 / a0;
}

bool biquad_is_transparent(const biquad& f) {
    return f.b0 == 1 && f.b1 == 0 && f.b2 == 0 && f.a1 == 0 && f.a2 == 0;
}

void biquad_run(biquad& f, float* frames, int64_t count) {
    if (biquad_is_transparent(f)) return;
    for (int64_t n = 0; n < count; ++n) {
        for (int c = 0; c < 2; ++c) {
            const double x = frames[n * 2 + c];
            const double y = f.b0 * x + f.z1[c];
            // Uses z2 from the previous frame, so it must run before z2 is replaced.
            f.z1[c] = f.b1 * x - f.a1 * y + f.z2[c];
            f.z2[c] = f.b2 * x - f.a2 * y;
            frames[n * 2 + c] = float(y);
        }
    }
}
