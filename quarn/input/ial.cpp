// The key thread `qn_ial`. It sleeps until the event source signals a key change, then takes the
// source's queued key events, oldest first, and turns changes of the key bits into GUI messages
// stamped with the tick of the change:
//
//   bit newly set    -> KEY_DOWN (press tick stored)
//   bit newly clear  -> KEY_UP
//   bit still set    -> timing rule: KEY_LONG once at >= 500 ms, KEY_REPEAT from > 630 ms,
//                       then at least 100 ms apart
//
// The timing rule runs at every key event (the host's keyboard auto-repeat among them) and, while
// a key is held, on the thread's own turns every 10 ms, so a held key gives its long press and
// repeats on time whatever the host's auto-repeat delay and rate (or with none): the long press
// at 500 ms, the first repeat just past 630 ms, then one every 100 ms. The key state belongs to
// the thread alone.
#include <atomic>
#include <cstring>
#include <mutex>

#include "quarn/input/input.h"

namespace {

constexpr const char* kTag = "qn_ial";

struct key_timing {
    uint32_t long_press;    // L
    uint32_t first_repeat;  // R
    uint32_t period;        // P
};
constexpr key_timing kTiming = {500, 630, 100};
constexpr uint32_t kHeldTurnMs = 10;  // the thread's turns while a key is held

struct key_state {
    uint32_t current;
    uint32_t previous;
    uint32_t press_tick[32];
    uint32_t last_repeat[32];
    bool long_sent[32];
    bool first_repeat_pending[32];
};

struct ial_module {
    qn_messager* queue = nullptr;
    qn_module_thread thread;
    int32_t running = 0;
    qn_event_win32* source = nullptr;
    std::atomic<bool> taking{false};  // set while the thread takes and processes key changes
    key_state keys{};
};

ial_module g_ial;
std::mutex g_keys_mutex;  // the thread and qn_ial_key_process share the key state

void post(int32_t code, uint32_t bit, uint32_t tick) {
    if (!g_ial.queue) return;
    qn_gui_msg msg = {0, code, intptr_t(bit), 0, tick};
    qn_messager_write(g_ial.queue, &msg, sizeof msg);  // a full queue drops the key
}

int32_t repeat_code(key_state& k, int bit, uint32_t now) {
    if (k.first_repeat_pending[bit]) {
        k.first_repeat_pending[bit] = false;
        k.last_repeat[bit] = now;
        return QN_MSG_KEY_REPEAT;
    }
    // Signed: a key event stamped just before the thread's own turn may be taken after it.
    if (int32_t(now - k.last_repeat[bit]) >= int32_t(kTiming.period)) {
        k.last_repeat[bit] = now;
        return QN_MSG_KEY_REPEAT;
    }
    return 0;
}

int32_t long_code(key_state& k, int bit) {
    if (k.long_sent[bit]) return 0;
    k.long_sent[bit] = true;
    return QN_MSG_KEY_LONG;
}

int32_t held_code(key_state& k, int bit, uint32_t now) {
    uint32_t held = now - k.press_tick[bit];
    uint32_t first = kTiming.long_press < kTiming.first_repeat ? kTiming.long_press
                                                               : kTiming.first_repeat;
    if (kTiming.long_press == 0 || held < first) {
        k.long_sent[bit] = false;
        k.first_repeat_pending[bit] = true;
        return 0;
    }
    if (kTiming.long_press < kTiming.first_repeat) {
        if (held <= kTiming.first_repeat) return long_code(k, bit);
        return repeat_code(k, bit, now);
    }
    if (held <= kTiming.long_press) return repeat_code(k, bit, now);
    return long_code(k, bit);
}

void process_keys(key_state& k, uint32_t current, uint32_t now) {
    if (current == 0 && k.previous == 0) return;
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t mask = 1u << bit;
        if ((current & mask) && !(k.previous & mask)) {
            post(QN_MSG_KEY_DOWN, mask, now);
            k.press_tick[bit] = now;
        }
    }
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t mask = 1u << bit;
        if (!(current & mask) && (k.previous & mask)) post(QN_MSG_KEY_UP, mask, now);
    }
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t mask = 1u << bit;
        if (!(current & mask) || !(k.previous & mask)) continue;
        int32_t code = held_code(k, bit, now);
        if (code) post(code, mask, now);
    }
    k.previous = current;
    k.current = current;
}

void ial_thread(void*) {
    std::memset(&g_ial.keys, 0, sizeof g_ial.keys);
    qn_module_thread_enter(&g_ial.thread, "qn_ial");
    g_ial.running = 1;
    while (!g_ial.thread.quit) {
        // Everything queued since the last turn, so a late turn loses no press or release.
        g_ial.taking = true;
        while (qn_input_event* ev = g_ial.source ? g_ial.source->get_event(g_ial.source) : nullptr) {
            if (ev->type != QN_INPUT_KEY) continue;
            std::lock_guard<std::mutex> lock(g_keys_mutex);
            process_keys(g_ial.keys, uint32_t(ev->value3), uint32_t(ev->value4));
        }
        // A held key's long press and repeats fall due without a key event (not for the Back
        // key that closing the window left down).
        bool held = false;
        if (g_ial.source && g_ial.source->lock) {
            qn_mutex_lock(g_ial.source->lock, QN_WAIT_FOREVER);
            const bool by_close = g_ial.source->held_by_close != 0;
            qn_mutex_unlock(g_ial.source->lock);
            std::lock_guard<std::mutex> lock(g_keys_mutex);
            key_state& k = g_ial.keys;
            held = k.previous != 0 && !by_close;
            if (held) process_keys(k, k.previous, qn_get_tick_count());
        }
        g_ial.taking = false;
        if (g_ial.source && g_ial.source->key_signal)
            qn_mutex_lock(g_ial.source->key_signal, held ? kHeldTurnMs : QN_WAIT_FOREVER);
        else
            qn_sleep(kHeldTurnMs);
    }
    g_ial.running = 0;
    qn_log_debug(kTag, "ial thread exit\n");
    qn_module_thread_leave(&g_ial.thread);
}

}  // namespace

int32_t qn_ial_init(qn_messager* queue) {
    if (!queue) return -1;
    g_ial.queue = queue;
    g_ial.running = 0;
    g_ial.source =
        static_cast<qn_event_win32*>(qn_class_create_object(QN_CLASS_EVENT_SOURCE, nullptr));
    if (!g_ial.source) {
        g_ial.queue = nullptr;
        return -1;
    }
    if (qn_module_thread_start(&g_ial.thread, kTag, ial_thread, nullptr, 61) != 0) {
        qn_class_destroy_object(g_ial.source);
        g_ial.source = nullptr;
        g_ial.queue = nullptr;
        return -1;
    }
    return 0;
}

void qn_ial_done(void) {
    g_ial.thread.quit = 1;
    if (g_ial.source && g_ial.source->key_signal) qn_mutex_unlock(g_ial.source->key_signal);
    qn_module_thread_stop(&g_ial.thread);
    if (g_ial.source) qn_class_destroy_object(g_ial.source);
    g_ial.source = nullptr;
    g_ial.queue = nullptr;
}

bool qn_ial_idle(void) {
    qn_event_win32* source = g_ial.source;
    if (!source) return true;
    // The queue is read first: a change taken off it was taken inside a turn that has already
    // raised `taking`, and that flag falls only once the change has been processed.
    qn_mutex_lock(source->lock, QN_WAIT_FOREVER);
    const bool queued = source->key_count != 0;
    qn_mutex_unlock(source->lock);
    return !queued && !g_ial.taking;
}

void qn_ial_post_wheel(int32_t kind, intptr_t first, intptr_t second) {
    if (!g_ial.queue) return;
    int32_t code = kind == 1 ? QN_MSG_KNOB_DOWN : QN_MSG_KNOB_UP;
    qn_gui_msg msg = {0, code, first, second, qn_get_tick_count()};
    qn_messager_write(g_ial.queue, &msg, sizeof msg);
}

void qn_ial_post_event(const qn_ial_touch* touch) {
    if (!g_ial.queue || !touch) return;
    int32_t code = touch->kind == 2 ? 16 : touch->kind == 3 ? 17 : touch->kind == 1 ? 18 : 0;
    if (!code) return;
    qn_gui_msg msg = {0, code, touch->x, touch->y, touch->time};
    qn_messager_write(g_ial.queue, &msg, sizeof msg);
}

void qn_ial_key_process(uint32_t keys) {
    std::lock_guard<std::mutex> lock(g_keys_mutex);
    if (g_ial.running) process_keys(g_ial.keys, keys, qn_get_tick_count());
}
