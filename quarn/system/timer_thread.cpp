// The optional timer thread: ticks the timer table every 10 ms under its own lock. The system
// ticks its timers from the activity loop instead and never starts this thread.
#include <new>

#include "quarn/host/host.h"
#include "quarn/system/timer.h"

struct qn_timer_thread {
    qn_module_thread thread;
    qn_mutex lock = nullptr;  // held around each tick
};

namespace {

const char kTag[] = "timer_lister";

void timer_lister(void* arg) {
    auto* self = static_cast<qn_timer_thread*>(arg);
    qn_module_thread_enter(&self->thread, "timer_lister");
    while (!self->thread.quit) {
        qn_mutex_lock(self->lock, QN_WAIT_FOREVER);
        qn_timer_tick();
        qn_mutex_unlock(self->lock);
        qn_sleep(10);
    }
    qn_module_thread_leave(&self->thread);
}

}  // namespace

qn_timer_thread* qn_timer_init(void) {
    auto* self = new (std::nothrow) qn_timer_thread;
    if (!self) return nullptr;
    self->lock = qn_mutex_create(1);
    if (!self->lock) {
        qn_log_error(kTag, "create thread mutex error.\n");
        delete self;
        return nullptr;
    }
    qn_timer_clear();
    if (qn_module_thread_start(&self->thread, kTag, timer_lister, self, 139) != 0) {
        qn_mutex_destroy(self->lock);
        delete self;
        return nullptr;
    }
    return self;
}

qn_timer_thread* qn_timer_done(qn_timer_thread* self) {
    if (!self) return nullptr;
    qn_module_thread_stop(&self->thread);
    qn_mutex_destroy(self->lock);
    delete self;
    return nullptr;
}
