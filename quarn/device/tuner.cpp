// FM tuner of the host: it remembers the frequency it is told and reports itself tuned; no
// station is ever found and the event callback is never called.
#include "quarn/device/device_private.h"

int32_t system_if_fm_open(void) { return 0; }

int32_t system_if_fm_set_band(int32_t /*low*/, int32_t /*high*/) { return 0; }

int32_t system_if_fm_set_freq(int32_t khz) {
    qn_device_host_state().fm_frequency = khz;
    return 0;
}

int32_t system_if_fm_get_freq(void) { return qn_device_host_state().fm_frequency.load(); }

void* system_if_fm_set_callback(qn_device_fm_event_fn /*callback*/, void* user_data) {
    return user_data;
}

int32_t system_if_fm_set_sensitivity(int32_t /*level*/) { return 0; }

int32_t system_if_fm_is_tuned(void) { return 1; }

int32_t system_if_fm_scan_all(void) { return 0; }

void system_if_fm_scan_stop(void) {}

int32_t system_if_fm_seek_down(void) { return 0; }

int32_t system_if_fm_seek_up(void) { return 0; }

void system_if_fm_close(void) {}
