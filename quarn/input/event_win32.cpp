// The host event source. The window procedure (GUI thread) writes key, touch and tick state
// under the object's lock; the key thread takes it back out through get-event under the same
// lock. Only one key is tracked at a time, and any key release releases it.
#include <atomic>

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

qn_input_event* get_event(qn_event_win32* self) {
    qn_mutex_lock(self->lock, QN_WAIT_FOREVER);
    qn_input_event* result = &self->event;
    if (self->pending & QN_INPUT_KEY) {
        self->pending &= ~uint32_t(QN_INPUT_KEY);
        self->event.type = QN_INPUT_KEY;
        self->event.value1 = int32_t(self->pressed);
        self->event.value2 = int32_t(self->released);
        self->event.value3 = int32_t(self->keys);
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

void on_key(qn_event_win32* self, uint32_t virtual_key, bool down) {
    uint32_t bit = qn_event_win32_key_bit(virtual_key);
    qn_mutex_lock(self->lock, QN_WAIT_FOREVER);
    self->keys = down ? bit : 0;
    if (self->keys != self->prev_keys) {
        self->pressed = self->keys & ~self->prev_keys;
        self->released = self->prev_keys & ~self->keys;
        self->prev_keys = self->keys;
    }
    self->pending |= QN_INPUT_KEY;
    qn_mutex_unlock(self->lock);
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
    self->lock = qn_mutex_create(1);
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

uint32_t qn_event_win32_key_bit(uint32_t virtual_key) {
    for (const key_row& row : kKeyTable)
        if (row.virtual_key == virtual_key) return row.bit;
    return 0;
}

int32_t qn_event_win32_on_message(void* /*window*/, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam) {
    qn_event_win32* self = g_current.load();
    if (!self) return 0;
    switch (message) {
    case QN_WM_CLOSE:
        on_key(self, 27, true);  // closing the window presses Back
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
