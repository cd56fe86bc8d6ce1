// The GUI message dispatch through the real queue, one message per turn, on a fake clock: the
// stale-key and knob rules, rows without effect, and the power rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/gui_message/gui_message.h"
#include "quarn/device/device.h"
#include "quarn/input/input.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"

namespace {

// Each test sends message codes through the fixture's turn, which moves the fake clock, writes one
// message to the queue made in SetUp, runs a single dispatch and returns what was printed
// meanwhile. Results are judged by log text, by the notices gathered in g_dialogs or by stored
// settings. The clock and the notice record sit at file level because the tick source and the
// dialog hook are plain function pointers, which cannot carry the fixture. SetUp clears the
// notices but not the clock, so time only moves forward across tests.
uint32_t g_now = 100000;
uint32_t fake_tick() { return g_now; }

std::string g_dialogs;
void record_dialog(qn_activity*, const char* name, int32_t ms, void (*on_close)(void)) {
    g_dialogs += std::string(name) + ":" + std::to_string(ms) + ";";
    // Work the dispatcher hangs on the closing thus runs inside the same turn, while its output is
    // still being captured.
    if (on_close) on_close();  // the notice closes at once
}

class GuiMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(fake_tick);
        sys_data_init();
        // The queue goes into the system struct before that struct is registered, and turn writes
        // to this same queue.
        system.gui_queue = qn_gui_queue_create();
        qn_system_set(&system);
        hooks.touch_dialog_show = record_dialog;
        qn_activity_set_hooks(&hooks);
        g_dialogs.clear();
    }
    // The hooks and the system were registered by the address of fixture members, so both are
    // unset here, before those members are destroyed.
    void TearDown() override {
        qn_activity_set_hooks(nullptr);
        qn_system_set(nullptr);
        qn_gui_queue_destroy();
        sys_data_deinit();
        qn_set_tick_source(nullptr);
    }
    // Posts one message `age` ms old and runs one dispatch turn: what the turn logged.
    std::string turn(int32_t code, intptr_t first, uint32_t age, bool charge = false) {
        // The clock starts at 100000 so that even the oldest message gets a time above zero:
        // 101000 - 90000 = 11000, with no unsigned wrap.
        g_now += 1000;
        const qn_gui_msg message{0, code, first, 0, g_now - age};
        qn_messager_write(system.gui_queue, &message, sizeof message);
        ::testing::internal::CaptureStdout();
        charge ? qn_gui_message_dispatch_charge(&activity) : qn_gui_message_dispatch(&activity);
        return ::testing::internal::GetCapturedStdout();
    }

    qn_test::temp_data_root tree;
    qn_system system{};
    qn_activity activity{};
    qn_activity_hooks hooks{};
};

// The limits are inclusive: a key message passes at 600 ms and is dropped at 601, a knob message
// passes at 700 and is dropped at 701. A key up has no limit, so a release reaches the handler
// even after 90000 ms.
TEST_F(GuiMessageTest, StaleKeysAndKnobStepsAreDropped) {
    struct row {
        const char* what;
        int32_t code;
        uint32_t age;
        const char* handled_by;  // the log line when handled
        bool handled;
    } const rows[] = {
        {"key down 600 ms old", QN_MSG_KEY_DOWN, 600, "qn_key_handler", true},
        {"key down 601 ms old", QN_MSG_KEY_DOWN, 601, "qn_key_handler", false},
        {"long press 601 ms old", QN_MSG_KEY_LONG, 601, "qn_key_handler", false},
        {"key up of any age", QN_MSG_KEY_UP, 90000, "qn_key_handler", true},
        {"knob 700 ms old", QN_MSG_KNOB_UP, 700, "qn_activity_on_knob_message", true},
        {"knob 701 ms old", QN_MSG_KNOB_DOWN, 701, "qn_activity_on_knob_message", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string log = turn(r.code, QN_KEY_PLAY, r.age);
        // Compared in both directions, so a dropped message that still reaches its handler fails
        // the row as well.
        EXPECT_EQ(log.find(r.handled_by) != std::string::npos, r.handled);
    }
}

TEST_F(GuiMessageTest, OneMessagePerTurnOldestFirst) {
    // Both messages are written before the first dispatch, which turn cannot do because it
    // dispatches after each write. They carry the current time, so the age limits play no part.
    const qn_gui_msg older{0, QN_MSG_KEY_UP, QN_KEY_PREV, 0, g_now};
    const qn_gui_msg newer{0, QN_MSG_KNOB_UP, 0, 0, g_now};
    qn_messager_write(system.gui_queue, &older, sizeof older);
    qn_messager_write(system.gui_queue, &newer, sizeof newer);
    ::testing::internal::CaptureStdout();
    qn_gui_message_dispatch(&activity);
    const std::string first = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    qn_gui_message_dispatch(&activity);
    const std::string second = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(first.find("qn_key_handler 2"), std::string::npos);
    // The first dispatch must leave the knob message in the queue for the second.
    EXPECT_EQ(first.find("knob"), std::string::npos);
    EXPECT_NE(second.find("qn_activity_on_knob_message 49"), std::string::npos);
}

TEST_F(GuiMessageTest, RowsWithoutEffectConsumeTheirMessage) {
    for (int32_t code : {int32_t(QN_MSG_WIFI_CONNECTED), int32_t(QN_MSG_RESERVED_0109),
                         int32_t(QN_MSG_BT_HID), 0x7777}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(turn(code, 0, 0), "");
    }
    qn_gui_msg left{};
    // Reading an empty queue gives -1; a message left behind by one of the codes above would be
    // returned here instead.
    EXPECT_EQ(qn_messager_read(system.gui_queue, &left, sizeof left), -1);  // all consumed
    // The sleep countdown clears the elapsed sleep time (its dialog is the settings dialogs'
    // to test); other arguments do nothing.
    ASSERT_NE(system_lister_state_create(), nullptr);
    system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 5);
    EXPECT_EQ(turn(QN_MSG_SHUTDOWN_TIMER, 3, 0), "");
    // Starts at a value that is never stored, so a read that writes nothing cannot pass for the 5
    // or the 0.
    int32_t elapsed = -1;
    system_lister_get(SYSTEM_LISTER_SLEEP_COUNT, &elapsed);
    EXPECT_EQ(elapsed, 5);
    // Argument 3 left the stored 5 alone; argument 2 brings it to 0.
    turn(QN_MSG_SHUTDOWN_TIMER, 2, 0);
    system_lister_get(SYSTEM_LISTER_SLEEP_COUNT, &elapsed);
    EXPECT_EQ(elapsed, 0);
    system_lister_state_destroy();
}

// Both codes show a notice, but only the second may log the power-off. The notices are cleared in
// between so that each comparison sees one entry.
TEST_F(GuiMessageTest, PowerNotices) {
    EXPECT_EQ(turn(QN_MSG_POWER_LOW, 0, 0).find("qn_power_off"), std::string::npos);
    EXPECT_EQ(g_dialogs, "power_low:3000;");
    g_dialogs.clear();
    EXPECT_NE(turn(QN_MSG_POWER_LOW_OFF, 0, 0).find("qn_power_off"), std::string::npos);
    EXPECT_EQ(g_dialogs, "power_low_off:5000;");
}

TEST_F(GuiMessageTest, RotationFollowsTheSensorSettingAndRedrawsTheStatusBars) {
    // A live status bar, to see it redrawn.
    activity.live.next = activity.live.prev = &activity.live;
    activity.lock_live = activity.unlock_live = [](qn_activity*) { return int32_t(0); };
    wmt_view_desc d{};
    // The 16 bytes hold the nine characters of the name and its terminator.
    d.name = static_cast<char*>(qn_malloc(16));
    std::snprintf(const_cast<char*>(d.name), 16, "vg_topbar");
    d.w = 360;
    d.h = 32;
    const qn_live_view bar = {wmt_view_create(&d), 0, nullptr, nullptr};
    ::testing::internal::CaptureStdout();
    qn_activity_register_view(&activity, &bar);
    ::testing::internal::GetCapturedStdout();
    system_if_open_backlight();
    sys_data_set(SYS_DATA_ROTATION, 2);
    const std::string log = turn(QN_MSG_ROTATION, 0, 0);
    // The rectangle is the bar's own, built from the width 360 and height 32 set above, so the
    // line shows that this view was drawn during the turn.
    EXPECT_NE(log.find("hv:vg_topbar,[0,0][360,32]"), std::string::npos) << log;
    ::testing::internal::CaptureStdout();
    qn_activity_remove_view(&activity, "vg_topbar");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(system_if_orientation_get(), 0);
}

// Odd steps send a repeat and even ones a long press, so both codes feed one count. The release
// after the fifth message splits the eleven into 5 and 6, and still exactly one call is expected.
TEST_F(GuiMessageTest, ChargePowerKeyCountsHeldMessagesOverAllPresses) {
    int32_t calls = 0;
    for (int32_t i = 1; i <= 11; ++i) {
        const std::string log = turn(i % 2 ? QN_MSG_KEY_REPEAT : QN_MSG_KEY_LONG, QN_KEY_POWER,
                                     0, true);
        if (log.find("charge_power_key") != std::string::npos) ++calls;
        if (i == 5) {
            // The release after a held key neither darkens nor wakes the screen.
            EXPECT_EQ(turn(QN_MSG_KEY_UP, QN_KEY_POWER, 0, true).find("screen_off"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(calls, 1);
}

}  // namespace
