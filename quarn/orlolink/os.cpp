// The engine's own OS layer on POSIX threads: joinable threads, counting semaphores built on a
// mutex and a condition variable (private to the process, so the labels are only for reading),
// sleep and the heap wrappers.
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "quarn/orlolink/orlolink_private.h"

namespace {

// Wraps POSIX threads, semaphores, sleep and the heap behind the engine's own handles. A thread
// handle is the address of a heap record that creation allocates and stopping deletes, so each
// handle may be stopped once and not used after. A semaphore's count changes only under its mutex;
// waiters sleep on the condition variable until a post raises it, which lets one created with 1
// serve as a lock. Timed waits measure against the monotonic clock.
struct thread_record {
    pthread_t thread;
    void (*entry)(void*);
    void* argument;
};

void* run_thread(void* p) {
    auto* t = static_cast<thread_record*>(p);
    // The record is not touched after the entry returns: a thread that stops itself has deleted it
    // by then.
    t->entry(t->argument);
    return nullptr;
}

// Turns a relative timeout into the absolute time a timed wait takes. One carry is enough, as the
// remainder adds less than a second: 1500 ms from 10 s 700000000 ns gives 11 s 1200000000 ns, then
// 12 s 200000000 ns.
timespec deadline_after(uint32_t ms) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += long(ms % 1000) * 1000000;
    if (ts.tv_nsec >= 1000000000) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000;
    }
    return ts;
}

}  // namespace

struct orlolink_sem {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int64_t count;
};

orlolink_thread_t orlolink_thread_create(void (*entry)(void*), void* argument) {
    auto* t = new (std::nothrow) thread_record{{}, entry, argument};
    if (!t) return 0;
    if (pthread_create(&t->thread, nullptr, run_thread, t) != 0) {
        delete t;
        return 0;
    }
    return reinterpret_cast<orlolink_thread_t>(t);
}

int32_t orlolink_thread_stop(orlolink_thread_t thread) {
    auto* t = reinterpret_cast<thread_record*>(thread);
    if (!t) return 0;
    // A thread that ends itself cannot join itself: it is detached and finishes on return.
    if (pthread_equal(t->thread, pthread_self()))
        pthread_detach(t->thread);
    else
        pthread_join(t->thread, nullptr);
    delete t;
    return 0;
}

bool orlolink_detail::orlolink_thread_is_self(orlolink_thread_t thread) {
    auto* t = reinterpret_cast<thread_record*>(thread);
    return t && pthread_equal(t->thread, pthread_self());
}

int32_t orlolink_thread_set_name(const char* name) {
    char os_name[16];  // the kernel keeps 15 characters
    // strncpy writes no terminator when the name fills all 15 places, hence the explicit zero
    // after it.
    std::strncpy(os_name, name ? name : "", sizeof os_name - 1);
    os_name[sizeof os_name - 1] = 0;
    pthread_setname_np(pthread_self(), os_name);
    return 0;
}

int32_t orlolink_thread_exit() { return 0; }

orlolink_sem* orlolink_sem_create(const char* /*label*/, int32_t initial) {
    auto* s = new (std::nothrow) orlolink_sem;
    if (!s) return nullptr;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must match the clock in deadline_after, or timed waits would end at the wrong moment.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_mutex_init(&s->mutex, nullptr);
    pthread_cond_init(&s->cond, &attr);
    pthread_condattr_destroy(&attr);
    s->count = initial < 0 ? 0 : initial;
    return s;
}

int32_t orlolink_sem_wait(orlolink_sem* s, uint32_t timeout_ms) {
    if (!s) return -1;
    const timespec until = deadline_after(timeout_ms);
    pthread_mutex_lock(&s->mutex);
    // Loops because a wakeup may be spurious or another thread may take the count first; the
    // deadline is absolute, so waiting again does not extend it.
    while (s->count == 0) {
        const int rc = timeout_ms == ORLOLINK_WAIT_FOREVER
                           ? pthread_cond_wait(&s->cond, &s->mutex)
                           : pthread_cond_timedwait(&s->cond, &s->mutex, &until);
        // A post that lands just as the time runs out still counts: the loop then ends and the
        // wait succeeds.
        if (rc == ETIMEDOUT && s->count == 0) {
            pthread_mutex_unlock(&s->mutex);
            return 1;
        }
    }
    --s->count;
    pthread_mutex_unlock(&s->mutex);
    return 0;
}

namespace {

bool try_take(orlolink_sem* s) {
    pthread_mutex_lock(&s->mutex);
    const bool taken = s->count > 0;
    if (taken) --s->count;
    pthread_mutex_unlock(&s->mutex);
    return taken;
}

void give_back(orlolink_sem* s) { orlolink_sem_post(s); }

}  // namespace

int32_t orlolink_sem_wait_two(orlolink_sem* a, orlolink_sem* b, bool both, uint32_t timeout_ms) {
    if (!a || !b) return -1;
    // Polled: nothing in the engine waits on two objects, so simplicity wins over latency.
    for (uint32_t waited = 0;; ++waited) {
        if (both) {
            if (try_take(a)) {
                // With only one of the two available, the first goes back before the sleep, so it
                // is not held while waiting for the second.
                if (try_take(b)) return 0;
                give_back(a);
            }
        } else {
            if (try_take(a)) return 0;
            if (try_take(b)) return 1;
        }
        // Tested after an attempt, so a timeout of 0 still tries once. The result is -2 because 1
        // already means that `b` was taken.
        if (timeout_ms != ORLOLINK_WAIT_FOREVER && waited >= timeout_ms) return -2;
        orlolink_sleep(1);
    }
}

int32_t orlolink_sem_post(orlolink_sem* s) {
    if (!s) return -1;
    pthread_mutex_lock(&s->mutex);
    // At the cap the post is dropped but still reports success.
    if (s->count < 0x7FFFFFFF) ++s->count;
    pthread_cond_signal(&s->cond);
    pthread_mutex_unlock(&s->mutex);
    return 0;
}

int32_t orlolink_handle_close(orlolink_sem* s) {
    if (!s) return 0;
    pthread_cond_destroy(&s->cond);
    pthread_mutex_destroy(&s->mutex);
    delete s;
    return 0;
}

void orlolink_sleep(uint32_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000};
    // nanosleep stores the time left in `ts`, so an interrupted sleep resumes with the remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void* orlolink_malloc(size_t size) { return size ? std::malloc(size) : nullptr; }
void* orlolink_calloc(size_t size) { return size ? std::calloc(1, size) : nullptr; }
void* orlolink_realloc(void* block, size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // On failure this returns null and the old block stays valid, still owned by the caller.
    return std::realloc(block, size);
}
void orlolink_free(void* block) { std::free(block); }
