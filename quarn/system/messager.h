// qn_messager: a bounded ring of message copies between threads, written by any number of
// threads and read by one. A queue of capacity N holds N-1 messages; every message is a heap
// copy owned by the queue until it is read or cleared.
#pragma once

#include <atomic>
#include <cstdint>

struct qn_messager_slot;  // one queued copy: its length, then its bytes

struct qn_messager {
    int32_t capacity;            // number of slots
    int32_t read_index;          // slot of the oldest message
    int32_t write_index;         // slot the next message goes to
    std::atomic<int32_t> guard;  // non-zero while an operation is under way
    qn_messager_slot** slots;    // capacity entries, in the same block as the record
    std::atomic<uint32_t> posted;  // counts writes; the word a blocked reader sleeps on
    void (*notify)(void);          // called after each write (null: none)
};

qn_messager* qn_messager_open(int32_t capacity);
int32_t qn_messager_write(qn_messager* queue, const void* message, int32_t length);  // 0, -1
// Copies the oldest message out: min(length, its length) bytes, zeros for the rest. 0, -1.
int32_t qn_messager_read(qn_messager* queue, void* buffer, int32_t length);
int32_t qn_messager_clear(qn_messager* queue);  // 0, -1
void qn_messager_close(qn_messager* queue);
// Blocks until a message waits or `timeout_ms` passes (QN_WAIT_FOREVER: no limit); returns at
// once when one already waits. 1 a message waits, 0 none (time-out or qn_messager_wake).
int32_t qn_messager_wait(qn_messager* queue, uint32_t timeout_ms);
// The same, but also returns 0 at once when `*stop` is non-zero: a reader that sleeps until a
// message or its stop. The stopper sets `*stop`, then calls qn_messager_wake; a wake-up that
// comes between the reader's look at `*stop` and its sleep is not lost.
int32_t qn_messager_wait_unless(qn_messager* queue, const std::atomic<int32_t>* stop,
                                uint32_t timeout_ms);
// Ends a reader's qn_messager_wait without a message (used when its thread is asked to stop).
void qn_messager_wake(qn_messager* queue);
// A function called after every successful write, from the writing thread (wakes a reader that
// waits elsewhere than in qn_messager_wait, such as the GUI loop). Set it before writers start.
void qn_messager_set_notify(qn_messager* queue, void (*notify)(void));
