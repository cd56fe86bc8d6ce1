// The host event source. The window procedure (GUI thread) writes key, touch and tick state
// under the object's lock; the key thread takes it back out through get-event under the same
// lock. Only one key is tracked at a time, and any key release releases it. Key changes queue
// up until the key thread takes them, so none is lost when that thread runs late.
#include <atomic>

#include "quarn/device/device.h"
#include "quarn/input/input.h"

namespace {

constexpr const char* kTag = "event_win32";

int32_t g_live = 0;
std::atomic<qn_event_win32*> g_current{nullptr};
bool g_button_down = false;  // process-wide, like the desktop's own button state

struct key_row {
    uint32_t virtual_key;
    uint32_t bit;
};

constexpr key_row kKeyTable[] = {
    {38, QN_KEY_PREV},    // Up
    {40, QN_KEY_NEXT},    // Down
    {13, QN_KEY_PLAY},    // Enter
    {27, QN_KEY_BACK},    // Escape
    {120, QN_KEY_BACK},   // F9
    {36, QN_KEY_HOME},    // Home
    {39, QN_KEY_VOL_UP},  // Right
    {37, QN_KEY_VOL_DOWN},  // Left
    {8, QN_KEY_POWER},    // Backspace
};

qn_input_activity_calls g_activity_calls = {nullptr, nullptr};

void render_all_then_usb_insert() {
    if (g_activity_calls.request_render_all) g_activity_calls.request_render_all();
    qn_gui_usb_message(0);
}
void charger_off_then_usb_remove() {
    system_if_set_charger(0);
    qn_gui_usb_message(1);
}

// A memory card or USB storage pulled out or put back: the device unmounts or mounts it before
// it tells the GUI, so that nothing reads the drive once the GUI hears it went.
void card(int32_t in, intptr_t slot) {
    system_if_set_storage_present("sdcard0", in);
    qn_gui_sdcard_message(in, slot, 0);
}

void usb_storage(int32_t in) {
    system_if_set_storage_present("otg0", in);
    qn_gui_otg_message(in, 0, 0);
}

void charger_on_then_toggle_log() {
    system_if_set_charger(1);
    if (g_activity_calls.toggle_test_log) g_activity_calls.toggle_test_log();
}

// Keys that stand for device events, acted on when the key is released. Backspace is the power
// key and has none: a short press turns the screen off or on, only a hold powers off (both
// through the key handler), so a tap of it must not end the run.
struct device_key_row {
    uint32_t virtual_key;
    void (*act)();
};

constexpr device_key_row kDeviceKeys[] = {
    {45, [] { usb_storage(1); }},                                   // Insert
    {46, [] { usb_storage(0); }},                                   // Delete
    {96, [] { qn_gui_post_state_message(0, 1); }},                  // numeric pad 0
    {97, [] { qn_gui_post_state_message(0, 0); }},                  // numeric pad 1
    {98, [] { qn_gui_post_state_message(1, 1); }},                  // numeric pad 2
    {99, [] { qn_gui_post_state_message(1, 0); }},                  // numeric pad 3
    {100, [] { qn_gui_post_state_message(2, 1); }},                 // numeric pad 4
    {103, [] { card(1, 1); }},                                      // numeric pad 7
    {104, [] { card(0, 1); }},                                      // numeric pad 8
    {112, render_all_then_usb_insert},                              // F1
    {113, charger_off_then_usb_remove},                             // F2
    {114, [] { qn_gui_post_message_ex(QN_MSG_BT_AUDIOSOURCE, 1, 0); }},  // F3
    {115, [] { qn_gui_post_message_ex(QN_MSG_BT_AUDIOSOURCE, 0, 0); }},  // F4
    {116, [] { card(1, 0); }},                                      // F5
    {117, [] { card(0, 0); }},                                      // F6
    {118, charger_on_then_toggle_log},                              // F7
    {119, [] { system_if_set_charger(0); }},                        // F8
};

void post_device_event(uint32_t virtual_key) {
    for (const device_key_row& row : kDeviceKeys)
        if (row.virtual_key == virtual_key) row.act();
}

constexpr uint32_t kKeyQueueSize = sizeof(qn_event_win32::key_queue) / sizeof(qn_event_win32::key_change);

// Called under the lock. A full queue keeps its older changes and lets the newest state replace
// its last entry, so the key thread still ends on the keys as they are.
void queue_key_change(qn_event_win32* self) {
    uint32_t slot;
    if (self->key_count == kKeyQueueSize) {
        slot = (self->key_head + kKeyQueueSize - 1) % kKeyQueueSize;
    } else {
        slot = (self->key_head + self->key_count) % kKeyQueueSize;
        ++self->key_count;
    }
    self->key_queue[slot] = {self->keys, self->pressed, self->released, qn_get_tick_count()};
}

qn_input_event* get_event(qn_event_win32* self) {
    qn_mutex_lock(self->lock, QN_WAIT_FOREVER);
    qn_input_event* result = &self->event;
    if (self->pending & QN_INPUT_KEY) {
        const qn_event_win32::key_change& change = self->key_queue[self->key_head];
        self->key_head = (self->key_head + 1) % kKeyQueueSize;
        if (--self->key_count == 0) self->pending &= ~uint32_t(QN_INPUT_KEY);
        self->event.type = QN_INPUT_KEY;
        self->event.value1 = int32_t(change.pressed);
        self->event.value2 = int32_t(change.released);
        self->event.value3 = int32_t(change.keys);
        self->event.value4 = int32_t(change.tick);
    } else if (self->pending & QN_INPUT_TICK) {
        self->pending &= ~uint32_t(QN_INPUT_TICK);
        self->event.type = QN_INPUT_TICK;
    } else if (self->pending & QN_INPUT_TOUCH) {
        self->pending &= ~uint32_t(QN_INPUT_TOUCH);
        self->event.type = QN_INPUT_TOUCH;
        self->event.value1 = self->touch_x;
        self->event.value2 = self->touch_y;
        self->event.value4 = self->touch_state;
    } else {
        result = nullptr;
    }
    qn_mutex_unlock(self->lock);
    return result;
}

void on_key(qn_event_win32* self, uint32_t virtual_key, bool down, bool by_close = false) {
    uint32_t bit = qn_event_win32_key_bit(virtual_key);
    // The knob: numeric-pad 5 and 2 step it when pressed (auto-repeat repeats the step).
    if (down && virtual_key == 101) qn_ial_post_wheel(1, 0, 0);
    if (down && virtual_key == 98) qn_ial_post_wheel(2, 0, 0);
    qn_mutex_lock(self->lock, QN_WAIT_FOREVER);
    // One key is tracked at a time: any release releases whatever key is down.
    self->keys = down ? bit : 0;
    self->held_by_close = by_close ? 1 : 0;
    if (!down) post_device_event(virtual_key);
    if (self->keys != self->prev_keys) {
        self->pressed = self->keys & ~self->prev_keys;
        self->released = self->prev_keys & ~self->keys;
        self->prev_keys = self->keys;
    }
    queue_key_change(self);
    self->pending |= QN_INPUT_KEY;
    qn_mutex_unlock(self->lock);
    qn_mutex_unlock(self->key_signal);
}

void on_mouse(qn_event_win32* self, int32_t x, int32_t y, uint32_t message) {
    if (message == QN_WM_LBUTTONDOWN) g_button_down = true;
    bool was_down = g_button_down;
    if (message == QN_WM_LBUTTONUP) g_button_down = false;
    if (message == QN_WM_MOUSEMOVE && !was_down) return;
    qn_mutex_lock(self->lock, QN_WAIT_FOREVER);
    qn_log_debug(kTag, "action:%d\n", int(message));
    self->touch_x = x;
    self->touch_y = y;
    self->touch_state = message == QN_WM_LBUTTONUP ? 1 : message == QN_WM_LBUTTONDOWN ? 2 : 0;
    self->pending |= QN_INPUT_TOUCH;
    qn_mutex_unlock(self->lock);
}

void on_tick(qn_event_win32* self) {
    qn_mutex_lock(self->lock, QN_WAIT_FOREVER);
    self->pending |= QN_INPUT_TICK;
    qn_mutex_unlock(self->lock);
}

int32_t construct(void* object) {
    auto* self = static_cast<qn_event_win32*>(object);
    self->get_event = get_event;
    qn_log_debug(kTag, "construct.\n");
    self->keys = 0;
    self->prev_keys = 0;
    self->key_head = 0;
    self->key_count = 0;
    self->held_by_close = 0;
    self->lock = qn_mutex_create(1);
    self->key_signal = qn_mutex_create(0);
    g_current.store(self);
    qn_window_set_message_hook(qn_event_win32_on_message);
    return 0;
}

int32_t destruct(void* object) {
    auto* self = static_cast<qn_event_win32*>(object);
    qn_event_win32* expected = self;
    g_current.compare_exchange_strong(expected, nullptr);
    qn_mutex_destroy(self->lock);
    self->lock = nullptr;
    qn_mutex_destroy(self->key_signal);
    self->key_signal = nullptr;
    qn_log_debug(kTag, "destruct.\n");
    return 0;
}

}  // namespace

const qn_class_desc qn_event_win32_class = {
    .name = "qn_event_win32",
    .parent = "qn_event_source",
    .kind = QN_CLASS_EVENT_SOURCE,
    .size = int32_t(sizeof(qn_event_win32)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

int32_t qn_event_win32_register(void) { return qn_class_register(&qn_event_win32_class); }

int32_t qn_event_win32_unregister(void) {
    return qn_class_module_unregister(&qn_event_win32_class, "qn_event_win32");
}

void qn_input_set_activity_calls(const qn_input_activity_calls* calls) {
    g_activity_calls = calls ? *calls : qn_input_activity_calls{nullptr, nullptr};
}

uint32_t qn_event_win32_key_bit(uint32_t virtual_key) {
    for (const key_row& row : kKeyTable)
        if (row.virtual_key == virtual_key) return row.bit;
    return 0;
}

int32_t qn_event_win32_on_message(void* /*window*/, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam) {
    qn_event_win32* self = g_current.load();
    if (!self) return 0;
    // Any key or touch wakes a sleeping device, as the hardware keys and the panel do.
    if (message == QN_WM_KEYDOWN || message == QN_WM_LBUTTONDOWN) system_if_wakeup();
    switch (message) {
    case QN_WM_CLOSE:
        on_key(self, 27, true, true);  // closing the window presses Back
        break;
    case QN_WM_KEYDOWN:
        on_key(self, uint32_t(wparam), true);
        break;
    case QN_WM_KEYUP:
        on_key(self, uint32_t(wparam), false);
        break;
    case QN_WM_TIMER:
        on_tick(self);
        break;
    case QN_WM_MOUSEMOVE:
    case QN_WM_LBUTTONDOWN:
    case QN_WM_LBUTTONUP:
        on_mouse(self, int32_t(lparam & 0xFFFF), int32_t((lparam >> 16) & 0xFFFF), message);
        break;
    default:
        break;
    }
    return 0;
}
