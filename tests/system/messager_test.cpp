// qn_messager: the N-1 capacity, FIFO order, reads that ask for more or less than was written,
// the error answers, several writers against one reader through a small queue, and a reader
// that sleeps until a post or its stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "quarn/system/system.h"

namespace {

TEST(Messager, CapacityNHoldsNMinusOneInOrder) {
    for (int32_t capacity : {1, 2, 128}) {
        qn_messager* q = qn_messager_open(capacity);
        ASSERT_NE(q, nullptr);
        for (int32_t i = 0; i < capacity - 1; ++i) ASSERT_EQ(qn_messager_write(q, &i, 4), 0);
        int32_t extra = -1;
        EXPECT_EQ(qn_messager_write(q, &extra, 4), -1) << capacity;
        if (capacity > 1) {
            int32_t got = -1;
            EXPECT_EQ(qn_messager_read(q, &got, 4), 0);
            EXPECT_EQ(got, 0);
            EXPECT_EQ(qn_messager_write(q, &extra, 4), 0);  // a read frees one slot
            for (int32_t i = 1; i < capacity; ++i) {
                ASSERT_EQ(qn_messager_read(q, &got, 4), 0);
                ASSERT_EQ(got, i == capacity - 1 ? -1 : i);
            }
        }
        int32_t untouched = 1234;
        EXPECT_EQ(qn_messager_read(q, &untouched, 4), -1);
        EXPECT_EQ(untouched, 1234);
        qn_messager_close(q);
    }
}

TEST(Messager, ReadCopiesWhatWasWrittenAndZerosTheRest) {
    qn_messager* q = qn_messager_open(4);
    const char text[] = "abcdef";
    ASSERT_EQ(qn_messager_write(q, text, 3), 0);
    ASSERT_EQ(qn_messager_write(q, text, 6), 0);
    char wide[16];
    std::memset(wide, 'x', sizeof wide);
    ASSERT_EQ(qn_messager_read(q, wide, sizeof wide), 0);  // asks for more than was written
    EXPECT_EQ(std::memcmp(wide, "abc", 3), 0);
    for (size_t i = 3; i < sizeof wide; ++i) EXPECT_EQ(wide[i], 0) << i;
    char narrow[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(qn_messager_read(q, narrow, 2), 0);  // asks for less: the rest is dropped
    EXPECT_EQ(std::memcmp(narrow, "abxx", 4), 0);
    qn_messager_close(q);
}

TEST(Messager, ErrorAnswersAndClear) {
    int32_t v = 0;
    EXPECT_EQ(qn_messager_write(nullptr, &v, 4), -1);
    EXPECT_EQ(qn_messager_read(nullptr, &v, 4), -1);
    qn_messager_close(nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_messager_clear(nullptr), -1);
    EXPECT_EQ(qn_messager_open(0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "(GUI:E)qn_messager: qn_messager_clear error!\n"
              "(GUI:E)qn_messager: qn_messager_open error!\n");

    qn_messager* q = qn_messager_open(8);
    for (int32_t i = 0; i < 5; ++i) qn_messager_write(q, &i, 4);
    EXPECT_EQ(qn_messager_clear(q), 0);
    EXPECT_EQ(qn_messager_read(q, &v, 4), -1);
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(qn_messager_write(q, &i, 4), 0);  // all room back
    qn_messager_close(q);  // frees the seven still queued (the leak checker watches)
}

// Each message names its writer and sequence number and fills the rest with a pattern made of
// both, so a torn, lost, doubled or reordered message is caught by the single reader.
struct stress_msg {
    int32_t writer;
    int32_t seq;
    uint8_t fill[40];
};

void fill_for(stress_msg* m) {
    for (size_t i = 0; i < sizeof m->fill; ++i) m->fill[i] = uint8_t(m->writer * 31 + m->seq + i);
}

TEST(Messager, ManyWritersOneReaderEveryMessageOnceAndWhole) {
    constexpr int32_t kWriters = 4;
    constexpr int32_t kEach = 3000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto expired = [&] { return std::chrono::steady_clock::now() > deadline; };

    qn_messager* q = qn_messager_open(8);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int32_t w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int32_t s = 0; s < kEach && !stop; ++s) {
                stress_msg m{w, s, {}};
                fill_for(&m);
                while (qn_messager_write(q, &m, sizeof m) != 0) {  // full: try again
                    if (stop) return;
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int32_t> next_seq(kWriters, 0);
    int32_t received = 0;
    bool intact = true;
    while (received < kWriters * kEach && !expired()) {
        stress_msg m;
        if (qn_messager_read(q, &m, sizeof m) != 0) {
            std::this_thread::yield();
            continue;
        }
        stress_msg want{m.writer, m.seq, {}};
        fill_for(&want);
        intact = intact && m.writer >= 0 && m.writer < kWriters && m.seq == next_seq[m.writer] &&
                 std::memcmp(&m, &want, sizeof m) == 0;
        if (!intact) break;
        ++next_seq[m.writer];
        ++received;
    }
    stop = true;
    for (auto& t : writers) t.join();
    EXPECT_TRUE(intact);
    EXPECT_EQ(received, kWriters * kEach);
    stress_msg left;
    EXPECT_EQ(qn_messager_read(q, &left, sizeof left), -1);  // nothing doubled
    qn_messager_close(q);
}

// A reader that sleeps in the queue between messages, as the worker threads do.
struct sleeping_reader {
    qn_messager* queue;
    std::atomic<int32_t> stop{0};
    std::atomic<int32_t> received{0};
    std::future<void> done;

    explicit sleeping_reader(qn_messager* q) : queue(q) {
        done = std::async(std::launch::async, [this] {
            int32_t m = 0;
            while (stop.load() == 0) {
                if (qn_messager_read(queue, &m, sizeof m) == 0) {
                    ++received;
                    continue;
                }
                qn_messager_wait_unless(queue, &stop, QN_WAIT_FOREVER);
            }
        });
    }
    bool stopped() {
        stop = 1;
        qn_messager_wake(queue);
        return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
};

bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(Messager, ASleepingReaderWakesForEachPostAndForItsStop) {
    qn_messager* q = qn_messager_open(4);
    sleeping_reader reader(q);
    for (int32_t i = 1; i <= 20; ++i) {
        ASSERT_EQ(qn_messager_write(q, &i, sizeof i), 0);
        ASSERT_TRUE(eventually([&] { return reader.received.load() == i; }))
            << "post " << i << " was not taken";
    }
    EXPECT_TRUE(reader.stopped()) << "the stop did not wake the reader";
    qn_messager_close(q);
}

TEST(Messager, AStopRightAfterTheStartIsNeverLost) {
    qn_messager* q = qn_messager_open(4);
    for (int32_t round = 0; round < 300; ++round) {
        sleeping_reader reader(q);
        if (round % 2) std::this_thread::yield();  // stops before and after the reader sleeps
        ASSERT_TRUE(reader.stopped()) << "round " << round;
    }
    EXPECT_EQ(qn_messager_wait_unless(q, nullptr, 0), 0);
    qn_messager_close(q);
}

}  // namespace
