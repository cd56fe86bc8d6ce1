// Time-outs of window dialogs on the shared timer 12, and the clean-up step that destroys the
// dialogs that ended. A dialog whose time is up is only marked: it disappears at the next step.
#include "quarn/window/dialog_private.h"

using namespace qn_dialogs;

namespace {

// The gcd of every listed time-out, 0 when no listed dialog has one.
int32_t base_tick_of_list() {
    int32_t base = 0;
    for (qn_window_dialog* d : listed()) {
        if (d->timeout <= 0) continue;
        base = base == 0 ? d->timeout : qn_gcd(base, d->timeout);
    }
    return base;
}

}  // namespace

void qn_dialog_set_timeout(qn_window_dialog* dialog, int32_t milliseconds) {
    if (!dialog) return;
    dialog->timeout = milliseconds;
    dialog->elapsed = 0;
    list_state& s = state();
    s.base_tick = base_tick_of_list();
    // A timer of period 0 would run on every tick and count nothing.
    if (s.base_tick <= 0) {
        qn_timer_kill(QN_DIALOG_TIMER);
        return;
    }
    if (qn_timer_exists(QN_DIALOG_TIMER)) {
        qn_timer_set_period(QN_DIALOG_TIMER, uint32_t(s.base_tick));
    } else {
        qn_timer_set(QN_DIALOG_TIMER, uint32_t(s.base_tick), qn_dialog_timer_tick, nullptr);
    }
}

void qn_dialog_timer_tick(intptr_t, void*) {
    const int32_t base = state().base_tick;
    for (qn_window_dialog* d : listed()) {
        if (d->timeout <= 0) continue;
        d->elapsed += base;
        if (d->elapsed >= d->timeout && d->close) d->close(d);
    }
}

int32_t qn_dialog_take_attention(void) {
    for (qn_window_dialog* d : listed()) {
        if (d->attention) {
            d->attention = 0;
            return 1;
        }
    }
    return 0;
}

int32_t qn_dialog_step(void) {
    list_state& s = state();
    if (!s.ended) return qn_dialog_take_attention();
    int32_t with_timeout = 0;
    for (qn_window_dialog* d : listed()) {
        if (d->ended) {
            destroy(d);
        } else if (d->timeout > 0) {
            ++with_timeout;
        }
    }
    s.ended = 0;
    if (with_timeout == 0 && qn_timer_exists(QN_DIALOG_TIMER)) qn_timer_kill(QN_DIALOG_TIMER);
    return 1;
}
