// The module-thread pattern: a start signal that the creator waits on, a done signal that the
// thread holds while it runs, and a quit flag the thread polls. Stopping sets the flag, waits
// for the done signal and then joins the thread, so a stop never returns while the thread still
// runs, not even the few steps from its done signal to its end.
#include <pthread.h>

#include "quarn/host/host.h"
#include "quarn/host/thread_start.h"

int32_t qn_module_thread_start(qn_module_thread* t, const char* tag, qn_thread_entry entry,
                               void* arg, int32_t priority) {
    t->quit = 0;
    t->start_signal = qn_mutex_create(1);
    t->done_signal = qn_mutex_create(1);
    if (!t->start_signal || !t->done_signal) {
        qn_log_error(tag, "create thread mutex error.\n");
        qn_mutex_destroy(t->start_signal);
        qn_mutex_destroy(t->done_signal);
        t->start_signal = t->done_signal = nullptr;
        return -1;
    }
    t->stack = qn_malloc(16);
    if (!t->stack) {
        qn_log_error(tag, "malloc thread stack error.\n");
        qn_mutex_destroy(t->start_signal);
        qn_mutex_destroy(t->done_signal);
        t->start_signal = t->done_signal = nullptr;
        return -1;
    }
    qn_mutex_lock(t->start_signal, QN_WAIT_FOREVER);
    (void)priority;  // threads run at the host's one priority
    // The thread notes itself before its entry raises the start signal, so the creator (which
    // waits for that signal) and whoever it hands the record to can wait for its end.
    t->handle = qn_host_thread_start(entry, arg, &t->system_thread);
    if (t->handle == -1) {
        qn_mutex_unlock(t->start_signal);
        qn_mutex_destroy(t->start_signal);
        qn_mutex_destroy(t->done_signal);
        qn_free(t->stack);
        t->start_signal = t->done_signal = nullptr;
        t->stack = nullptr;
        return -1;
    }
    qn_mutex_lock(t->start_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(t->start_signal);
    qn_mutex_destroy(t->start_signal);
    t->start_signal = nullptr;
    return 0;
}

void qn_module_thread_enter(qn_module_thread* t, const char* name) {
    qn_thread_set_name(name);
    qn_mutex_lock(t->done_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(t->start_signal);
}

void qn_module_thread_leave(qn_module_thread* t) { qn_mutex_unlock(t->done_signal); }

void qn_module_thread_let_go(qn_module_thread*) { pthread_detach(pthread_self()); }

void qn_module_thread_stop(qn_module_thread* t) {
    t->quit = 1;
    if (t->done_signal) {
        qn_mutex_lock(t->done_signal, QN_WAIT_FOREVER);
        qn_mutex_unlock(t->done_signal);
        qn_mutex_destroy(t->done_signal);
        t->done_signal = nullptr;
    }
    if (t->system_thread != 0) {
        const pthread_t thread = qn_host_thread_of(t->system_thread);
        t->system_thread = 0;
        // A thread that stops itself cannot wait for its own end: it ends on its own.
        if (pthread_equal(thread, pthread_self())) pthread_detach(thread);
        else pthread_join(thread, nullptr);
    }
    t->quit = 0;
    qn_free(t->stack);
    t->stack = nullptr;
    t->handle = -1;
}
