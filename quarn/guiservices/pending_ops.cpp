// The pending-operation slots and the result-callback registry.
//
// Each slot is one 64-bit atomic word: the start tick in the high half, the state in the low
// half. Marking writes both at once, so the time-out check can never pair the pending bit of a
// new operation with the start tick of an earlier one; completion is a compare-and-swap from
// the exact word that was judged, so a slot marked again meanwhile is not completed by mistake.
//
//   req_begin -> state |= 1 (3 when it had completed before) -> answer or time-out -> 2 or 0
#include "quarn/guiservices/pending_ops.h"

#include <array>
#include <atomic>
#include <mutex>

#include "quarn/host/host.h"

namespace {

constexpr uint64_t kStateMask = 0xFFFFFFFFull;
constexpr uint64_t kTickMask = ~kStateMask;

std::array<std::atomic<uint64_t>, QN_PENDING_SLOTS> g_slots{};

// Written by screens on the GUI thread, read by the completing thread; callbacks run outside
// the lock because they may clear their own row.
std::mutex g_rows_lock;
std::array<qn_message_callback_entry, QN_PENDING_ROWS> g_rows{};

bool valid_slot(int32_t slot) { return slot >= 0 && slot < QN_PENDING_SLOTS; }
bool valid_row(int32_t row) { return row >= 0 && row < QN_PENDING_ROWS; }

uint32_t state_of(uint64_t word) { return uint32_t(word & kStateMask); }
uint32_t start_of(uint64_t word) { return uint32_t(word >> 32); }

// Replaces the state half of a slot, keeping its start tick.
void set_state(int32_t slot, uint32_t state) {
    uint64_t old = g_slots[slot].load(std::memory_order_relaxed);
    while (!g_slots[slot].compare_exchange_weak(old, (old & kTickMask) | state,
                                                std::memory_order_acq_rel)) {
    }
}

int32_t any_pending(int32_t first, int32_t last) {
    for (int32_t s = first; s <= last; ++s) {
        if (state_of(g_slots[s].load(std::memory_order_acquire)) & QN_PENDING_BIT) return 1;
    }
    return 0;
}

std::atomic<void (*)(void)> g_begin_notify{nullptr};

void call_row(int32_t row) {
    qn_message_callback_entry e{};
    if (qn_message_thread_get_callback(row, &e)) e.callback(e.data, e.buffer);
}

}  // namespace

uint32_t qn_message_thread_req_begin(int32_t slot) {
    uint32_t tick = qn_get_tick_count();
    if (!valid_slot(slot)) return tick;
    uint64_t old = g_slots[slot].load(std::memory_order_relaxed);
    uint64_t next;
    do {
        next = (uint64_t(tick) << 32) | state_of(old) | QN_PENDING_BIT;
    } while (!g_slots[slot].compare_exchange_weak(old, next, std::memory_order_acq_rel));
    if (auto notify = g_begin_notify.load()) notify();
    return tick;
}

int32_t qn_message_thread_req_state(int32_t which, int32_t slot) {
    if (!valid_slot(slot)) return 1;
    uint32_t state = state_of(g_slots[slot].load(std::memory_order_acquire));
    return which ? int32_t((state >> 1) & 1) : int32_t(state & 1);
}

int32_t qn_message_thread_req_clear(int32_t slot) {
    if (valid_slot(slot)) set_state(slot, 0);
    return 0;
}

void qn_message_thread_req_finish(int32_t slot, int32_t ok) {
    if (valid_slot(slot)) set_state(slot, ok ? QN_PENDING_DONE : 0);
}

int32_t qn_message_thread_wifi_busy(void) { return any_pending(0, 10); }
int32_t qn_message_thread_bt_busy(void) { return any_pending(11, 18); }

void qn_message_thread_set_callback(qn_message_callback callback, void* data, void* buffer,
                                    int32_t row) {
    if (!valid_row(row)) return;
    std::lock_guard<std::mutex> guard(g_rows_lock);
    g_rows[row] = {callback, data, buffer};
}

int32_t qn_message_thread_clear_callback(int32_t row) {
    if (valid_row(row)) {
        std::lock_guard<std::mutex> guard(g_rows_lock);
        g_rows[row] = {};
    }
    return row;
}

void qn_message_thread_drop_bt_callbacks(void) {
    for (int32_t row : {21, 22, 29, 23, 24, 25, 27}) qn_message_thread_clear_callback(row);
}

int32_t qn_message_thread_get_callback(int32_t row, qn_message_callback_entry* out) {
    qn_message_callback_entry e{};
    if (valid_row(row)) {
        std::lock_guard<std::mutex> guard(g_rows_lock);
        e = g_rows[row];
    }
    if (out) *out = e;
    return e.callback ? 1 : 0;
}

int32_t qn_message_thread_slot_row(int32_t slot) {
    if (slot >= 0 && slot <= 18) return slot + 10;   // Wi-Fi and Bluetooth keyword rows
    if (slot >= 19 && slot <= 22) return slot + 16;  // network-share rows 35..38
    if (slot == 23) return 39;                       // DLNA renderer
    return -1;
}

void qn_message_thread_check_timeouts(void) {
    for (int32_t slot = 0; slot < QN_PENDING_SLOTS; ++slot) {
        uint64_t word = g_slots[slot].load(std::memory_order_acquire);
        if (!(state_of(word) & QN_PENDING_BIT)) continue;
        // The tick is read after the slot, so it is never older than the start it is compared
        // with; the unsigned difference stays right across the 32-bit wrap of the tick.
        uint32_t elapsed = qn_get_tick_count() - start_of(word);
        if (elapsed <= uint32_t(QN_PENDING_TIMEOUT_MS)) continue;
        uint64_t done = (word & kTickMask) | QN_PENDING_DONE;
        if (!g_slots[slot].compare_exchange_strong(word, done, std::memory_order_acq_rel)) {
            continue;  // marked again or answered meanwhile: judge it on the next turn
        }
        qn_log_debug("qn_pending", "request %d ended by its time-out\n", slot);
        int32_t row = qn_message_thread_slot_row(slot);
        if (row >= 0) call_row(row);
    }
}

uint32_t qn_message_thread_next_timeout(void) {
    // A test clock may jump by seconds at once: keep the short turn while one stands in.
    constexpr uint32_t kTestClockTurnMs = 10;
    uint32_t soonest = QN_WAIT_FOREVER;
    for (const auto& slot : g_slots) {
        const uint64_t word = slot.load(std::memory_order_acquire);
        if (!(state_of(word) & QN_PENDING_BIT)) continue;
        const uint32_t elapsed = qn_get_tick_count() - start_of(word);
        // The check completes a slot once more than the time-out has passed.
        const uint32_t left = elapsed > uint32_t(QN_PENDING_TIMEOUT_MS)
                                  ? 0
                                  : uint32_t(QN_PENDING_TIMEOUT_MS) - elapsed + 1;
        if (left < soonest) soonest = left;
    }
    if (qn_tick_source_replaced() && soonest > kTestClockTurnMs) return kTestClockTurnMs;
    return soonest;
}

void qn_message_thread_set_begin_notify(void (*notify)(void)) { g_begin_notify.store(notify); }

void qn_message_thread_reset_slots(void) {
    for (auto& s : g_slots) s.store(0, std::memory_order_release);
    std::lock_guard<std::mutex> guard(g_rows_lock);
    g_rows.fill({});
}
