// The software-timer table and its tick. A run advances every timer by exactly one base tick
// (the gcd of all periods), however late it comes, and calls the callbacks of the timers that
// are due. Callbacks may set, re-arm and kill timers, their own included: when the table
// changes shape during a run, the scan starts again at slot 0 and skips the timers it has
// already handled, so none runs twice in one run and none is passed over.
//
// The table lock is never held while a callback runs; a second run that starts while one is
// under way (another thread, or a callback calling the tick) returns at once.
#include "quarn/system/timer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "quarn/host/host.h"

namespace {

const char kTag[] = "qn_timer";
constexpr int32_t kSlots = 10;
constexpr int32_t kMaxTimers = 9;

struct timer_table {
    std::mutex lock;  // guards every field below
    qn_timer_entry slots[kSlots] = {};
    int32_t used = 0;        // timers in slots 0 .. used-1, in order of creation
    uint32_t base_tick = 0;  // gcd of the periods in use, 0 when none
    uint32_t last_run = 0;
    uint32_t shape = 0;  // changes whenever a timer is added or removed
};

timer_table& table() {
    static timer_table t;
    return t;
}

std::atomic<bool> g_run_under_way{false};

int32_t find(const timer_table& t, intptr_t id) {
    for (int32_t i = 0; i < t.used; ++i)
        if (t.slots[i].id == id) return i;
    return -1;
}

uint32_t gcd_of_all(const timer_table& t) {
    if (t.used == 0) return 0;
    uint32_t base = t.slots[0].period;
    for (int32_t i = 1; i < t.used; ++i)
        base = uint32_t(qn_gcd(int32_t(base), int32_t(t.slots[i].period)));
    return base;
}

}  // namespace

int32_t qn_gcd(int32_t a, int32_t b) {
    if (a == 0 || b == 0) return 1;
    if (a < b) std::swap(a, b);
    while (b != 0) {
        int32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

namespace {

// Moves the timer's count as screen work to `owes` (table lock held; the host's count is an
// atomic that takes no lock).
void set_owes_draw(qn_timer_entry& e, int32_t owes) {
    if (e.owes_draw == owes) return;
    e.owes_draw = owes;
    if (owes) qn_window_work_begin();
    else qn_window_work_end(1);
}

void arm(intptr_t id, uint32_t period, qn_timer_callback callback, void* user_data,
         int32_t owes_draw) {
    if (id == 0) return;
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    // Checked before the id is looked up: with nine timers even a re-arm is refused.
    if (t.used >= kMaxTimers) {
        qn_log_error(kTag, "no enough timer to used\n");
        return;
    }
    int32_t i = find(t, id);
    if (i >= 0) {
        qn_timer_entry& e = t.slots[i];
        e.period = period;
        e.user_data = user_data;
        e.callback = callback;
        e.elapsed = 0;
        e.visited = 1;
        set_owes_draw(e, owes_draw);
        qn_log_error(kTag, "timer id=%ld has used, reset timer.\n", long(id));
        t.base_tick = gcd_of_all(t);
        return;
    }
    t.slots[t.used] = {.id = id,
                       .period = period,
                       .elapsed = 0,
                       .visited = 1,
                       .user_data = user_data,
                       .callback = callback,
                       .owes_draw = 0};
    set_owes_draw(t.slots[t.used], owes_draw);
    t.base_tick = t.used == 0 ? period : uint32_t(qn_gcd(int32_t(t.base_tick), int32_t(period)));
    ++t.used;
    ++t.shape;
}

}  // namespace

void qn_timer_set(intptr_t id, uint32_t period, qn_timer_callback callback, void* user_data) {
    arm(id, period, callback, user_data, 0);
}

void qn_timer_set_owing_draw(intptr_t id, uint32_t period, qn_timer_callback callback,
                             void* user_data) {
    arm(id, period, callback, user_data, 1);
}

void qn_timer_kill(intptr_t id) {
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    int32_t i = find(t, id);
    if (i < 0) return;
    set_owes_draw(t.slots[i], 0);
    std::copy(t.slots + i + 1, t.slots + t.used, t.slots + i);
    t.slots[--t.used] = {};
    t.base_tick = gcd_of_all(t);
    ++t.shape;
}

int32_t qn_timer_exists(intptr_t id) {
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    return id != 0 && find(t, id) >= 0 ? 1 : 0;
}

void qn_timer_set_period(intptr_t id, uint32_t period) {
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    int32_t i = find(t, id);
    if (i >= 0) {
        t.slots[i].period = period;
        t.slots[i].elapsed = 0;
    }
    t.base_tick = gcd_of_all(t);
}

void qn_timer_owe_draw(intptr_t id, int32_t owes) {
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    const int32_t i = find(t, id);
    if (i >= 0) set_owes_draw(t.slots[i], owes ? 1 : 0);
}

void qn_timer_restart(intptr_t id) {
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    int32_t i = find(t, id);
    if (i < 0) {
        qn_log_error(kTag, "not find timer %ld.\n", long(id));
        return;
    }
    t.slots[i].elapsed = 0;
}

void qn_timer_clear(void) {
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    for (int32_t i = 0; i < t.used; ++i) set_owes_draw(t.slots[i], 0);
    std::fill(t.slots, t.slots + kSlots, qn_timer_entry{});
    // An emptied table holds no timers: without this, cleared slots kept counting as used.
    t.used = 0;
    t.base_tick = 0;
    ++t.shape;
}

uint32_t qn_timer_until_due(void) {
    timer_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    if (t.used == 0 || t.base_tick == 0) return UINT32_MAX;
    const uint32_t since = qn_get_tick_count() - t.last_run;
    return since >= t.base_tick ? 0 : t.base_tick - since;
}

void qn_timer_tick(void) {
    if (g_run_under_way.exchange(true)) return;
    timer_table& t = table();
    std::unique_lock<std::mutex> hold(t.lock);
    const uint32_t now = qn_get_tick_count();
    if (now - t.last_run < t.base_tick) {
        hold.unlock();
        g_run_under_way = false;
        return;
    }
    const uint32_t step = t.base_tick;  // one step per run: a late run does not catch up
    for (int32_t i = 0; i < t.used; ++i) t.slots[i].visited = 0;
    uint32_t noted_shape = t.shape;
    for (int32_t i = 0; i < t.used;) {
        qn_timer_entry& e = t.slots[i];
        if (e.visited) {
            ++i;
            continue;
        }
        e.visited = 1;
        e.elapsed += step;
        if (e.elapsed >= e.period) {
            e.elapsed = 0;
            if (e.callback) {
                const qn_timer_entry due = e;
                hold.unlock();
                due.callback(due.id, due.user_data);
                hold.lock();
            }
        }
        if (t.shape != noted_shape) {
            qn_log_debug(kTag, "timer set or kill by self.\n");
            noted_shape = t.shape;
            i = 0;
            continue;
        }
        ++i;
    }
    t.last_run = now;
    hold.unlock();
    g_run_under_way = false;
}
