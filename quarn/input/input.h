// Input: the host event source `qn_event_win32`, an object of kind 3 that keeps the state of
// the keys (and of touches and ticks from a render window) under its lock, fed by the host
// window procedure and read by the key thread.
#pragma once

#include <cstdint>

#include "quarn/guiservices/guiservices.h"
#include "quarn/system/system.h"

// Key bits, one per key of the player.
enum : uint32_t {
    QN_KEY_PREV = 0x0001,
    QN_KEY_NEXT = 0x0002,
    QN_KEY_PLAY = 0x0010,
    QN_KEY_BACK = 0x0020,
    QN_KEY_REMOTE_PLAY = 0x0040,
    QN_KEY_REMOTE_PREV = 0x0080,
    QN_KEY_REMOTE_NEXT = 0x0100,
    QN_KEY_REMOTE_VOL_UP = 0x0200,
    QN_KEY_REMOTE_VOL_DOWN = 0x0400,
    QN_KEY_HOME = 0x0800,
    QN_KEY_VOL_UP = 0x1000,
    QN_KEY_VOL_DOWN = 0x2000,
    QN_KEY_POWER = 0x4000,
};

enum : int32_t { QN_INPUT_KEY = 1, QN_INPUT_TOUCH = 2, QN_INPUT_TICK = 4 };

// The record get-event hands out. Key: pressed bits, released bits, current bits, tick of the
// change. Touch: x, y, -, touch state (1 released, 2 pressed, 0 moved).
struct qn_input_event {
    int32_t type;
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t value4;
};

struct qn_event_win32 {
    qn_class_desc head;
    qn_input_event* (*get_event)(qn_event_win32* self);
    qn_input_event event;
    uint32_t keys;
    uint32_t prev_keys;
    uint32_t pressed;
    uint32_t released;
    int32_t touch_x;
    int32_t touch_y;
    int32_t touch_state;
    uint32_t pending;  // QN_INPUT_KEY | QN_INPUT_TOUCH | QN_INPUT_TICK
    qn_mutex lock;
    // Key changes not yet taken, oldest first, so a key thread that runs late still sees each
    // press and release in order, with the tick it happened at.
    struct key_change {
        uint32_t keys;
        uint32_t pressed;
        uint32_t released;
        uint32_t tick;
    } key_queue[16];
    uint32_t key_head;
    uint32_t key_count;
    qn_mutex key_signal;  // released at each queued key change: the key thread sleeps on it
    // Set while the Back key is down only because the window was closed (no finger holds it):
    // the key thread gives it no long press or repeats of its own.
    int32_t held_by_close;
};

extern const qn_class_desc qn_event_win32_class;

int32_t qn_event_win32_register(void);
int32_t qn_event_win32_unregister(void);
// The window procedure's entry: close, key, timer and mouse messages. Always answers 0.
int32_t qn_event_win32_on_message(void* window, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam);
// Key bit of a host virtual key, 0 for keys without one.
uint32_t qn_event_win32_key_bit(uint32_t virtual_key);

// ---------------------------------------------------------------------------------------------
// The random-touch test ("MONKEY"): five touch ends on the battery indicator start it; it then
// replaces tick events with the touches of random taps and slides until the indicator is
// tapped again at least two seconds later.
void qn_monkey_set_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void qn_monkey_check_stop(wmt_event* event);
void qn_monkey_check_start(wmt_event* event);
int32_t qn_monkey_is_active(void);
void qn_monkey_capture(const wmt_event* event);
int32_t qn_monkey_rand(int32_t n);

// ---------------------------------------------------------------------------------------------
// The key thread `qn_ial`: polls the event source every 10 ms and posts key down and key up,
// one long press from 500 ms and repeats from beyond 630 ms at least 100 ms apart, judged at
// each key event the host delivers while a key is held (keyboard auto-repeat).
int32_t qn_ial_init(qn_messager* queue);
void qn_ial_done(void);
// True once every key change the source has queued has been turned into messages (always true
// without a source), so a caller can wait for the key thread to catch up instead of sleeping.
bool qn_ial_idle(void);
void qn_ial_post_wheel(int32_t kind, intptr_t first, intptr_t second);
// A touch record of x, y, kind and time posted as message 16 (kind 2), 17 (kind 3), 18 (kind 1).
struct qn_ial_touch {
    int32_t x;
    int32_t y;
    int32_t kind;
    uint32_t time;
};
void qn_ial_post_event(const qn_ial_touch* touch);
// Runs the key processing for a key mask while the thread runs.
void qn_ial_key_process(uint32_t keys);

// Two device keys act on the activities (F1 asks for a full redraw, F7 toggles the verbose
// touch log). The activity module hands its calls over at GUI start-up; until then those keys
// do only their other half.
struct qn_input_activity_calls {
    void (*request_render_all)(void);
    void (*toggle_test_log)(void);
};
void qn_input_set_activity_calls(const qn_input_activity_calls* calls);
