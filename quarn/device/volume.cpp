// Hardware volume: per-mode loudness curves turn a volume step (0..60) into attenuation units,
// the balance trims one channel, and both are scaled into the device's 32-bit volume word
// (left half high, right half low). On the host the word stops here.
#include "quarn/device/device_private.h"
#include "quarn/host/host.h"

// Three curves of four segments {from, to, slope}. Curve 2's last segment begins at 36, so its
// value does not rise between steps 35 and 36.
const qn_volume_segment system_if_volume_table[3][4] = {
    {{0, 8, 40}, {8, 27, 20}, {27, 39, 10}, {39, 60, 5}},
    {{0, 6, 40}, {6, 26, 20}, {26, 36, 10}, {36, 60, 5}},
    {{0, 8, 40}, {8, 29, 20}, {29, 35, 10}, {36, 60, 5}},
};

namespace {

// Volume modes with a curve of their own; every other mode uses curve 0.
struct mode_curve {
    int32_t mode;
    int32_t curve;
};
constexpr mode_curve kModeCurves[] = {{6, 1}, {12, 2}};

constexpr int32_t kCurveCount = 3;
constexpr int32_t kFullScale = 1265;  // attenuation units that map to 65535

int32_t curve_of_mode(int32_t mode) {
    for (const mode_curve& row : kModeCurves) {
        if (row.mode == mode) return row.curve;
    }
    return 0;
}

std::atomic<qn_volume_hook> g_volume_hook{nullptr};

uint32_t to_16_bits(int32_t units) { return uint32_t(units * 65535 / kFullScale) & 0xFFFFu; }

}  // namespace

int32_t system_if_volume_curve(int32_t step, int32_t curve) {
    // An unknown curve has no table rows to read.
    if (curve < 0 || curve >= kCurveCount) return 0;
    int32_t sum = 0;
    for (const qn_volume_segment& segment : system_if_volume_table[curve]) {
        if (step <= segment.to) return sum + (step - segment.from) * segment.slope;
        sum += (segment.to - segment.from) * segment.slope;
    }
    return sum;  // past the last segment: the curve's step-60 value
}

int32_t system_if_set_volume(int32_t left_step, int32_t right_step) {
    qn_device_state& state = qn_device_host_state();
    state.left_volume = left_step;
    state.right_volume = right_step;
    int32_t curve = curve_of_mode(state.volume_mode.load());
    int32_t left = system_if_volume_curve(left_step, curve);
    int32_t right = system_if_volume_curve(right_step, curve);
    int32_t balance = state.balance.load();
    if (balance > 0) left = (10 - balance) * left / 10;
    if (balance < 0) right = (10 + balance) * right / 10;
    state.volume_word = (to_16_bits(left) << 16) | to_16_bits(right);
    if (qn_volume_hook hook = g_volume_hook.load()) hook(state.volume_word.load());
    return 0;
}

uint32_t system_if_get_volume_word(void) { return qn_device_host_state().volume_word.load(); }

void system_if_set_volume_hook(qn_volume_hook hook) { g_volume_hook = hook; }

void system_if_set_balance(int32_t balance) {
    qn_device_state& state = qn_device_host_state();
    state.balance = balance;
    system_if_set_volume(state.left_volume.load(), state.right_volume.load());
}

void system_if_set_volume_mode(int32_t mode) { qn_device_host_state().volume_mode = mode; }

int32_t system_if_get_volume_mode(void) { return qn_device_host_state().volume_mode.load(); }

int32_t system_if_get_balance(void) { return qn_device_host_state().balance.load(); }

int32_t system_if_set_lock_volume(int32_t locked) { return locked; }
