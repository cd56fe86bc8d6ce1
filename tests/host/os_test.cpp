/*
 * Checks the host layer's C interface through its return values and side effects: events, tick,
 * heap, log, span clamp, hex dump and module threads. The event and thread tests run real threads
 * and use short sleeps and atomics to see who got through and when. The tick source and the log
 * target belong to the whole process, so a test that changes one sets it back before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "quarn/host/host.h"
#include "tests/support/thread_count.h"
#include "tests/support/wait.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Events, TimeOutZeroTakesASetEventAndResetsIt) {
    // The argument is the starting state: 1 starts the event set, so the first lock takes it at
    // once. A lock answers 0 when it got the event, 1 on time-out and -1 for a null handle.
    qn_mutex m = qn_mutex_create(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(qn_mutex_lock(m, 0), 0);
    EXPECT_EQ(qn_mutex_lock(m, 0), 1);  // reset now: time-out at once
    EXPECT_EQ(qn_mutex_lock(m, 20), 1);
    qn_mutex_unlock(m);
    qn_mutex_unlock(m);  // setting a set event twice still lets only one waiter through
    EXPECT_EQ(qn_mutex_lock(m, 0), 0);
    EXPECT_EQ(qn_mutex_lock(m, 0), 1);
    qn_mutex_destroy(m);
    EXPECT_EQ(qn_mutex_lock(nullptr, 0), -1);
}

TEST(Events, ResetSignalBlocksUntilAnotherThreadRaisesIt) {
    qn_mutex signal = qn_mutex_create(0);
    std::atomic<bool> raised{false};
    std::thread raiser([&] {
        qn_sleep(30);
        // Stored before the signal is raised, so the waiter is sure to see it; the other order
        // could let the check below run first.
        raised = true;
        qn_mutex_unlock(signal);
    });
    EXPECT_EQ(qn_mutex_lock(signal, QN_WAIT_FOREVER), 0);
    EXPECT_TRUE(raised.load());
    raiser.join();
    qn_mutex_destroy(signal);
}

TEST(Events, OneReleaseLetsExactlyOneWaiterThrough) {
    qn_mutex lock = qn_mutex_create(0);
    std::atomic<int> taken{0};
    // The comparison adds 1 for a lock that got through and 0 for one that timed out, so the loser
    // ends by itself after 300 ms and the joins cannot hang.
    std::thread a([&] { taken += qn_mutex_lock(lock, 300) == 0; });
    std::thread b([&] { taken += qn_mutex_lock(lock, 300) == 0; });
    qn_sleep(20);
    qn_mutex_unlock(lock);
    a.join();
    b.join();
    EXPECT_EQ(taken.load(), 1);
    qn_mutex_destroy(lock);
}

uint32_t g_fake_now = 0;
uint32_t fake_tick() { return g_fake_now; }

TEST(Tick, DifferencesStayRightAcrossTheWrap) {
    qn_set_tick_source(fake_tick);
    g_fake_now = 0xFFFFFF00u;
    uint32_t before = qn_get_tick_count();
    // 0xFFFFFF00 + 0x200 leaves 0x100 in 32 bits, so the later tick is the smaller number, yet the
    // unsigned difference is still 0x200.
    g_fake_now += 0x200;  // wraps
    uint32_t after = qn_get_tick_count();
    EXPECT_LT(after, before);
    EXPECT_EQ(after - before, 0x200u);
    EXPECT_EQ(qn_get_tick_seconds(), after / 1000u);
    // Null puts back a clock that runs by itself; the lower bound sits 5 ms under the sleep to
    // allow for a coarse timer.
    qn_set_tick_source(nullptr);
    uint32_t a = qn_get_tick_count();
    qn_sleep(25);
    uint32_t b = qn_get_tick_count();
    EXPECT_GE(b - a, 20u);
    EXPECT_LT(b - a, 2000u);
}

TEST(Heap, FreeOfNullAndReallocKeepContents) {
    qn_free(nullptr);
    auto* p = static_cast<char*>(qn_realloc(nullptr, 4));
    ASSERT_NE(p, nullptr);
    std::snprintf(p, 4, "abc");
    p = static_cast<char*>(qn_realloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    qn_free(p);
}

TEST(Log, RecordsHaveTheirPrefixesAndAnswerTheTextLength) {
    std::string path = ::testing::TempDir() + "qn_log_test.txt";
    qn_log_open(path.c_str());
    EXPECT_EQ(qn_log_debug("x", "%s\n", ""), 1);
    // The answer counts the formatted text without its prefix: "n=42" and the newline make 5.
    EXPECT_EQ(qn_log_info("win32", "n=%d\n", 42), 5);
    EXPECT_EQ(qn_log_warn("t", "w\n"), 2);
    EXPECT_EQ(qn_log_error("t", "e\n"), 2);
    EXPECT_EQ(qn_log_print(3, "t", "p\n"), 2);
    std::string long_text(3000, 'a');
    EXPECT_EQ(qn_log_debug("long", "%s", long_text.c_str()), 1023);  // cut, never overrun
    qn_log_close();
    qn_log_open("stdout");
    // The plain print carries no level letter, and the cut record ends without a newline.
    std::string expected = "(GUI:D)x: \n(GUI:I)win32: n=42\n(GUI:W)t: w\n(GUI:E)t: e\n(GUI)t: p\n"
                           "(GUI:D)long: " + std::string(1023, 'a');
    EXPECT_EQ(read_file(path), expected);
    std::remove(path.c_str());
}

TEST(Log, AnUnopenableFileFallsBackToStandardOutput) {
    qn_log_open("/nonexistent-dir/x/log.txt");
    ::testing::internal::CaptureStdout();
    qn_log_debug("tag", "hello\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(GUI:D)tag: hello\n");
    qn_log_open("stdout");
}

TEST(Clamp, SpanExamples) {
    struct row {
        // The result is the length held between low - start and high - start, so that start +
        // length stays in the range: 100 + 80 passes 150 and leaves 50, while 100 + 10 falls short
        // of 120 and grows to 20.
        int32_t start, low, high, length, expected;
    } rows[] = {{100, 0, 150, 80, 50}, {100, 120, 300, 10, 20}, {0, 0, 100, 40, 40}};
    for (const row& r : rows) {
        int32_t out = -1;
        qn_clamp_span(r.start, r.low, r.high, r.length, &out);
        EXPECT_EQ(out, r.expected) << r.start << "," << r.low << "," << r.high << "," << r.length;
    }
}

TEST(HexDump, PartialLinePadsMissingBytes) {
    unsigned char bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = uint8_t(0x41 + i);
    ::testing::internal::CaptureStdout();
    qn_hex_dump(0x100, bytes, 20);
    std::string out = ::testing::internal::GetCapturedStdout();
    // The second line has 4 of its 16 bytes; the 12 missing ones take three columns each, hence 36
    // spaces before the text.
    std::string second = "00000110  51 52 53 54 " + std::string(36, ' ') + "QRST\n";
    EXPECT_NE(out.find("00000100  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 "
                       "ABCDEFGHIJKLMNOP\n"),
              std::string::npos);
    EXPECT_NE(out.find(second), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
}

struct worker {
    qn_module_thread thread;
    std::atomic<int> turns{0};
    std::atomic<bool> ended{false};  // out of its loop, about to leave
};

void worker_body(void* arg) {
    auto* w = static_cast<worker*>(arg);
    qn_module_thread_enter(&w->thread, "test_worker");
    while (!w->thread.quit) {
        ++w->turns;
        qn_sleep(1);
    }
    w->ended = true;
    qn_module_thread_leave(&w->thread);
}

// A thread that still has steps to take after its done signal (here a pause): the stop returns
// only once it has ended, so nothing of the module runs on.
void late_worker_body(void* arg) {
    worker_body(arg);
    qn_sleep(200);
}

TEST(ModuleThread, StartWaitsForTheThreadAndStopWaitsForItsEnd) {
    for (const qn_thread_entry body : {worker_body, late_worker_body}) {
        // Taken before the start, so that a thread which outlives the stop shows up as an extra
        // one.
        const qn_test::thread_set before = qn_test::settled_threads();
        worker w;
        ASSERT_EQ(qn_module_thread_start(&w.thread, "test", body, &w, 0), 0);
        // Without this wait the stop could come before the loop's first turn, and the test would
        // not show that the body ran.
        EXPECT_TRUE(qn_test::eventually([&] { return w.turns.load() > 0; }));
        qn_module_thread_stop(&w.thread);
        EXPECT_TRUE(w.ended.load());
        EXPECT_TRUE(qn_test::no_more_threads(before)) << "the thread runs on after its stop";
        EXPECT_EQ(w.thread.stack, nullptr);
        EXPECT_EQ(w.thread.done_signal, nullptr);
    }
}

}  // namespace
