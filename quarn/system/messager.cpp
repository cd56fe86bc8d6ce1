// qn_messager: the bounded ring of message copies. Each operation holds the queue's guard for
// its whole length. The guard is one 32-bit word taken with an atomic exchange; a thread that
// finds it taken sleeps in the kernel (futex) until the holder lets go, so waiting never spins.
//
//   guard: 0 free, 1 taken, 2 taken and someone may be asleep on it (the holder wakes one).
//
// Each copy keeps its own length, so a reader that asks for more than was written gets the
// message followed by zeros rather than bytes from beyond the copy.
#include "quarn/system/messager.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include <algorithm>
#include <cstring>
#include <new>

#include "quarn/host/host.h"

struct qn_messager_slot {
    int32_t length;
    unsigned char bytes[];
};

namespace {

const char kTag[] = "qn_messager";

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) &&
                  std::atomic<int32_t>::is_always_lock_free,
              "the guard word doubles as a futex");

void futex_call(std::atomic<int32_t>* word, int op, int32_t value) {
    syscall(SYS_futex, reinterpret_cast<int32_t*>(word), op | FUTEX_PRIVATE_FLAG, value, nullptr,
            nullptr, 0);
}

void futex_call_u(std::atomic<uint32_t>* word, int op, int32_t value) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op | FUTEX_PRIVATE_FLAG, value, nullptr,
            nullptr, 0);
}

void take_guard(qn_messager* q) {
    int32_t seen = 0;
    if (q->guard.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return;
    // Mark the word contended and sleep until the holder hands it back.
    while (q->guard.exchange(2, std::memory_order_acquire) != 0)
        futex_call(&q->guard, FUTEX_WAIT, 2);
}

void free_guard(qn_messager* q) {
    if (q->guard.exchange(0, std::memory_order_release) == 2) futex_call(&q->guard, FUTEX_WAKE, 1);
}

// Holds the guard for the lifetime of one operation, on every return path.
class guard_hold {
public:
    explicit guard_hold(qn_messager* q) : q_(q) { take_guard(q_); }
    ~guard_hold() {
        if (q_) free_guard(q_);
    }
    void release() {
        free_guard(q_);
        q_ = nullptr;
    }
    guard_hold(const guard_hold&) = delete;
    guard_hold& operator=(const guard_hold&) = delete;

private:
    qn_messager* q_;
};

int32_t next(const qn_messager* q, int32_t index) { return (index + 1) % q->capacity; }

void drop_all(qn_messager* q) {
    while (q->read_index != q->write_index) {
        qn_free(q->slots[q->read_index]);
        q->slots[q->read_index] = nullptr;
        q->read_index = next(q, q->read_index);
    }
}

}  // namespace

qn_messager* qn_messager_open(int32_t capacity) {
    // A capacity below 1 leaves no ring to index into.
    void* block =
        capacity > 0 ? qn_malloc(sizeof(qn_messager) + size_t(capacity) * sizeof(qn_messager_slot*))
                     : nullptr;
    if (!block) {
        qn_log_error(kTag, "qn_messager_open error!\n");
        return nullptr;
    }
    auto* q = new (block) qn_messager;
    q->capacity = capacity;
    q->read_index = 0;
    q->write_index = 0;
    q->guard.store(0);
    q->posted.store(0);
    q->notify = nullptr;
    q->slots = reinterpret_cast<qn_messager_slot**>(q + 1);
    return q;
}

int32_t qn_messager_write(qn_messager* queue, const void* message, int32_t length) {
    if (!queue || length < 0 || (!message && length > 0)) return -1;
    guard_hold hold(queue);
    if (next(queue, queue->write_index) == queue->read_index) return -1;  // full
    auto* copy =
        static_cast<qn_messager_slot*>(qn_malloc(sizeof(qn_messager_slot) + size_t(length)));
    if (!copy) return -1;
    copy->length = length;
    if (length > 0) std::memcpy(copy->bytes, message, size_t(length));
    queue->slots[queue->write_index] = copy;
    queue->write_index = next(queue, queue->write_index);
    hold.release();
    queue->posted.fetch_add(1, std::memory_order_release);
    futex_call_u(&queue->posted, FUTEX_WAKE, INT32_MAX);
    if (queue->notify) queue->notify();
    return 0;
}

int32_t qn_messager_wait(qn_messager* queue, uint32_t timeout_ms) {
    return qn_messager_wait_unless(queue, nullptr, timeout_ms);
}

int32_t qn_messager_wait_unless(qn_messager* queue, const std::atomic<int32_t>* stop,
                                uint32_t timeout_ms) {
    if (!queue) return 0;
    const uint32_t seen = queue->posted.load(std::memory_order_acquire);
    // Looked at after `seen`: a stop set before the wake-up that changed the word is seen here,
    // and one set later changes the word the sleep compares.
    if (stop && stop->load(std::memory_order_acquire) != 0) return 0;
    {
        guard_hold hold(queue);
        if (queue->read_index != queue->write_index) return 1;
    }
    timespec limit{};
    timespec* until = nullptr;
    if (timeout_ms != QN_WAIT_FOREVER) {
        limit.tv_sec = timeout_ms / 1000;
        limit.tv_nsec = long(timeout_ms % 1000) * 1000000L;
        until = &limit;
    }
    // Sleeps only while no write came after `seen`; a write in between changes the word.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&queue->posted), FUTEX_WAIT | FUTEX_PRIVATE_FLAG,
            seen, until, nullptr, 0);
    guard_hold hold(queue);
    return queue->read_index != queue->write_index ? 1 : 0;
}

void qn_messager_wake(qn_messager* queue) {
    if (!queue) return;
    queue->posted.fetch_add(1, std::memory_order_release);
    futex_call_u(&queue->posted, FUTEX_WAKE, INT32_MAX);
}

void qn_messager_set_notify(qn_messager* queue, void (*notify)(void)) {
    if (queue) queue->notify = notify;
}

int32_t qn_messager_read(qn_messager* queue, void* buffer, int32_t length) {
    if (!queue || length < 0 || (!buffer && length > 0)) return -1;
    guard_hold hold(queue);
    if (queue->read_index == queue->write_index) return -1;  // empty
    qn_messager_slot* copy = queue->slots[queue->read_index];
    int32_t n = std::min(length, copy->length);
    if (n > 0) std::memcpy(buffer, copy->bytes, size_t(n));
    if (length > n) std::memset(static_cast<unsigned char*>(buffer) + n, 0, size_t(length - n));
    qn_free(copy);
    queue->slots[queue->read_index] = nullptr;
    queue->read_index = next(queue, queue->read_index);
    return 0;
}

int32_t qn_messager_clear(qn_messager* queue) {
    if (!queue) {
        qn_log_error(kTag, "qn_messager_clear error!\n");
        return -1;
    }
    guard_hold hold(queue);
    drop_all(queue);
    return 0;
}

void qn_messager_close(qn_messager* queue) {
    if (!queue) return;
    // Waits out an operation still under way; none may start once close has been called.
    take_guard(queue);
    drop_all(queue);
    queue->~qn_messager();
    qn_free(queue);
}
