// The touch translator and the gesture detector.
//
//   down --(inside slop)--> tap candidate --up--> click
//     |                        |  \--tick >= down + 400 ms--> long press (swallows the press)
//     |                        \--leaves slop (squared distance > 18)--> drag ... --up--> fling
#include "quarn/graphics/gesture.h"

#include <cstring>

#include "quarn/graphics/pool.h"

namespace {

// Turns raw touches and ticks into press events, and those into clicks, drags, long presses and
// flings. Input enters through wmt_gesture_feed: the translator, which remembers whether a press
// is running, makes one event, the callback gets it, and kDetectRows then picks the detector's
// handler by type. on_down resets the state that the move, tick and up handlers share. No timer
// runs here, so a long press needs ticks to be fed. The slop is a squared distance: a move of (3,
// 3) gives 18 and stays a tap, (4, 2) gives 20 and drags.
constexpr int32_t kSlopSquared = 18;
constexpr uint32_t kLongPressMs = 400;

wmt_event gesture(int32_t type, uint32_t time, int32_t x, int32_t y) {
    wmt_event e{};
    e.type = type;
    e.time = time;
    e.x = x;
    e.y = y;
    return e;
}

// Restarts the sample ring with one entry, so a velocity estimate cannot draw on an earlier press.
int32_t on_down(wmt_gesture_detector* d, wmt_event*, const wmt_event* ev) {
    d->long_press_fired = 0;
    d->tap_candidate = 1;
    d->deadline = ev->time + kLongPressMs;
    d->down_x = d->last_x = ev->x;
    d->down_y = d->last_y = ev->y;
    d->down_word4 = ev->v[0];
    d->newest = 0;
    d->count = 1;
    d->samples[0] = *ev;
    d->times[0] = ev->time;
    return 0;
}

int32_t on_move(wmt_gesture_detector* d, wmt_event* out, const wmt_event* ev) {
    // The sample is stored before the early returns, so movement inside the slop still counts
    // towards the release velocity.
    d->newest = (d->newest + 1) % WMT_GESTURE_SAMPLES;
    if (d->count < WMT_GESTURE_SAMPLES) ++d->count;
    d->samples[d->newest] = *ev;
    d->times[d->newest] = ev->time;
    if (d->long_press_fired) return 0;  // a long press swallows the rest of the press

    if (d->tap_candidate) {
        const int64_t dx = int64_t(ev->x) - d->down_x, dy = int64_t(ev->y) - d->down_y;
        // The last position stays at the down point here, so no distance is lost: after a down at
        // (100, 100), a move to (103, 103) reports nothing and one to (105, 100) reports a drag of
        // (5, 0).
        if (dx * dx + dy * dy <= kSlopSquared) return 0;
        d->tap_candidate = 0;
        d->deadline = 0;
    } else if (ev->x == d->last_x && ev->y == d->last_y) {
        return 0;
    }
    *out = gesture(WMT_EV_GESTURE_DRAG, ev->time, ev->x - d->last_x, ev->y - d->last_y);
    d->last_x = ev->x;
    d->last_y = ev->y;
    return 1;
}

int32_t on_up(wmt_gesture_detector* d, wmt_event* out, const wmt_event* ev) {
    if (d->long_press_fired) {
        d->long_press_fired = 0;
        return 0;
    }
    d->deadline = 0;
    // Only a tick can end the candidacy by time: down at 1000 and up at 1500 with no tick between
    // is still a click, placed at the down point.
    if (d->tap_candidate) {
        *out = gesture(WMT_EV_GESTURE_CLICK, ev->time, d->down_x, d->down_y);
        out->v[0] = d->down_word4;
        return 1;
    }
    wmt_velocity_compute(d);
    // Below degree 1 there is no linear coefficient, so the speed is 0; the fling is still
    // reported.
    const float vx = d->degree >= 1 ? d->x_coeff[1] : 0.0f;
    const float vy = d->degree >= 1 ? d->y_coeff[1] : 0.0f;
    *out = gesture(WMT_EV_GESTURE_FLING, ev->time, d->down_x, d->down_y);
    out->v[0] = wmt_event_word(vx);
    out->v[1] = wmt_event_word(vy);
    return 1;
}

int32_t on_tick(wmt_gesture_detector* d, wmt_event* out, const wmt_event* ev) {
    // The signed difference survives a clock wrap: with the deadline at 100, a tick 116 ms
    // earlier, just below 2^32, gives -116 and waits.
    if (d->deadline == 0 || int32_t(ev->time - d->deadline) < 0) return 0;
    d->long_press_fired = 1;
    d->deadline = 0;
    *out = gesture(WMT_EV_GESTURE_LONG_PRESS, ev->time, d->down_x, d->down_y);
    return 1;
}

struct detect_row {
    int32_t type;
    int32_t (*handle)(wmt_gesture_detector*, wmt_event*, const wmt_event*);
};
constexpr detect_row kDetectRows[] = {
    {.type = WMT_EV_ACTION_DOWN, .handle = on_down},
    {.type = WMT_EV_ACTION_MOVE, .handle = on_move},
    {.type = WMT_EV_ACTION_UP, .handle = on_up},
    {.type = WMT_EV_TICK, .handle = on_tick},
};

}  // namespace

float wmt_event_float(int32_t word) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// Copies the bits instead of converting the number, so 1.0f travels as 0x3F800000 and fractions
// survive.
int32_t wmt_event_word(float value) {
    int32_t w;
    std::memcpy(&w, &value, sizeof w);
    return w;
}

wmt_gesture_detector* wmt_detector_create(void) {
    auto* d = static_cast<wmt_gesture_detector*>(wmt_malloc(sizeof(wmt_gesture_detector)));
    if (d) *d = wmt_gesture_detector{};
    return d;
}

int32_t wmt_detector_destroy(wmt_gesture_detector* d) {
    if (!d) return -1;
    wmt_free(d);
    return 0;
}

wmt_translator* wmt_translator_create(void) {
    auto* t = static_cast<wmt_translator*>(wmt_malloc(sizeof(wmt_translator)));
    if (!t) return nullptr;
    *t = wmt_translator{};
    t->detector = wmt_detector_create();
    // The translator owns its detector and is not handed out without one.
    if (!t->detector) {
        wmt_free(t);
        return nullptr;
    }
    return t;
}

int32_t wmt_translator_destroy(wmt_translator* t) {
    if (!t) return -1;
    wmt_detector_destroy(t->detector);
    wmt_free(t);
    return 0;
}

int32_t wmt_translate_tick(wmt_translator*, wmt_event* out, const wmt_event* raw) {
    out->type = WMT_EV_TICK;
    out->time = raw->time;
    return 1;
}

int32_t wmt_translate_touch(wmt_translator* t, wmt_event* out, const wmt_event* raw) {
    *out = *raw;
    if (!t->pressed) {
        // A touch end without a press also starts one.
        t->pressed = 1;
        out->type = WMT_EV_ACTION_DOWN;
        t->last_touch = *raw;
        return 1;
    }
    if (raw->type == WMT_EV_TOUCH_END) {
        t->pressed = 0;
        out->type = WMT_EV_ACTION_UP;
        return 1;
    }
    const wmt_event& last = t->last_touch;
    // An exact repeat is dropped and adds no velocity sample; a change in v[0] alone still counts
    // as a move.
    if (raw->x == last.x && raw->y == last.y && raw->v[0] == last.v[0]) return 0;
    out->type = WMT_EV_ACTION_MOVE;
    t->last_touch = *raw;
    return 1;
}

int32_t wmt_gesture_detect(wmt_gesture_detector* d, wmt_event* out, const wmt_event* ev) {
    if (!d || !out || !ev) return 0;
    for (const detect_row& row : kDetectRows) {
        if (row.type == ev->type) return row.handle(d, out, ev);
    }
    return 0;
}

int32_t wmt_gesture_feed(wmt_translator* t, const wmt_event* raw, wmt_gesture_cb cb, void* user) {
    if (!t || !raw) return -1;
    wmt_event translated{};
    int32_t produced = 0;
    if (raw->type == WMT_EV_TICK) {
        produced = wmt_translate_tick(t, &translated, raw);
    } else if (raw->type == WMT_EV_TOUCH || raw->type == WMT_EV_TOUCH_END) {
        produced = wmt_translate_touch(t, &translated, raw);
    } else {
        return -1;
    }
    // A dropped repeat also answers -1, so that value does not always mean bad input.
    if (!produced) return -1;
    if (cb) cb(user, &translated);
    wmt_event g{};
    // The detector runs before cb is tested, so its state advances even without a callback.
    if (wmt_gesture_detect(t->detector, &g, &translated) && cb) cb(user, &g);
    return 0;
}
