// The power-save and sleep countdowns: a held dialog counting 10 down to 1 at one-second steps
// that powers the player off one second after 1, unless the user cancels; a second button
// powers off at once. Both kinds may run at the same time, each on its own count.
//
//   dialog thread, every 1000 ms          GUI thread
//   ─────────────────────────────         ──────────────────────────────────────────
//   remaining <= 0 → close, power off     timer (id = the record's address):
//   shown := remaining; remaining -= 1       text := shown, redraw
//   arm the GUI timer ──────────────────▶ on close: kill the timer; power off when the count
//                                          ended or power-off-now was tapped
//
// The period only counts: views are written and redrawn on the GUI thread alone, since the GUI
// thread may be drawing the dialog at that moment.
#include <atomic>
#include <cstring>
#include <new>

#include "app/settings/settings.h"
#include "app/settings_dialogs/frame.h"
#include "quarn/system/timer.h"

namespace {

using namespace qn_set_dialog;

constexpr int32_t kPeriodMs = 1000;
constexpr int32_t kFirstShown = 10;
constexpr uint32_t kShowSoonMs = 10;

struct countdown_def {
    const char* name;
    const char* count_text;
    const char* sure;
    const char* cancel;
    const char* tag;
};

constexpr countdown_def kPowerSave = {"power_save_shutdown_timer", "save_timer_tv_time", "save_timer_tv_sure",
                                      "save_timer_tv_cancel", "qn_power_save_shutdown_timer_dialog"};
constexpr countdown_def kSleep = {"sleep_shutdown_timer", "sleep_timer_tv_time", "sleep_timer_tv_sure",
                                  "sleep_timer_tv_cancel", "qn_sleep_shutdown_timer_dialog"};

struct countdown {
    const countdown_def* def;
    qn_touch_dialog* dialog;
    std::atomic<int32_t> remaining{kFirstShown - 1};
    std::atomic<int32_t> shown{kFirstShown};
    // Set only by the end of the count and by power-off-now: the count alone is 0 already
    // while 1 is shown, and a cancel then must not power off.
    std::atomic<int32_t> power_off{0};
};

void free_state(void* s) { delete static_cast<countdown*>(s); }

intptr_t timer_id(countdown* c) { return reinterpret_cast<intptr_t>(c); }

// GUI thread: the count the period left, into the text.
void show_count(intptr_t id, void* data) {
    qn_timer_kill(id);
    auto* c = static_cast<countdown*>(data);
    set_number(c->dialog, c->def->count_text, "%d", c->shown.load(), false);
    redraw_all(c->dialog);
}

// The dialog's thread.
void on_period(qn_touch_dialog* d, void*) {
    auto* c = state_of<countdown>(d);
    if (!c) return;  // without a count the dialog shows 10 and waits
    const int32_t left = c->remaining.load();
    if (left <= 0) {
        c->power_off = 1;
        close(d);
        return;
    }
    c->shown = left;
    c->remaining = left - 1;
    qn_timer_set(timer_id(c), kShowSoonMs, show_count, c);
}

const countdown_def& def_of(qn_touch_dialog* d) {
    return d && d->name && std::strcmp(d->name, kSleep.name) == 0 ? kSleep : kPowerSave;
}

int32_t log_touch(qn_view* view, wmt_event* event, const char* handler, int32_t line) {
    if (event)
        qn_log_debug(def_of(dialog_of(view)).tag, "%s %d  on_touch  %d  (%d,%d)\n", handler, line, event->type, event->x, event->y);
    return event && event->type == WMT_EV_GESTURE_CLICK ? 1 : 0;
}

int32_t sure_on_touch(wmt_view*, qn_view* view, wmt_event* event) {
    if (!log_touch(view, event, "sure_on_touch", __LINE__)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    // Set before the close is asked for, so the close sees 0.
    if (countdown* c = state_of<countdown>(d)) {
        c->remaining = 0;
        c->power_off = 1;
    }
    close(d);
    return 1;
}

int32_t cancel_on_touch(wmt_view*, qn_view* view, wmt_event* event) {
    if (log_touch(view, event, "cancel_on_touch", __LINE__)) close(dialog_of(view));
    return 1;
}

void on_create(qn_touch_dialog* d, void* data) {
    const countdown_def& def = def_of(d);
    if (auto* c = static_cast<countdown*>(data)) c->dialog = d;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    set_number(d, def.count_text, "%d", kFirstShown, false);
    bind(d, def.sure, QN_LAYOUT_KIND_TEXTVIEW, sure_on_touch);
    bind(d, def.cancel, QN_LAYOUT_KIND_TEXTVIEW, cancel_on_touch);
}

void on_close(qn_touch_dialog* d, void*) {
    auto* c = state_of<countdown>(d);
    if (!c) return;
    qn_timer_kill(timer_id(c));
    const bool power_off = c->power_off.load() == 1 && c->remaining.load() <= 0;
    free_state(c);
    d->user = 0;
    // The count's last second stood for the power-off's pause: off now.
    if (power_off) qn_power_off_at_once();
}

qn_touch_dialog* show(const countdown_def& def, qn_activity* activity) {
    auto* c = new (std::nothrow) countdown{};
    if (c) c->def = &def;
    qn_touch_dialog* open_one = nullptr;
    const bool was_open = qn_touch_dialog_find(def.name, &open_one) == 1;
    qn_touch_dialog* d = open(def.name, activity, c, free_state, on_create, on_close, on_period);
    if (d && !was_open) qn_touch_dialog_control(d, QN_DIALOG_CTRL_PERIOD, kPeriodMs);
    return d;
}

}  // namespace

void* qn_power_save_shutdown_timer_dialog_show(void*, qn_activity* activity) { return show(kPowerSave, activity); }

void* qn_sleep_shutdown_timer_dialog_show(void*, qn_activity* activity) { return show(kSleep, activity); }
