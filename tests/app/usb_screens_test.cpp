// The USB cable's screens on a test activity with the real layouts, dialogs and message
// handlers: the simulated cable (F1/F2) in storage mode and in DAC mode, the back icon, the
// DAC screen's format text, its exit dialog and its settings list, and what both screens hold
// while shown (playback, pull menus, the power saving parameter).
#include <string>

#include "app/usb/usb.h"
#include "quarn/input/input.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/system_lister_private.h"
#include "quarn/system/timer.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

// Both values sit at file scope because the lambdas in kFakes capture nothing; a test changes them
// between two refreshes to play a new stream rate or a dark screen.
int32_t g_rate = 0;
int32_t g_backlight = 1;
const qn_usb_services kFakes = {
    .audio_input_rate = [](int32_t) { return g_rate; },
    .backlight_status = [] { return g_backlight; },
    .connect_usb_dac = [] {
        // The fakes that act on something leave their name here and return 0; the tests look for
        // that name with called().
        call("connect_usb_dac");
        return int32_t(0);
    },
    .disconnect_usb_dac = [] {
        call("disconnect_usb_dac");
        return int32_t(0);
    },
    .usb_set_detached = [] {
        call("usb_set_detached");
        return int32_t(0);
    },
    .player_stop_and_clear = [] { call("screen stops playback"); },
};

// Fixture that puts the real screen creators on the test activity and fakes everything below them.
// cable() opens a screen through the message road, the other helpers touch it or read its state,
// and TearDown undoes SetUp with the screens closed first.
class UsbScreens : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        services.usb_create = qn_usb_create;
        services.dac_create = qn_dac_create;
        qn_gui_message_set_services(&services);
        qn_usb_set_services(&kFakes);
        // blocking() reads this state's record, so it has to exist before a screen is shown.
        ASSERT_NE(system_lister_state_create(), nullptr);
        ASSERT_EQ(qn_event_win32_register(), 0);
        source = qn_class_create_object(QN_CLASS_EVENT_SOURCE, nullptr);
        ASSERT_NE(source, nullptr);
        // The globals outlive a test, and one test leaves the rate at 44100, so each test starts
        // again from no stream and a lit screen.
        g_rate = 0;
        g_backlight = 1;
        // Starting from 1 lets a test see both the screen's change to 0 and the return to 1 after
        // it closes.
        activity->pull.enabled = 1;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // A test may end with its screen still open, as the settings list test does. Both names
        // are closed while the fakes are still set, because closing the DAC screen calls
        // disconnect_usb_dac.
        qn_activity_close_view(activity, "vg_dac_orlo");
        qn_activity_close_view(activity, "vg_usb_orlo");
        ::testing::internal::GetCapturedStdout();
        qn_class_destroy_object(source);
        qn_event_win32_unregister();
        system_lister_state_destroy();
        qn_usb_set_services(nullptr);
        qn_guimain_free_fonts();
        MessageTest::TearDown();
    }
    // The cable key of the host: F1 plugs it in, F2 pulls it out.
    void cable(bool in) {
        // The key only queues the cable's message; drain() handles it, so the screen is there when
        // this returns.
        qn_event_win32_on_message(nullptr, QN_WM_KEYUP, in ? 112 : 113, 0);
        drain();
    }
    // The handler is handed the DAC screen's view, so this fits that screen's icons only; the
    // storage test calls its back icon itself. A failed ASSERT leaves this helper, not the test
    // that called it.
    void click(const char* name, const char* kind) {
        qn_view* v = qn_layout_find_view(activity->layout, name, kind);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->gestures.click, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->gestures.click(v, qn_activity_find_view(activity, "vg_dac_orlo"), &e);
        log = ::testing::internal::GetCapturedStdout();
    }
    // A touch of one kind on a dialog text, as the dialog's layer delivers it.
    void touch(const char* name, int32_t type) {
        qn_view* v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->on_touch, nullptr) << name;
        wmt_event e{};
        e.type = type;
        ::testing::internal::CaptureStdout();
        v->on_touch(nullptr, v, &e);
        ::testing::internal::GetCapturedStdout();
    }
    // Parameter 20 is written only; the state thread reads it from its record.
    int32_t blocking() {
        system_lister_state* state = system_lister_state_get();
        // Without a state the answer is -1, which matches neither the 1 nor the 0 the tests
        // expect.
        return state ? state->blocking : -1;
    }
    // Null once the screen is closed, so the tests ask again after each close instead of keeping
    // the pointer. The cast relies on the view's name alone.
    qn_dac_screen* dac() {
        qn_live_view* live = qn_activity_find_live(activity, "vg_dac_orlo");
        return live ? static_cast<qn_dac_screen*>(live->instance) : nullptr;
    }
    // A refresh only schedules the close. Tests that expect the screen to stay run this as well,
    // since otherwise it would still be there whatever the refresh decided.
    void run_closes() {
        ::testing::internal::CaptureStdout();
        qn_activity_run_scheduled_close(activity);
        ::testing::internal::GetCapturedStdout();
    }
    void* source = nullptr;
    // What the last click() printed; each click replaces it.
    std::string log;
};

TEST_F(UsbScreens, StorageModeShowsTheUsbScreenUntilBack) {
    // The mode is read when the cable comes in, 1 for storage and 0 for the DAC, so it is set
    // before cable().
    sys_data_set(SYS_DATA_USB_MODE, 1);
    cable(true);
    ASSERT_TRUE(qn_activity_find_view(activity, "vg_usb_orlo"));
    EXPECT_TRUE(called("screen stops playback"));
    EXPECT_EQ(blocking(), 1);
    EXPECT_EQ(activity->pull.enabled, 0);
    show_backdrop();
    EXPECT_TRUE(screen_matches("usb_storage_screen"));

    // Back reports the cable as gone; its message closes the screen.
    calls().clear();
    qn_view* back = qn_layout_find_view(activity->layout, "usb_iv_back", QN_LAYOUT_KIND_IMAGEVIEW);
    ASSERT_NE(back, nullptr);
    wmt_event e{};
    e.type = WMT_EV_GESTURE_CLICK;
    back->gestures.click(back, qn_activity_find_view(activity, "vg_usb_orlo"), &e);
    drain();
    EXPECT_FALSE(qn_activity_find_view(activity, "vg_usb_orlo"));
    EXPECT_TRUE(called("usb_set_detached"));
    EXPECT_EQ(qn_gui_usb_state(), 1);
    EXPECT_EQ(blocking(), 0);
    EXPECT_EQ(activity->pull.enabled, 1);
}

TEST_F(UsbScreens, ClosedByNameWithTheCableInReportsTheCableGone) {
    sys_data_set(SYS_DATA_USB_MODE, 1);
    cable(true);
    // 0 means the cable is in, so the 1 below can only come from the close.
    ASSERT_EQ(qn_gui_usb_state(), 0);
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(activity, "vg_usb_orlo");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_gui_usb_state(), 1) << "the storage goes back to the player";
    drain();
}

TEST_F(UsbScreens, DacModeShowsTheStreamAndLeavesThroughItsExitDialog) {
    sys_data_set(SYS_DATA_USB_MODE, 0);
    cable(true);
    ASSERT_NE(dac(), nullptr);
    // SetUp left the rate at 0, which gives the text for no stream.
    EXPECT_EQ(text("dac_tv_info"), "0.0KHz/0Bit");
    EXPECT_TRUE(called("connect_usb_dac"));
    EXPECT_TRUE(called("screen stops playback"));
    EXPECT_EQ(qn_dac_is_active(), 1);
    EXPECT_EQ(blocking(), 1) << "no power saving or standby while shown";
    EXPECT_EQ(activity->pull.enabled, 0);
    EXPECT_EQ(qn_timer_exists(QN_DAC_TIMER_ID), 1);
    show_backdrop();
    EXPECT_TRUE(screen_matches("usb_dac_screen"));

    // The exit dialog stands above the screen; "no" keeps it, "yes" reports the cable gone
    // and the next refresh closes the screen.
    click("dac_iv_back", QN_LAYOUT_KIND_IMAGEVIEW);
    qn_touch_dialog* exit = dialog("dac_exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_GT(exit->scene_view->z, qn_activity_find_view(activity, "vg_dac_orlo")->z);
    EXPECT_EQ(exit->timeout, 0);
    touch("dac_exit_tv_no", WMT_EV_GESTURE_CLICK);
    close("dac_exit");
    // After "no" the cable still counts as in, so this refresh must not schedule a close.
    qn_dac_refresh(dac());
    run_closes();
    ASSERT_NE(dac(), nullptr);

    click("dac_iv_back", QN_LAYOUT_KIND_IMAGEVIEW);
    qn_view* yes = qn_layout_find_view(activity->layout, "dac_exit_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    ASSERT_NE(yes, nullptr);
    // Down and up only switch the highlight; the click that follows is what answers the dialog.
    touch("dac_exit_tv_yes", WMT_EV_ACTION_DOWN);
    EXPECT_EQ(yes->highlight, 1);
    touch("dac_exit_tv_yes", WMT_EV_ACTION_UP);
    EXPECT_EQ(yes->highlight, 0);
    touch("dac_exit_tv_yes", WMT_EV_GESTURE_CLICK);
    close("dac_exit");
    EXPECT_EQ(qn_gui_usb_state(), 1);
    // Cleared so that disconnect_usb_dac, checked below, must come from this close.
    calls().clear();
    qn_dac_refresh(dac());  // what timer 24 runs within 500 ms
    run_closes();
    EXPECT_EQ(dac(), nullptr);
    EXPECT_TRUE(called("disconnect_usb_dac"));
    EXPECT_EQ(qn_dac_is_active(), 0);
    EXPECT_EQ(blocking(), 0);
    EXPECT_EQ(activity->pull.enabled, 1);
    EXPECT_EQ(qn_timer_exists(QN_DAC_TIMER_ID), 0);
    drain();
}

TEST_F(UsbScreens, TheDacTextFollowsTheRateAndWaitsForTheLight) {
    // The kHz figure is cut, not rounded: 2799999 gives 2799.9, where rounding would give 2800.0.
    // That rate still counts as 24 bits while 2822400 is 1 bit, so the two rows hold the switch
    // between them. Zero and negative rates both read as no stream.
    const struct {
        int32_t rate;
        const char* text;
    } kRates[] = {{44100, "44.1KHz/24Bits"},   {48000, "48.0KHz/24Bits"},
                  {96000, "96.0KHz/24Bits"},   {352800, "352.8KHz/24Bits"},
                  {2822400, "2822.4KHz/1Bit"}, {2799999, "2799.9KHz/24Bits"},
                  {0, "0.0KHz/0Bit"},          {-1, "0.0KHz/0Bit"}};
    for (const auto& r : kRates) {
        char out[64];
        qn_dac_rate_text(r.rate, out, sizeof out);
        EXPECT_STREQ(out, r.text) << r.rate;
    }

    sys_data_set(SYS_DATA_USB_MODE, 0);
    cable(true);
    ASSERT_NE(dac(), nullptr);
    auto* info = qn_layout_find_view(activity->layout, "dac_tv_info", QN_LAYOUT_KIND_TEXTVIEW);
    ASSERT_NE(info, nullptr);
    g_rate = 96000;
    qn_dac_refresh(dac());
    EXPECT_EQ(text("dac_tv_info"), "96.0KHz/24Bits");
    // The same rate again writes nothing: the text view is left unmarked.
    info->dirty = 0;
    qn_dac_refresh(dac());
    EXPECT_EQ(info->dirty, 0);

    // Dark: neither the text nor the cable is looked at.
    g_backlight = 0;
    g_rate = 44100;
    // Reports the cable gone while the screen is dark. The report is kept, and the first refresh
    // after the light returns acts on it and closes the screen.
    qn_gui_usb_message(1);
    qn_dac_refresh(dac());
    run_closes();
    ASSERT_NE(dac(), nullptr);
    EXPECT_EQ(text("dac_tv_info"), "96.0KHz/24Bits");
    g_backlight = 1;
    qn_dac_refresh(dac());
    run_closes();
    EXPECT_EQ(dac(), nullptr);
    drain();
}

TEST_F(UsbScreens, TheSettingsIconAsksForTheDacSettingsList) {
    // Fills the list's slot, so it comes before the lookup that checks the loader.
    qn_usb_install();
    qn_listview_desc desc{};
    char suffix[64] = "";
    ASSERT_EQ(qn_listview_find_desc("vg_listview_dac_set", &desc, suffix, u"dac_set"), 0);
    EXPECT_NE(desc.loader, nullptr) << "the slot is filled";
    sys_data_set(SYS_DATA_USB_MODE, 0);
    cable(true);
    ASSERT_NE(dac(), nullptr);
    click("dac_iv_set", QN_LAYOUT_KIND_IMAGEVIEW);
    // The request is recognised by the line click() caught, which names the list and then its
    // argument.
    EXPECT_NE(log.find("qn_listview_create vg_listview_dac_set dac_set"), std::string::npos);
    drain();
}

}  // namespace
