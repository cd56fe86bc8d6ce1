// The link context without a controller's wire: the flags and texts, the connect gate, the
// value maps, the close wait's bound and the play-state wait on its worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/bluetooth_orlo/bluetooth_orlo.h"

namespace {

// Drives the link context through hooks that stand in for the player, the sleep and the link
// setting. The hook lambdas capture nothing, so they and the tests meet in these globals: a test
// sets g_setting or g_hold, calls the context, then reads how often the hooks ran. They are atomic
// because hooks also run on the context's worker and on helper threads while the test thread reads
// them. SetUp resets them before it creates a context.
std::atomic<int32_t> g_sleeps{0};
std::atomic<int32_t> g_setting{1};
std::atomic<int32_t> g_polls{0};
std::atomic<bool> g_hold{false};  // holds the waits' sleeps until the test lets them go

bluetooth_orlo_hooks test_hooks() {
    return {
        .player_state = [] {
            ++g_polls;
            return int32_t(7);  // never the state asked for
        },
        .record_begin_ms = nullptr,
        .send_track_change = nullptr,
        .sleep_ms =
            [](uint32_t) {
                // Counted before the hold, so a sleep that is held shut already shows in g_sleeps.
                ++g_sleeps;
                while (g_hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // The pause gives other threads time to act. In the early disconnect case the
                // leaver acts at the third sleep, and 28 sleeps of at least 2 ms, about 56 ms,
                // pass before the count could reach 31.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
        .link_setting = [] { return g_setting.load(); },
        .send_cover = nullptr,
        .disconnected = nullptr,
    };
}

class LinkContext : public testing::Test {
protected:
    void SetUp() override {
        g_sleeps = 0;
        g_polls = 0;
        g_setting = 1;
        g_hold = false;
        const bluetooth_orlo_hooks h = test_hooks();
        bluetooth_orlo_set_hooks(&h);
        // A failed ASSERT here keeps the test body from running without a context; TearDown still
        // runs.
        ASSERT_EQ(bluetooth_orlo_context_create(), 0);
    }
    void TearDown() override {
        // The context goes first, so the hooks are still installed while it is being released.
        bluetooth_orlo_context_release();
        bluetooth_orlo_set_hooks(nullptr);
    }
    const ol_event* events = bluetooth_orlo_connect_callbacks();
};

// A plain TEST skips the fixture's SetUp, so no context exists here.
TEST(LinkContextAbsent, AnswersNothing) {
    for (int32_t kind : {0, 1, 2, 5}) EXPECT_EQ(bluetooth_orlo_get(kind), 0);
    EXPECT_EQ(bluetooth_orlo_get_text(2), nullptr);
    EXPECT_EQ(bluetooth_orlo_connect_callbacks()->on_connect(0), -1);
    // These two return nothing; the check is that they come back without a context to work on.
    bluetooth_orlo_close_wait();
    bluetooth_orlo_play_state_changed(1);
}

TEST_F(LinkContext, FlagsTextsAndTheGate) {
    // SetUp already made the context, so a second create is refused and the first one stays in
    // use.
    EXPECT_EQ(bluetooth_orlo_context_create(), -1);
    // The setting is asked at connect time: the same context refuses with 0 and accepts once the
    // hook answers 1. A refused connect leaves flag 0 clear.
    g_setting = 0;
    EXPECT_EQ(events->on_connect(0), -1);
    EXPECT_EQ(bluetooth_orlo_get(0), 0);
    g_setting = 1;
    EXPECT_EQ(events->on_connect(0), 0);
    EXPECT_EQ(bluetooth_orlo_get(0), 1);
    bluetooth_orlo_set_transfer(1);
    EXPECT_EQ(bluetooth_orlo_get(1), 1);
    EXPECT_EQ(bluetooth_orlo_get(5), 0);

    const std::u16string long_text(400, u'k');
    // A text that is too long is cut, not refused: 400 units go in, the call still returns 0, and
    // 260 are kept.
    EXPECT_EQ(bluetooth_orlo_set_text(2, long_text.c_str()), 0);
    ASSERT_NE(bluetooth_orlo_get_text(2), nullptr);
    EXPECT_EQ(std::u16string(bluetooth_orlo_get_text(2)), long_text.substr(0, 260));
    // Kind 1 takes no text here, and the text of kind 2 must keep its 260 units.
    bluetooth_orlo_set_text(1, u"ignored");
    EXPECT_EQ(std::u16string(bluetooth_orlo_get_text(2)).size(), 260u);
    // After a reset the text is empty but not null, which the string built from it below depends
    // on.
    bluetooth_orlo_reset_data("1#1@[01]");
    EXPECT_EQ(std::u16string(bluetooth_orlo_get_text(2)), u"");

    EXPECT_EQ(events->on_disconnect(0), 0);
    EXPECT_EQ(bluetooth_orlo_get(0), 0);
}

TEST_F(LinkContext, ValueMaps) {
    // Only 0 and 1 have values of their own among these states; 2, the unknown 9 and the negative
    // -1 share 3.
    const std::pair<int32_t, uint8_t> states[] = {{0, 1}, {1, 2}, {2, 3}, {9, 3}, {-1, 3}};
    for (const auto& [state, value] : states) EXPECT_EQ(bluetooth_orlo_play_state_value(state), value);
    // The values do not follow the order of the modes (3 gives 2, 1 gives 3), and a mode outside 0
    // to 3 gives 0, unlike the fallback of 3 for states.
    const std::pair<int32_t, uint8_t> modes[] = {{0, 1}, {1, 3}, {2, 4}, {3, 2}, {4, 0}, {-1, 0}};
    for (const auto& [mode, value] : modes) EXPECT_EQ(bluetooth_orlo_play_mode_value(mode), value);
}

TEST_F(LinkContext, CloseWaitIsBounded) {
    // No controller: back at once.
    bluetooth_orlo_close_wait();
    EXPECT_EQ(g_sleeps.load(), 0);
    // A silent one: 31 sleeps.
    ASSERT_EQ(events->on_connect(0), 0);
    bluetooth_orlo_close_wait();
    EXPECT_EQ(g_sleeps.load(), 31);
    // A disconnect during the wait ends it early.
    g_sleeps = 0;
    // Waiting for three sleeps puts the disconnect inside the close wait; an earlier one would
    // only repeat the case with no controller.
    std::thread leaver([this] {
        while (g_sleeps.load() < 3) std::this_thread::yield();
        events->on_disconnect(0);
    });
    bluetooth_orlo_close_wait();
    leaver.join();
    // Only an upper bound, since how many sleeps follow the third depends on scheduling.
    EXPECT_LT(g_sleeps.load(), 31);
    EXPECT_EQ(bluetooth_orlo_get(0), 0);
}

TEST_F(LinkContext, PlayStateWaitRunsOffTheCallersThread) {
    ASSERT_EQ(events->on_connect(0), 0);
    // With the worker's wait held shut the caller is back all the same.
    g_hold = true;
    auto posted = std::async(std::launch::async, [] {
        bluetooth_orlo_play_state_changed(1);
        bluetooth_orlo_play_state_changed(0);
    });
    // EXPECT rather than ASSERT, so that a failure still reaches the line that clears g_hold.
    // Returning early would destroy the future, which blocks until its task ends, and a task stuck
    // in a held sleep never would.
    EXPECT_EQ(posted.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the caller waited for the player's state";
    g_hold = false;
    posted.wait();
    // Let go, the worker polls the player 101 times per state.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The player hook answers 7, so neither state is ever met and both waits run to their bound: 2
    // x 101 = 202 polls. If the deadline ends the loop first, the check below fails with the
    // smaller count.
    while (g_polls.load() < 202 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(g_polls.load(), 202);
}

}  // namespace
