#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <utility>
#include <vector>

#include "quarn/device/device.h"
#include "quarn/input/input.h"
#include "tests/support/wait.h"

namespace {

struct posted {
    int32_t code;
    intptr_t first;
    intptr_t second;
    uint32_t tick;
};

// The posted messages are exactly these codes for these keys, in this order.
void expect_keys(const std::vector<posted>& got,
                 std::initializer_list<std::pair<int32_t, uint32_t>> want) {
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (const auto& [code, key] : want) {
        EXPECT_EQ(got[i].code, code) << "message " << i;
        EXPECT_EQ(got[i].first, intptr_t(key)) << "message " << i;
        ++i;
    }
}

// A still clock that only the test moves: scripted keys fall due at exact ticks whatever the
// machine's load.
std::atomic<uint32_t> g_now{1000};
uint32_t still_clock() { return g_now.load(); }

// Bounds only a hang: under load the key thread may take a long time to run.
void wait_for_key_thread() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!qn_ial_idle()) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "key thread never caught up";
        qn_sleep(1);
    }
}

class KeyThread : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(still_clock);
        qn_class_init();
        ASSERT_EQ(qn_event_win32_register(), 0);
        queue = qn_gui_queue_create();
        ASSERT_NE(queue, nullptr);
        ASSERT_EQ(qn_window_init(360, 480), 0);
        qn_null_host_clear();
        ASSERT_EQ(qn_ial_init(queue), 0);
    }
    void TearDown() override {
        qn_ial_done();
        qn_window_done();
        qn_gui_queue_destroy();
        qn_event_win32_unregister();
        qn_set_tick_source(nullptr);
    }
    // Moves the clock on 1 ms at a time for `ms` plus a margin, playing every scripted message
    // as it falls due and letting the key thread take each one before the clock moves on, then
    // takes what was posted.
    std::vector<posted> pump(uint32_t ms) {
        ms += 70;
        for (uint32_t step = 0; step <= ms; ++step) {
            qn_host_msg msg{};
            while (qn_window_peek(&msg) != 0) wait_for_key_thread();
            g_now += 1;
        }
        return take();
    }
    std::vector<posted> take() {
        wait_for_key_thread();
        std::vector<posted> out;
        qn_gui_msg msg;
        while (qn_messager_read(queue, &msg, sizeof msg) == 0)
            out.push_back({msg.code, msg.first, msg.second, msg.tick});
        return out;
    }
    void press_release(uint32_t vk) {
        qn_null_host_push(QN_WM_KEYDOWN, vk, 1);
        qn_null_host_push_at(qn_get_tick_count() + 80, QN_WM_KEYUP, vk, 1);
    }
    qn_messager* queue = nullptr;
};

TEST_F(KeyThread, PressAndReleasePostDownAndUp) {
    press_release(13);
    std::vector<posted> got = pump(80);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, QN_MSG_KEY_DOWN);
    EXPECT_EQ(got[0].first, intptr_t(QN_KEY_PLAY));
    EXPECT_NE(got[0].tick, 0u);
    EXPECT_EQ(got[1].code, QN_MSG_KEY_UP);
    EXPECT_EQ(got[1].first, intptr_t(QN_KEY_PLAY));
}

TEST_F(KeyThread, APressAndReleaseBetweenTwoTurnsAreBothPosted) {
    // Both reach the source before the key thread's next turn, as when that thread runs late.
    qn_null_host_push(QN_WM_KEYDOWN, 38, 1);
    qn_null_host_push(QN_WM_KEYUP, 38, 1);
    qn_null_host_push(QN_WM_KEYDOWN, 40, 1);
    qn_host_msg msg{};
    while (qn_window_peek(&msg) != 0) {
    }
    expect_keys(take(), {{QN_MSG_KEY_DOWN, QN_KEY_PREV},
                         {QN_MSG_KEY_UP, QN_KEY_PREV},
                         {QN_MSG_KEY_DOWN, QN_KEY_NEXT}});
}

TEST_F(KeyThread, ClosingTheWindowPressesBack) {
    qn_null_host_push(QN_WM_CLOSE, 0, 0);
    std::vector<posted> got = pump(30);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, QN_MSG_KEY_DOWN);
    EXPECT_EQ(got[0].first, intptr_t(QN_KEY_BACK));
    // No finger holds that Back: the key thread's own turns give it no long press or repeats
    // (a quiet check: a late thread only makes it weaker).
    g_now += 2000;
    qn_sleep(100);
    EXPECT_TRUE(take().empty());
}

TEST_F(KeyThread, HeldKeyGivesOneLongPressThenSpacedRepeats) {
    uint32_t start = qn_get_tick_count() + 5;
    qn_null_host_hold_key(40, start, 1200, 250, 30);
    std::vector<posted> got = pump(1300);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.front().code, QN_MSG_KEY_DOWN);
    EXPECT_EQ(got.back().code, QN_MSG_KEY_UP);
    int longs = 0, repeats = 0;
    uint32_t down_tick = got.front().tick, last_repeat = 0;
    for (const posted& p : got) {
        EXPECT_EQ(p.first, intptr_t(QN_KEY_NEXT));
        if (p.code == QN_MSG_KEY_LONG) {
            ++longs;
            EXPECT_GE(p.tick - down_tick, 500u);
            EXPECT_EQ(repeats, 0);
        }
        if (p.code == QN_MSG_KEY_REPEAT) {
            EXPECT_GT(p.tick - down_tick, 630u);
            if (repeats) {
                EXPECT_GE(p.tick - last_repeat, 100u);
            }
            last_repeat = p.tick;
            ++repeats;
        }
    }
    EXPECT_EQ(longs, 1);
    EXPECT_GE(repeats, 3);
    EXPECT_LE(repeats, 6);  // 570 ms of repeats at least 100 ms apart
}

// Without the host's auto-repeat the key thread's own turns (every 10 ms while a key is held)
// give the long press and then repeats 100 ms apart, each once its time has come.
TEST_F(KeyThread, WithoutAutoRepeatAHeldKeyStillGivesItsLongPressAndRepeats) {
    const uint32_t start = qn_get_tick_count();
    qn_null_host_hold_key(38, start, 900, 0, 0);
    std::vector<posted> got;
    auto gather = [&] {
        std::vector<posted> more = take();
        got.insert(got.end(), more.begin(), more.end());
    };
    auto count = [&](int32_t code) {
        return std::count_if(got.begin(), got.end(),
                             [&](const posted& p) { return p.code == code; });
    };
    qn_host_msg msg{};
    while (qn_window_peek(&msg) != 0) wait_for_key_thread();
    gather();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, QN_MSG_KEY_DOWN);

    struct step {
        uint32_t at;
        int32_t code;
        int64_t total;
    };
    for (const step& s : {step{520, QN_MSG_KEY_LONG, 1}, step{700, QN_MSG_KEY_REPEAT, 1},
                          step{800, QN_MSG_KEY_REPEAT, 2}}) {
        g_now = start + s.at;
        EXPECT_TRUE(qn_test::eventually([&] {
            gather();
            return count(s.code) == s.total;
        })) << "nothing at "
            << s.at << " ms";
    }
    for (const posted& p : got) {
        EXPECT_EQ(p.first, intptr_t(QN_KEY_PREV));
        if (p.code == QN_MSG_KEY_REPEAT) {
            EXPECT_GT(p.tick - start, 630u);
        }
    }
    std::vector<posted> rest = pump(100);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().code, QN_MSG_KEY_UP);
}

TEST_F(KeyThread, ASecondKeyReplacesTheFirst) {
    qn_null_host_push(QN_WM_KEYDOWN, 38, 1);
    qn_null_host_push_at(qn_get_tick_count() + 80, QN_WM_KEYDOWN, 40, 1);
    expect_keys(pump(100), {{QN_MSG_KEY_DOWN, QN_KEY_PREV},
                            {QN_MSG_KEY_DOWN, QN_KEY_NEXT},
                            {QN_MSG_KEY_UP, QN_KEY_PREV}});
}

TEST_F(KeyThread, DeviceKeysPostTheirMessagesOnRelease) {
    struct row {
        uint32_t vk;
        int32_t code;
        intptr_t first;
        intptr_t second;
    } rows[] = {
        {45, QN_MSG_OTG_INSERT, 0, 0},
        {46, QN_MSG_OTG_REMOVE, 0, 0},      {96, QN_MSG_JACK0_INSERT, 0, 0},
        {97, QN_MSG_JACK0_REMOVE, 0, 0},    {99, QN_MSG_JACK1_REMOVE, 0, 0},
        {100, QN_MSG_JACK2_INSERT, 0, 0},   {103, QN_MSG_TF_INSERT, 1, 0},
        {104, QN_MSG_TF_REMOVE, 1, 0},      {112, QN_MSG_USB_INSERT, 0, 0},
        {113, QN_MSG_USB_REMOVE, 0, 0},     {114, QN_MSG_BT_AUDIOSOURCE, 1, 0},
        {115, QN_MSG_BT_AUDIOSOURCE, 0, 0}, {116, QN_MSG_TF_INSERT, 0, 0},
        {117, QN_MSG_TF_REMOVE, 0, 0},
    };
    for (const row& r : rows) {
        press_release(r.vk);
        std::vector<posted> got = pump(100);
        std::vector<posted> device;
        for (const posted& p : got)
            if (p.code > 4) device.push_back(p);
        ASSERT_EQ(device.size(), 1u) << "key " << r.vk;
        EXPECT_EQ(device[0].code, r.code) << "key " << r.vk;
        EXPECT_EQ(device[0].first, r.first) << "key " << r.vk;
        EXPECT_EQ(device[0].second, r.second) << "key " << r.vk;
        // The storage keys unmount their drive before the GUI hears of it, and mount it again.
        const bool card = r.code == QN_MSG_TF_INSERT || r.code == QN_MSG_TF_REMOVE;
        const bool usb = r.code == QN_MSG_OTG_INSERT || r.code == QN_MSG_OTG_REMOVE;
        if (card || usb) {
            const bool in = r.code == QN_MSG_TF_INSERT || r.code == QN_MSG_OTG_INSERT;
            EXPECT_EQ(system_if_storage_mounted(card ? u"a:\\" : u"c:\\"), in ? 1 : 0)
                << "key " << r.vk;
        }
    }
    system_if_set_storage_present("sdcard0", 1);
    // Backspace is the power key: its release is a key message only, never a power-off (a
    // hold powers off through the key handler).
    press_release(8);
    for (const posted& p : pump(100)) EXPECT_LE(p.code, 4) << "Backspace posted " << p.code;
}

TEST_F(KeyThread, KnobKeysStepWhenPressed) {
    press_release(101);  // numeric pad 5: a step, nothing on release
    std::vector<posted> got = pump(100);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, QN_MSG_KNOB_DOWN);
    press_release(98);  // numeric pad 2: a step, then a wired-output event on release
    got = pump(100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, QN_MSG_KNOB_UP);
    EXPECT_EQ(got[1].code, QN_MSG_JACK1_INSERT);
}

TEST_F(KeyThread, ReleasingADeviceKeyReleasesTheHeldKey) {
    qn_null_host_push(QN_WM_KEYDOWN, 13, 1);
    qn_null_host_push_at(qn_get_tick_count() + 80, QN_WM_KEYUP, 116, 1);
    std::vector<posted> got = pump(100);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].code, QN_MSG_KEY_DOWN);
    EXPECT_EQ(got[1].code, QN_MSG_TF_INSERT);
    EXPECT_EQ(got[2].code, QN_MSG_KEY_UP);
    EXPECT_EQ(got[2].first, intptr_t(QN_KEY_PLAY));
}

TEST(KeyThreadInit, RefusesANullQueueAndAMissingEventSource) {
    EXPECT_EQ(qn_ial_init(nullptr), -1);
    qn_class_init();
    qn_messager* q = qn_messager_open(8);
    EXPECT_EQ(qn_ial_init(q), -1);  // no class of kind 3
    qn_messager_close(q);
}

}  // namespace
