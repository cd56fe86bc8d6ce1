// Window records: top-level windows get a queue of 100 messages, child windows none; the lock
// operations work; freeing waits for a holder of the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "quarn/window/window.h"

namespace {

TEST(WindowRecord, TopLevelAndChildWindows) {
    qn_view root{};
    qn_window* top = qn_window_new(0, 10, 20, 300, 200, &root);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->kind, QN_WINDOW_TOP);
    EXPECT_EQ(top->x, 10);
    EXPECT_EQ(top->y, 20);
    EXPECT_EQ(top->width, 300);
    EXPECT_EQ(top->height, 200);
    EXPECT_EQ(top->root, &root);
    EXPECT_EQ(top->child_flag, 0);
    ASSERT_NE(top->queue, nullptr);
    EXPECT_EQ(top->queue->capacity, 100);

    qn_window* child = qn_window_new(7, 0, 0, 10, 10, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->kind, QN_WINDOW_CHILD);
    EXPECT_EQ(child->queue, nullptr);
    EXPECT_EQ(child->child_flag, 7);

    EXPECT_EQ(qn_window_free(top), 0);
    EXPECT_EQ(qn_window_free(child), 0);
    EXPECT_EQ(qn_window_free(nullptr), 0);
}

TEST(WindowRecord, FreeWaitsForTheHolderOfTheLock) {
    qn_window* w = qn_window_new(0, 0, 0, 1, 1, nullptr);
    ASSERT_EQ(w->lock(w), 0);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        qn_sleep(50);
        released = true;
        w->unlock(w);
    });
    qn_window_free(w);  // returns only once the holder let go
    EXPECT_TRUE(released.load());
    holder.join();
}

}  // namespace
