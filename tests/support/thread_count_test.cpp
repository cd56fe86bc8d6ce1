// The checks that a stop left nothing behind: a thread joined (or a descriptor closed) before
// the stop returned is not counted, however soon after the check; a thread the stop left
// running, even one that ends by itself a moment later or one that came while a thread of the
// baseline ended, or a descriptor left open, fails the check at once.
#include "tests/support/thread_count.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

TEST(ThreadCount, AJoinedThreadIsNotCountedRightAfterItsJoin) {
    const qn_test::thread_set before = qn_test::settled_threads();
    for (int i = 0; i < 500; ++i) {
        std::thread t([] {});
        t.join();
        ASSERT_TRUE(qn_test::no_more_threads(before)) << "round " << i;
    }
}

TEST(ThreadCount, AThreadLeftRunningByAStopFailsTheCheck) {
    const qn_test::thread_set before = qn_test::settled_threads();
    std::atomic<bool> leave{false};
    std::atomic<bool> gone{false};
    // A stop that detached its thread instead of joining it: the thread ends soon after.
    std::thread([&] {
        while (!leave.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gone = true;
    }).detach();
    EXPECT_FALSE(qn_test::no_more_threads(before));
    leave = true;
    ASSERT_TRUE(qn_test::eventually([&] { return gone.load(); }));
    // Waited for, the count comes back: a wait at the end would have let the stop pass.
    EXPECT_TRUE(qn_test::eventually([&] { return bool(qn_test::no_more_threads(before)); }));
}

// A thread of the baseline (another module's worker) ends while the stop runs: as many threads
// run after it as before, yet the one the stop left running is not one of them.
TEST(ThreadCount, AThreadLeftRunningFailsTheCheckWhenABaselineThreadEndedMeanwhile) {
    std::atomic<bool> end_old{false}, end_left{false};
    std::thread old_worker([&] {
        while (!end_old.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const qn_test::thread_set before = qn_test::settled_threads();
    std::thread left([&] {
        while (!end_left.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    end_old = true;
    old_worker.join();
    ASSERT_EQ(qn_test::thread_count(), int32_t(before.size())) << "as many as before";
    EXPECT_FALSE(qn_test::no_more_threads(before));
    end_left = true;
    left.join();
    EXPECT_TRUE(qn_test::no_more_threads(before));
}

TEST(ThreadCount, ADescriptorLeftOpenFailsTheCheck) {
    const int32_t before = qn_test::settled_descriptor_count();
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(qn_test::no_more_descriptors(before));
    ::close(fd);
    EXPECT_TRUE(qn_test::no_more_descriptors(before));
}

}  // namespace
