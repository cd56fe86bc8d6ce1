// OS services over POSIX: heap, threads, auto-reset events, sleep and the millisecond tick.
// An auto-reset event is a flag under a mutex with a condition variable on the monotonic clock:
// a successful wait clears the flag in the same step, and a release wakes one waiter.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "quarn/host/host.h"
#include "quarn/host/thread_start.h"

namespace {

constexpr uint32_t kEventMagic = 0x51455654;  // marks a live event; cleared on destroy

std::atomic<qn_tick_source> g_tick_source{nullptr};
// Handles are plain counter values, not thread ids; waiting for a thread goes through the word
// stored in self.
std::atomic<int32_t> g_next_thread_handle{1};

// Travels on the heap, because the creator may return before the new thread reads it.
struct thread_start {
    qn_thread_entry entry;
    void* arg;
    uintptr_t* self;  // a joinable thread notes itself here
};

void* thread_trampoline(void* p) {
    // Copied and freed before the entry runs, since an entry that ends through qn_thread_exit
    // never comes back here.
    thread_start start = *static_cast<thread_start*>(p);
    std::free(p);
    if (start.self) *start.self = qn_host_thread_word(pthread_self());
    start.entry(start.arg);
    return nullptr;
}

// Milliseconds cut to 32 bits, so the tick wraps after about 49.7 days and times must be compared
// by unsigned difference.
uint32_t host_tick() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    // The environment is read once, on the first call. An offset moves the wrap: with 0xFFFFFFFF,
    // 5 ms on the clock gives tick 4.
    static const uint32_t offset = [] {
        const char* text = std::getenv("QN_TICK_OFFSET");
        return text ? uint32_t(std::strtoul(text, nullptr, 0)) : 0u;
    }();
    return uint32_t(ms) + offset;
}

// Builds an absolute time. 1500 ms after 10.7 s gives 11 s and 1200000000 ns, carried to 12 s and
// 200000000 ns. One carry is enough, as both parts are below a second.
void deadline_after(uint32_t ms, timespec* out) {
    clock_gettime(CLOCK_MONOTONIC, out);
    out->tv_sec += ms / 1000;
    out->tv_nsec += long(ms % 1000) * 1000000L;
    if (out->tv_nsec >= 1000000000L) {
        out->tv_sec += 1;
        out->tv_nsec -= 1000000000L;
    }
}

}  // namespace

struct qn_event_object {
    uint32_t magic;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool set;
};

// Size 0 asks for one byte, so a null result means failure only.
void* qn_malloc(size_t size) { return std::malloc(size ? size : 1); }

void qn_free(void* block) { std::free(block); }

void* qn_realloc(void* block, size_t size) { return std::realloc(block, size ? size : 1); }

// With self given, the thread is joinable and somebody must join or detach it; without it, the
// thread is detached. Returns -1 on failure.
int32_t qn_host_thread_start(qn_thread_entry entry, void* arg, uintptr_t* self) {
    if (!entry) return -1;
    auto* start = static_cast<thread_start*>(std::malloc(sizeof(thread_start)));
    if (!start) return -1;
    *start = {entry, arg, self};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, self ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_trampoline, start);
    pthread_attr_destroy(&attr);
    // No thread took the start block over, so it is still freed here.
    if (rc != 0) {
        std::free(start);
        return -1;
    }
    // The mask keeps the handle from going negative when the counter wraps, so it cannot look like
    // the -1 of a failure.
    return g_next_thread_handle.fetch_add(1) & 0x7FFFFFFF;
}

int32_t qn_thread_create(qn_thread_entry entry, void* arg, void* /*stack_top*/,
                         int32_t /*priority*/) {
    return qn_host_thread_start(entry, arg, nullptr);
}

int32_t qn_thread_create_ex(qn_thread_entry entry, void* arg, void* stack_top, int32_t priority,
                            int32_t /*flags*/) {
    return qn_thread_create(entry, arg, stack_top, priority);
}

void qn_thread_exit(int32_t /*code*/) { pthread_exit(nullptr); }

int32_t qn_thread_set_name(const char* name) {
    if (name) {
        // Linux accepts names of at most 15 characters plus the terminator and refuses longer
        // ones, so the name is cut first.
        char short_name[16];
        std::snprintf(short_name, sizeof short_name, "%s", name);
        pthread_setname_np(pthread_self(), short_name);
    }
    qn_log_debug("win32", "%s\n", name ? name : "");
    return 0;
}

// A nonzero initial state creates the event set: the first lock passes at once and the next one
// waits for a release.
qn_mutex qn_mutex_create(int32_t initial_state) {
    auto* e = static_cast<qn_event_object*>(std::malloc(sizeof(qn_event_object)));
    if (!e) return nullptr;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must match the clock of deadline_after; on the default realtime clock a monotonic deadline
    // would normally lie far in the past.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    if (pthread_mutex_init(&e->mutex, nullptr) != 0) {
        std::free(e);
        return nullptr;
    }
    if (pthread_cond_init(&e->cond, &attr) != 0) {
        pthread_mutex_destroy(&e->mutex);
        std::free(e);
        return nullptr;
    }
    pthread_condattr_destroy(&attr);
    e->set = initial_state != 0;
    e->magic = kEventMagic;
    return e;
}

// Returns 0 when the event was taken, 1 on timeout and -1 on error. No thread owns the event, so
// one thread may lock and another unlock.
int32_t qn_mutex_lock(qn_mutex e, uint32_t timeout_ms) {
    if (!e || e->magic != kEventMagic) return -1;
    timespec deadline{};
    if (timeout_ms != QN_WAIT_FOREVER) deadline_after(timeout_ms, &deadline);
    pthread_mutex_lock(&e->mutex);
    int rc = 0;
    // Loops because a wait can wake without a signal, or another thread may clear the flag first.
    while (!e->set && rc == 0) {
        if (timeout_ms == QN_WAIT_FOREVER) {
            rc = pthread_cond_wait(&e->cond, &e->mutex);
        } else if (timeout_ms == 0) {
            rc = ETIMEDOUT;
        } else {
            rc = pthread_cond_timedwait(&e->cond, &e->mutex, &deadline);
        }
    }
    int32_t result;
    // The flag decides before rc does, so a release arriving just as the time runs out still
    // counts.
    if (e->set) {
        e->set = false;
        result = 0;
    } else {
        result = rc == ETIMEDOUT ? 1 : -1;
    }
    pthread_mutex_unlock(&e->mutex);
    return result;
}

// Releases do not add up: two unlocks with no lock between them let one waiter through.
int32_t qn_mutex_unlock(qn_mutex e) {
    if (!e || e->magic != kEventMagic) return 0;
    pthread_mutex_lock(&e->mutex);
    e->set = true;
    pthread_cond_signal(&e->cond);
    pthread_mutex_unlock(&e->mutex);
    return 0;
}

// No thread may still be waiting on the event. Null is accepted, so qn_module_thread_start can
// clean up when just one signal was created.
int32_t qn_mutex_destroy(qn_mutex e) {
    if (!e || e->magic != kEventMagic) return 0;
    e->magic = 0;
    pthread_cond_destroy(&e->cond);
    pthread_mutex_destroy(&e->mutex);
    std::free(e);
    return 0;
}

// Returns 0 for a (or for both with wait_all), 1 for b, -2 on timeout and -1 for an invalid event.
int32_t qn_mutex_lock_any(qn_mutex a, qn_mutex b, int32_t wait_all, uint32_t timeout_ms) {
    if (!a || !b || a->magic != kEventMagic || b->magic != kEventMagic) return -1;
    // Polling keeps the two events independent; this call is a debugging aid only.
    uint32_t start = qn_get_tick_count();
    for (;;) {
        if (wait_all) {
            if (qn_mutex_lock(a, 0) == 0) {
                if (qn_mutex_lock(b, 0) == 0) return 0;
                // Gives a back, so it is not kept from others while b is still awaited.
                qn_mutex_unlock(a);
            }
        } else {
            if (qn_mutex_lock(a, 0) == 0) return 0;
            if (qn_mutex_lock(b, 0) == 0) return 1;
        }
        // Checked after the attempt, so a timeout of 0 still tries once. The unsigned difference
        // survives the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (timeout_ms != QN_WAIT_FOREVER && qn_get_tick_count() - start >= timeout_ms) return -2;
        qn_sleep(1);
    }
}

int32_t qn_sleep(uint32_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // nanosleep writes the remaining time back into ts, so a signal does not shorten or restart
    // the sleep.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
}

uint32_t qn_get_tick_count(void) {
    // Loaded once, so a source reset between the test and the call cannot lead to a null call.
    qn_tick_source source = g_tick_source.load();
    return source ? source() : host_tick();
}

void qn_set_tick_source(qn_tick_source source) { g_tick_source.store(source); }

int32_t qn_tick_source_replaced(void) { return g_tick_source.load() ? 1 : 0; }

uint32_t qn_get_tick_seconds(void) { return qn_get_tick_count() / 1000u; }

// The unit depends on the platform: time stamp counter steps on x86, nanoseconds elsewhere.
uint64_t qn_get_cycles(void) {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
#endif
}

void qn_os_init(void) {}

void qn_os_done(void) {}

int32_t qn_os_step_hook(void) { return 0; }

int32_t qn_os_reserved_a(void) { return 0; }

int32_t qn_os_reserved_b(void) { return 0; }

// Clamps the end of the span, not its start, and stores the resulting length. Start 10, length 50
// and high 40 give end 40 and length 30.
void qn_clamp_span(int32_t start, int32_t low, int32_t high, int32_t length, int32_t* out) {
    int32_t end = start + length;
    if (end > high) end = high;
    if (end < low) end = low;
    if (out) *out = end - start;
}
