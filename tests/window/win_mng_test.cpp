// The window manager thread: start and stop (also repeatedly, and a refused second start),
// forwarding of codes 0..1023 to the running activity's window under its lock, and dropping of
// everything else. The activity's window services are faked here.
#include <gtest/gtest.h>

#include <atomic>

#include "quarn/window/window.h"
#include "tests/support/wait.h"

namespace {

qn_window* g_current = nullptr;
std::atomic<int32_t> g_locks{0};
std::atomic<int32_t> g_unlocks{0};

qn_window* lock_current(void) {
    if (!g_current) return nullptr;
    g_current->lock(g_current);
    ++g_locks;
    return g_current;
}

int32_t unlock_current(qn_window* window) {
    ++g_unlocks;
    return window->unlock(window);
}

const qn_win_mng_hooks kHooks = {.lock_window = lock_current, .unlock_window = unlock_current};

// Waits until the manager has read everything from its source queue, then stops it: the stop
// joins the manager's thread, so the last message read has been forwarded or dropped as well.
bool drained(qn_messager* q) {
    const bool read = qn_test::eventually([q] { return q->read_index == q->write_index; },
                                          qn_test::kGuard, std::chrono::milliseconds(5));
    qn_win_mng_stop();
    return read;
}

class WinMng : public ::testing::Test {
protected:
    void SetUp() override {
        source = qn_messager_open(QN_GUI_QUEUE_SLOTS);
        window = qn_window_new(0, 0, 0, 360, 480, nullptr);
        g_current = window;
        g_locks = g_unlocks = 0;
        qn_win_mng_set_hooks(&kHooks);
    }
    void TearDown() override {
        qn_win_mng_stop();
        qn_win_mng_set_hooks(nullptr);
        g_current = nullptr;
        qn_window_free(window);
        qn_messager_close(source);
    }
    qn_messager* source = nullptr;
    qn_window* window = nullptr;
};

TEST_F(WinMng, StartRefusesNullAndASecondStart) {
    EXPECT_EQ(qn_win_mng_start(nullptr), -1);
    ASSERT_EQ(qn_win_mng_start(source), 0);
    EXPECT_EQ(qn_win_mng_start(source), -1);
    qn_win_mng_stop();
    qn_win_mng_stop();  // a second stop finds nothing to do
    ASSERT_EQ(qn_win_mng_start(source), 0);
}

TEST_F(WinMng, ForwardsCodesUpTo1023AndDropsTheRest) {
    ASSERT_EQ(qn_win_mng_start(source), 0);
    const int32_t codes[] = {0, 5, 1023, 1024, 16384, 20000, -1};
    for (int32_t code : codes) EXPECT_EQ(qn_win_mng_post_message(code, code * 2, 9), 0);
    ASSERT_TRUE(drained(source));

    std::vector<int32_t> got;
    qn_gui_msg msg{};
    while (qn_messager_read(window->queue, &msg, sizeof msg) == 0) {
        got.push_back(msg.code);
        EXPECT_EQ(msg.first, msg.code * 2);
        EXPECT_EQ(msg.second, 9);
    }
    EXPECT_EQ(got, (std::vector<int32_t>{0, 5, 1023}));
    EXPECT_EQ(g_locks.load(), 3);
    EXPECT_EQ(g_unlocks.load(), 3);
}

TEST_F(WinMng, WithoutAWindowMessagesAreDropped) {
    g_current = nullptr;
    ASSERT_EQ(qn_win_mng_start(source), 0);
    qn_win_mng_post_message(3, 0, 0);
    ASSERT_TRUE(drained(source));
    qn_gui_msg msg{};
    EXPECT_EQ(qn_messager_read(window->queue, &msg, sizeof msg), -1);
}

TEST_F(WinMng, ReadAndPostNeedAQueue) {
    qn_gui_msg msg{};
    EXPECT_EQ(qn_win_mng_read(&msg, sizeof msg), -1);
    EXPECT_EQ(qn_win_mng_post(&msg), -1);
}

TEST_F(WinMng, StopsPromptlyManyTimes) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(qn_win_mng_start(source), 0);
        qn_win_mng_post_message(1, 0, 0);
        qn_win_mng_stop();
    }
}

}  // namespace
