// Pending device operations: marking, completion by time-out across the 32-bit tick wrap, the
// slot-to-row mapping of the callbacks, and the state bits of a restarted slot.
#include <gtest/gtest.h>

#include <vector>

#include "quarn/guiservices/guiservices.h"

namespace {

// Tests the table of pending device operations by moving a fake clock and running the time-out
// check by hand. Beginning a slot stores the current tick; a check more than 2000 ms later marks
// the slot done and calls the callback registered in the row mapped to it. Callbacks record their
// arguments in g_calls, which shows which rows were called and in what order. Slots and rows
// outlive a single test, so the fixture resets them before and after each one.
uint32_t g_now = 0;
uint32_t fake_clock() { return g_now; }

// The two pointers given at registration, kept as they came back to the callback.
struct call {
    void* data;
    void* buffer;
};
std::vector<call> g_calls;

int32_t record_call(void* data, void* buffer) {
    g_calls.push_back({data, buffer});
    return 0;
}

// A callback that removes its own registration, as the network-share screens do.
int32_t clear_own_row(void* data, void*) {
    // The row number travels inside the data pointer as an integer, so the callback knows its own
    // row without a global.
    qn_message_thread_clear_callback(int32_t(reinterpret_cast<intptr_t>(data)));
    g_calls.push_back({data, nullptr});
    return 0;
}

class Pending : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(fake_clock);
        qn_message_thread_reset_slots();
        g_calls.clear();
    }
    void TearDown() override {
        // Takes the slots and callbacks away before the real clock returns, so nothing begun on
        // fake ticks stays pending.
        qn_message_thread_reset_slots();
        qn_set_tick_source(nullptr);
    }
};

TEST_F(Pending, CompletesAfter2000msAcrossTheTickWrapAndCallsItsRowOnce) {
    int data = 0, buffer = 0;
    // Slot 14 reports to row 24: the first slots map to their number plus 10.
    qn_message_thread_set_callback(record_call, &data, &buffer, 14 + 10);
    g_now = 0xFFFFFC00u;  // 1024 ms before the wrap
    EXPECT_EQ(qn_message_thread_req_begin(14), 0xFFFFFC00u);
    // The first argument selects the question: 0 asks whether the slot is pending, 1 whether it is
    // done.
    EXPECT_EQ(qn_message_thread_req_state(0, 14), 1);
    EXPECT_EQ(qn_message_thread_req_state(1, 14), 0);
    EXPECT_EQ(qn_message_thread_bt_busy(), 1);
    EXPECT_EQ(qn_message_thread_wifi_busy(), 0);

    // The tick is now 976, since 1024 of the 2000 ms went to reaching the wrap. Unsigned
    // subtraction from the start tick still gives 2000, and the limit has to be exceeded, not just
    // reached.
    g_now += 2000;  // wrapped, exactly 2000 ms: not yet
    qn_message_thread_check_timeouts();
    EXPECT_EQ(qn_message_thread_req_state(0, 14), 1);
    EXPECT_TRUE(g_calls.empty());

    g_now += 1;
    qn_message_thread_check_timeouts();
    EXPECT_EQ(qn_message_thread_req_state(0, 14), 0);
    EXPECT_EQ(qn_message_thread_req_state(1, 14), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].data, &data);
    EXPECT_EQ(g_calls[0].buffer, &buffer);

    // The slot is no longer pending, so a much later check must not call the row a second time.
    g_now += 5000;
    qn_message_thread_check_timeouts();
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(qn_message_thread_bt_busy(), 0);
}

TEST_F(Pending, EachSlotCompletesIntoItsOwnRow) {
    for (int32_t row = 0; row < QN_PENDING_ROWS; ++row) {
        // Passing the row number as data lets each recorded call tell which row it came from.
        qn_message_thread_set_callback(record_call, reinterpret_cast<void*>(intptr_t(row)), nullptr,
                                       row);
    }
    g_now = 100;
    for (int32_t slot = 0; slot < QN_PENDING_SLOTS; ++slot) qn_message_thread_req_begin(slot);
    // Makes every slot 2001 ms old, just over the limit, so a single check completes them all.
    g_now = 2101;
    qn_message_thread_check_timeouts();
    std::vector<intptr_t> rows;
    for (const call& c : g_calls) rows.push_back(reinterpret_cast<intptr_t>(c.data));
    std::vector<intptr_t> expected;
    // The mapping has a gap: slot 18 goes to row 28, but slot 19 goes to row 35, an offset of 16
    // instead of 10. Comparing whole vectors also fixes the order of the calls, by ascending slot.
    for (intptr_t r = 10; r <= 28; ++r) expected.push_back(r);  // slots 0..18
    for (intptr_t r = 35; r <= 39; ++r) expected.push_back(r);  // shares 19..22, DLNA 23
    EXPECT_EQ(rows, expected);  // slot 24 completes without a callback
    for (int32_t slot = 0; slot < QN_PENDING_SLOTS; ++slot) {
        EXPECT_EQ(qn_message_thread_req_state(1, slot), 1) << slot;
    }
}

TEST_F(Pending, RestartedSlotReadsPendingAndDoneUntilItCompletesAgain) {
    g_now = 0;
    qn_message_thread_req_begin(3);
    g_now = 2001;
    qn_message_thread_check_timeouts();
    // Beginning again sets pending but does not erase the done mark of the first run, so a caller
    // that asks only for done would see the old result.
    qn_message_thread_req_begin(3);  // start tick 2001
    EXPECT_EQ(qn_message_thread_req_state(0, 3), 1);
    EXPECT_EQ(qn_message_thread_req_state(1, 3), 1);
    // Counted from the first start this would be 4001 ms and long overdue, so the slot staying
    // pending shows that the restart replaced the start tick.
    g_now = 4001;  // 2000 ms after the restart, not after the first start
    qn_message_thread_check_timeouts();
    EXPECT_EQ(qn_message_thread_req_state(0, 3), 1);
    g_now = 4002;
    qn_message_thread_check_timeouts();
    EXPECT_EQ(qn_message_thread_req_state(0, 3), 0);
}

TEST_F(Pending, AnswersClearingAndBadSlots) {
    // Row 12 belongs to slot 2, which is finished by an answer below. The row is never called, so
    // finishing does not run callbacks itself.
    qn_message_thread_set_callback(record_call, nullptr, nullptr, 12);
    g_now = 10;
    qn_message_thread_req_begin(2);
    qn_message_thread_req_finish(2, 0);  // the device said FAIL
    EXPECT_EQ(qn_message_thread_req_state(0, 2), 0);
    EXPECT_EQ(qn_message_thread_req_state(1, 2), 0);
    qn_message_thread_req_begin(5);
    // An answer of 1 marks the slot done, whereas the 0 given to slot 2 ends it without that mark.
    qn_message_thread_req_finish(5, 1);
    EXPECT_EQ(qn_message_thread_req_state(1, 5), 1);
    qn_message_thread_req_begin(6);
    EXPECT_EQ(qn_message_thread_wifi_busy(), 1);
    // Clearing drops the pending mark, so slot 6 no longer counts as Wi-Fi work under way.
    EXPECT_EQ(qn_message_thread_req_clear(6), 0);
    EXPECT_EQ(qn_message_thread_wifi_busy(), 0);
    g_now = 10000;
    qn_message_thread_check_timeouts();
    EXPECT_TRUE(g_calls.empty());  // nothing was left pending to time out

    // Slots run from 0 to 24. Outside that range both questions answer 1, begin still returns the
    // current tick and clear returns 0.
    EXPECT_EQ(qn_message_thread_req_state(0, 25), 1);
    EXPECT_EQ(qn_message_thread_req_state(1, -1), 1);
    EXPECT_EQ(qn_message_thread_req_begin(25), 10000u);
    EXPECT_EQ(qn_message_thread_req_clear(-3), 0);
}

// Slot 19 maps to row 35, whose callback removes that row while the time-out check is still
// running. The check must finish normally, with one call made and the row empty afterwards.
TEST_F(Pending, CallbacksMayClearTheirOwnRow) {
    qn_message_thread_set_callback(clear_own_row, reinterpret_cast<void*>(intptr_t(35)), nullptr,
                                   35);
    g_now = 0;
    qn_message_thread_req_begin(19);
    g_now = 3000;
    qn_message_thread_check_timeouts();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(qn_message_thread_get_callback(35, nullptr), 0);
}

TEST_F(Pending, DroppingTheBluetoothRowsLeavesTheOthers) {
    for (int32_t row = 0; row < QN_PENDING_ROWS; ++row) {
        qn_message_thread_set_callback(record_call, nullptr, nullptr, row);
    }
    qn_message_thread_drop_bt_callbacks();
    for (int32_t row = 0; row < QN_PENDING_ROWS; ++row) {
        // The dropped rows are not one continuous range: 26 and 28 lie between them and must keep
        // their callbacks.
        bool dropped =
            row == 21 || row == 22 || row == 23 || row == 24 || row == 25 || row == 27 || row == 29;
        EXPECT_EQ(qn_message_thread_get_callback(row, nullptr), dropped ? 0 : 1) << row;
    }
    // Row 44 is outside the table; clearing it changes nothing and hands the number back.
    EXPECT_EQ(qn_message_thread_clear_callback(44), 44);
    qn_message_thread_set_callback(record_call, nullptr, nullptr, 44);  // ignored
    EXPECT_EQ(qn_message_thread_get_callback(44, nullptr), 0);
}

}  // namespace
