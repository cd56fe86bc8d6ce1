// Software timers on a fake clock: base ticks after set, kill, re-arm and period changes (seen
// through when runs happen and what fires), runs that do not catch up, callbacks that change
// the table, the nine-timer limit and its log line, and the optional timer thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "quarn/system/system.h"

namespace {

uint32_t g_now = 0;
uint32_t fake_clock() { return g_now; }

std::string g_fired;  // ids of the callbacks run, in order, space-separated

void record(intptr_t id, void*) {
    if (!g_fired.empty()) g_fired += ' ';
    g_fired += std::to_string(id);
}

void record_and_kill_self(intptr_t id, void* user) {
    record(id, user);
    qn_timer_kill(id);
}

void record_kill_self_and_set_9(intptr_t id, void* user) {
    record(id, user);
    qn_timer_kill(id);
    qn_timer_set(9, 100, record, nullptr);
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(fake_clock);
        kill_all();
        g_now = 100000;
        qn_timer_tick();  // an empty table runs at once: this syncs the last run to now
        g_fired.clear();
    }
    void TearDown() override {
        kill_all();
        qn_set_tick_source(nullptr);
    }
    static void kill_all() {
        for (intptr_t id = 1; id <= 20; ++id) qn_timer_kill(id);
    }
    static std::string advance(uint32_t ms) {
        g_fired.clear();
        g_now += ms;
        qn_timer_tick();
        return g_fired;
    }
};

// A script of calls and runs. 'T' advances the clock by `value` ms, ticks once and checks what
// fired; the other steps call the timer functions with (id, value).
struct step {
    char op;  // S set, K kill, P set period, R restart, T tick
    intptr_t id;
    uint32_t value;
    const char* fired;
};

struct script {
    const char* what;
    std::vector<step> steps;
};

TEST_F(Timers, BaseTickFollowsTheTimersInUse) {
    const script scripts[] = {
        {"1000 and 250 give 250; after the kill, 1000",
         {{'S', 1, 1000, ""},
          {'S', 2, 250, ""},
          {'T', 0, 249, ""},
          {'T', 0, 1, "2"},
          {'T', 0, 250, "2"},
          {'T', 0, 250, "2"},
          {'T', 0, 250, "1 2"},
          {'K', 2, 0, ""},
          {'T', 0, 999, ""},
          {'T', 0, 1, "1"}}},
        {"a late run advances one base tick only",
         {{'S', 1, 1000, ""},
          {'S', 2, 250, ""},
          {'T', 0, 900, "2"},
          {'T', 0, 900, "2"},
          {'T', 0, 900, "2"},
          {'T', 0, 900, "1 2"}}},
        {"re-arming the only 250 ms timer with 200 gives 200",
         {{'S', 5, 250, ""}, {'S', 5, 200, ""}, {'T', 0, 199, ""}, {'T', 0, 1, "5"}}},
        {"a new period zeroes the elapsed time and recomputes the base",
         {{'S', 1, 300, ""},
          {'S', 2, 200, ""},
          {'T', 0, 100, ""},
          {'P', 2, 300, ""},
          {'T', 0, 299, ""},
          {'T', 0, 1, "1 2"}}},
        {"restart zeroes the elapsed time",
         {{'S', 1, 400, ""},
          {'S', 2, 200, ""},
          {'T', 0, 200, "2"},
          {'R', 1, 0, ""},
          {'T', 0, 200, "2"},
          {'T', 0, 200, "1 2"}}},
        {"period 0 fires on every call", {{'S', 3, 0, ""}, {'T', 0, 0, "3"}, {'T', 0, 0, "3"}}},
        {"periods 0 and 5 give a base of 1 (gcd with 0 is 1)",
         {{'S', 3, 0, ""}, {'S', 4, 5, ""}, {'T', 0, 1, "3"}, {'T', 0, 0, ""}}},
    };
    for (const script& s : scripts) {
        SetUp();
        ::testing::internal::CaptureStdout();  // the re-arm logs; checked elsewhere
        for (size_t i = 0; i < s.steps.size(); ++i) {
            const step& st = s.steps[i];
            switch (st.op) {
            case 'S':
                qn_timer_set(st.id, st.value, record, nullptr);
                break;
            case 'K':
                qn_timer_kill(st.id);
                break;
            case 'P':
                qn_timer_set_period(st.id, st.value);
                break;
            case 'R':
                qn_timer_restart(st.id);
                break;
            case 'T':
                EXPECT_EQ(advance(st.value), st.fired) << s.what << ", step " << i;
                break;
            }
        }
        ::testing::internal::GetCapturedStdout();
        TearDown();
    }
}

TEST_F(Timers, ReArmLogsAndKeepsTheSlot) {
    qn_timer_set(1, 100, record, nullptr);
    qn_timer_set(2, 100, record, nullptr);
    ::testing::internal::CaptureStdout();
    qn_timer_set(1, 100, record, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "(GUI:E)qn_timer: timer id=1 has used, reset timer.\n");
    EXPECT_EQ(advance(100), "1 2");
}

TEST_F(Timers, CallbackThatKillsItselfRestartsTheScanWithoutRepeats) {
    qn_timer_set(1, 100, record, nullptr);
    qn_timer_set(2, 100, record_and_kill_self, nullptr);
    qn_timer_set(3, 100, record, nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(advance(100), "1 2 3");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "(GUI:D)qn_timer: timer set or kill by self.\n");
    EXPECT_EQ(qn_timer_exists(2), 0);
    EXPECT_EQ(advance(100), "1 3");
}

TEST_F(Timers, TimerSetDuringARunWaitsForTheNextRun) {
    // Timer 1 leaves and timer 9 arrives in one callback: the count is unchanged but timers 2
    // and 3 have moved down a slot; neither may be passed over, and 9 waits for the next run.
    qn_timer_set(1, 100, record_kill_self_and_set_9, nullptr);
    qn_timer_set(2, 100, record, nullptr);
    qn_timer_set(3, 100, record, nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(advance(100), "1 2 3");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(advance(100), "2 3 9");
}

TEST_F(Timers, ATenthTimerIsRefusedAndSoIsARearmWhileNineRun) {
    for (intptr_t id = 1; id <= 9; ++id) qn_timer_set(id, 100, record, nullptr);
    ::testing::internal::CaptureStdout();
    qn_timer_set(10, 100, record, nullptr);
    qn_timer_set(1, 50, record, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "(GUI:E)qn_timer: no enough timer to used\n"
              "(GUI:E)qn_timer: no enough timer to used\n");
    EXPECT_EQ(qn_timer_exists(10), 0);
    EXPECT_EQ(advance(50), "");  // timer 1 kept its 100 ms
    EXPECT_EQ(advance(50), "1 2 3 4 5 6 7 8 9");
    qn_timer_kill(9);
    qn_timer_set(10, 100, record, nullptr);
    EXPECT_EQ(qn_timer_exists(10), 1);
}

// Clearing frees every slot: nine timers can be set again, and none of the old ones fires.
TEST_F(Timers, ClearingEmptiesTheTable) {
    for (intptr_t id = 1; id <= 9; ++id) qn_timer_set(id, 100, record, nullptr);
    qn_timer_clear();
    EXPECT_EQ(qn_timer_exists(1), 0);
    ::testing::internal::CaptureStdout();
    for (intptr_t id = 11; id <= 19; ++id) qn_timer_set(id, 100, record, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(advance(100), "11 12 13 14 15 16 17 18 19");
    qn_timer_clear();
}

TEST_F(Timers, SmallAnswers) {
    qn_timer_set(0, 100, record, nullptr);
    EXPECT_EQ(qn_timer_exists(0), 0);
    EXPECT_EQ(qn_timer_exists(42), 0);
    qn_timer_kill(42);  // not in use: nothing happens
    ::testing::internal::CaptureStdout();
    qn_timer_restart(42);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(GUI:E)qn_timer: not find timer 42.\n");
    qn_timer_set(4, 100, nullptr, nullptr);  // no callback: runs without calling anything
    EXPECT_EQ(advance(100), "");
    EXPECT_EQ(qn_timer_exists(4), 1);

    const int32_t gcd[][3] = {{0, 5, 1}, {5, 0, 1},        {12, 18, 6}, {18, 12, 6},
                              {7, 7, 7}, {1000, 250, 250}, {17, 5, 1}};
    for (const auto& g : gcd) EXPECT_EQ(qn_gcd(g[0], g[1]), g[2]) << g[0] << "," << g[1];
}

TEST_F(Timers, RecordAddressesServeAsIds) {
    struct owner {
        int hits = 0;
    } a, b;
    auto hit = [](intptr_t id, void* user) {
        EXPECT_EQ(reinterpret_cast<void*>(id), user);
        ++static_cast<owner*>(user)->hits;
    };
    qn_timer_set(reinterpret_cast<intptr_t>(&a), 100, hit, &a);
    qn_timer_set(reinterpret_cast<intptr_t>(&b), 100, hit, &b);
    advance(100);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);
    qn_timer_kill(reinterpret_cast<intptr_t>(&a));
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(&a)), 0);
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(&b)), 1);
    qn_timer_kill(reinterpret_cast<intptr_t>(&b));
}

// A timer whose run finishes a drawing (a list's covers, asked once it rests) keeps the screen
// from being taken for at rest (a scripted settle) from its set until it goes, whichever way it
// goes: its own callback's kill, a kill, a plain set of its id or a clear. A plain timer never
// counts, and a re-arm or a new period keeps the one count.
TEST_F(Timers, ATimerOwingADrawKeepsTheScreenBusyUntilItGoes) {
    ASSERT_EQ(qn_window_init(360, 480), 0);
    auto busy = [] { return qn_window_busy() != 0; };
    ASSERT_FALSE(busy());
    qn_timer_set(1, 100, record, nullptr);
    EXPECT_FALSE(busy()) << "a plain timer";
    qn_timer_set_owing_draw(2, 400, record_and_kill_self, nullptr);
    EXPECT_TRUE(busy());
    qn_timer_set_period(2, 300);
    EXPECT_EQ(advance(100), "1");
    EXPECT_EQ(advance(100), "1");
    EXPECT_TRUE(busy()) << "its draw is still to come";
    EXPECT_EQ(advance(100), "1 2");
    EXPECT_FALSE(busy()) << "killed by its own run";

    using ender = void (*)();
    const struct {
        const char* what;
        ender end;
    } ends[] = {
        {"a kill", [] { qn_timer_kill(3); }},
        {"a re-arm, then a kill",
         [] {
             qn_timer_set_owing_draw(3, 200, record, nullptr);
             qn_timer_kill(3);
         }},
        {"a plain set of its id",
         [] {
             qn_timer_set(3, 200, record, nullptr);
             qn_timer_kill(3);
         }},
        {"a clear", [] { qn_timer_clear(); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        ::testing::internal::CaptureStdout();  // a re-arm logs
        qn_timer_set_owing_draw(3, 200, record, nullptr);
        EXPECT_TRUE(busy());
        e.end();
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(busy());
    }
    qn_window_done();
}

std::atomic<int> g_thread_hits{0};

TEST(TimerThread, TicksTheTableUntilDone) {
    qn_timer_thread* thread = qn_timer_init();
    ASSERT_NE(thread, nullptr);
    qn_timer_set(
        7, 10, [](intptr_t, void*) { ++g_thread_hits; }, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_thread_hits < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(g_thread_hits.load(), 3);
    EXPECT_EQ(qn_timer_done(thread), nullptr);
    qn_timer_kill(7);
    EXPECT_EQ(qn_timer_done(nullptr), nullptr);
}

}  // namespace
