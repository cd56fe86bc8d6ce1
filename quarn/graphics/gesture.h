// Between the host's raw input and the views: the touch translator turns raw touches into down,
// up and move events and passes ticks on; the gesture detector recognises clicks, long presses,
// drags and flings, estimating the release velocity by a least-squares fit over the touch
// positions of the last 200 ms.
#pragma once

#include <cstdint>

#include "quarn/host/host.h"

// Event types beyond the raw ones of the host.
enum : int32_t {
    WMT_EV_ACTION_DOWN = 4,
    WMT_EV_ACTION_UP = 5,
    WMT_EV_ACTION_MOVE = 6,
    WMT_EV_GESTURE_CLICK = 7,
    WMT_EV_GESTURE_LONG_PRESS = 8,
    WMT_EV_GESTURE_DRAG = 9,
    WMT_EV_GESTURE_FLING = 10,  // words 4 and 5 carry the velocity as 32-bit floats
};

#define WMT_GESTURE_SAMPLES 20

struct wmt_gesture_detector {
    int32_t newest;  // ring index of the newest sample
    int32_t count;   // samples held, 1..20
    int32_t degree;  // of the latest velocity estimate
    float x_coeff[5];
    float y_coeff[5];  // coefficient 1 is the velocity
    int32_t tap_candidate;
    int32_t long_press_fired;
    uint32_t deadline;  // when a long press fires; 0 when none is armed
    int32_t down_x, down_y, down_word4;
    int32_t last_x, last_y;  // position of the latest drag report
    uint32_t times[WMT_GESTURE_SAMPLES];
    wmt_event samples[WMT_GESTURE_SAMPLES];
};

struct wmt_translator {
    int32_t pressed;
    wmt_event last_touch;  // the latest down or move
    wmt_gesture_detector* detector;
};

typedef int32_t (*wmt_gesture_cb)(void* user, wmt_event* event);

wmt_translator* wmt_translator_create(void);
int32_t wmt_translator_destroy(wmt_translator* t);
// Translates one raw event and runs the detector, calling back for the translated event and then
// for a gesture. 0, or -1 for a null translator and when nothing was produced.
int32_t wmt_gesture_feed(wmt_translator* t, const wmt_event* raw, wmt_gesture_cb cb, void* user);
int32_t wmt_translate_tick(wmt_translator* t, wmt_event* out, const wmt_event* raw);
int32_t wmt_translate_touch(wmt_translator* t, wmt_event* out, const wmt_event* raw);

wmt_gesture_detector* wmt_detector_create(void);
int32_t wmt_detector_destroy(wmt_gesture_detector* d);
// 1 when a gesture event was written to out.
int32_t wmt_gesture_detect(wmt_gesture_detector* d, wmt_event* out, const wmt_event* ev);
int32_t wmt_velocity_compute(wmt_gesture_detector* d);
// Fits n coefficients of a polynomial in t to m samples; 0, or -1 when the fit is degenerate.
int32_t wmt_least_squares(const float* t, const float* v, int32_t m, int32_t n, float* coeff);
float wmt_vec_dot(const float* a, const float* b, int32_t n);
float wmt_vec_norm(const float* a, int32_t n);

// Float words of the fling event.
float wmt_event_float(int32_t word);
int32_t wmt_event_word(float value);
