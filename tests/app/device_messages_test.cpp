// The storage, USB, output, Bluetooth audio and AirPlay messages on a test activity with the
// real dialogs: what the simulated device keys open, the USB storage round trip with a parked
// theme, playback and lists of a drive that goes away, unplugged outputs, the AirPlay retry
// timer and the mode screens.
#include "quarn/input/input.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

char16_t* extern_theme() {
    return reinterpret_cast<char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
}

void set_extern_theme(const char16_t* path) {
    std::char_traits<char16_t>::copy(extern_theme(), path,
                                     std::char_traits<char16_t>::length(path) + 1);
}

qn_listview make_list(const char* name, const char16_t* key, wmt_view* view) {
    qn_listview lv{};
    std::strncpy(lv.name, name, sizeof lv.name - 1);
    std::char_traits<char16_t>::copy(lv.key, key, std::char_traits<char16_t>::length(key));
    lv.view = view;
    return lv;
}

// The list hooks of the drive tests: a list page's title bar is the list view itself, and
// closing a page through it unregisters the list.
qn_gui_list_hooks title_bar_hooks() {
    qn_gui_list_hooks hooks{};
    hooks.facts = [](qn_listview* lv, qn_gui_list_facts* out) { out->title_bar = lv; };
    return hooks;
}
const qn_gui_list_hooks kTitleBarHooks = title_bar_hooks();

class DeviceMessages : public MessageTest {};

TEST_F(DeviceMessages, SimulatedDeviceKeysOpenTheirNoticesAndModeScreens) {
    ASSERT_EQ(qn_event_win32_register(), 0);
    void* source = qn_class_create_object(QN_CLASS_EVENT_SOURCE, nullptr);
    ASSERT_NE(source, nullptr);
    sys_data_set(SYS_DATA_USB_MODE, 1);
    struct row {
        uint32_t key;
        const char* what;
        const char* notice;  // opened for 1000 ms, or null
        const char* call;    // recorded, or null
    } const rows[] = {
        {103, "numeric pad 7", "tf_insert", "link_reset 2#0@[06]\\a"},
        {104, "numeric pad 8", "tf_remove", "drop_tables a:\\"},
        {116, "F5", "tf_insert", nullptr},
        {117, "F6", "tf_remove", nullptr},
        {45, "Insert", "otg_insert", nullptr},
        {46, "Delete", "otg_remove", "drop_tables c:\\"},
        {112, "F1", nullptr, "create orlo_usb"},
        {113, "F2", nullptr, nullptr},
        {96, "numeric pad 0", nullptr, nullptr},
        {97, "numeric pad 1", nullptr, nullptr},
        {98, "numeric pad 2", nullptr, nullptr},
        {99, "numeric pad 3", nullptr, nullptr},
        {100, "numeric pad 4", nullptr, nullptr},
        {114, "F3", nullptr, "create orlo_bt_input"},
        {115, "F4", nullptr, "bt_listview_refresh"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        calls().clear();
        qn_event_win32_on_message(nullptr, QN_WM_KEYUP, r.key, 0);
        drain();
        if (r.notice) {
            int32_t ms = 0;
            EXPECT_NE(dialog(r.notice, &ms), nullptr);
            EXPECT_EQ(ms, 1000);
            close(r.notice);
        }
        if (r.call) {
            EXPECT_TRUE(called(r.call));
        }
    }
    EXPECT_FALSE(qn_activity_find_view(activity, "vg_usb_orlo")) << "F2 closed the USB screen";
    EXPECT_STREQ(activity->intent.arg, "usb_remove");
    qn_class_destroy_object(source);
    qn_event_win32_unregister();
}

TEST_F(DeviceMessages, UsbStorageParksTheExternalThemeAndTheCardMountBringsItBackOnce) {
    sys_data_set(SYS_DATA_USB_MODE, 1);
    qn_listview music = make_list("vg_listview_music", u"a:\\music", nullptr);
    qn_activity_add_listview(activity, &music);

    // With an external theme: parked, built-in theme, restart; the lists stay for the restart.
    set_extern_theme(u"a:\\theme\\dark.zip");
    turn(QN_MSG_USB_INSERT);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"set_theme 1", "start usb_insert qn_activity_main"}));
    char16_t parked[260] = {};
    qn_context_get(QN_CONTEXT_PARKED_THEME, parked, 260);
    EXPECT_EQ(narrow(parked), "a:\\theme\\dark.zip");

    // The restarted activity's own USB_INSERT, the theme now built in: the USB screen.
    set_extern_theme(u"");
    calls().clear();
    turn(QN_MSG_USB_INSERT);
    EXPECT_TRUE(called("create orlo_usb"));
    EXPECT_TRUE(called("drop_tables a:\\"));
    EXPECT_TRUE(qn_activity_find_view(activity, "vg_usb_orlo"));

    // Cable out, card mounted again: the parked theme comes back once.
    turn(QN_MSG_USB_REMOVE);
    EXPECT_FALSE(qn_activity_find_view(activity, "vg_usb_orlo"));
    calls().clear();
    turn(QN_MSG_SDCARD_MOUNT);
    EXPECT_EQ(calls(), (std::vector<std::string>{"set_extern_theme a:\\theme\\dark.zip 2",
                                                 "start qn_activity_main qn_activity_main"}));
    qn_context_get(QN_CONTEXT_PARKED_THEME, parked, 260);
    EXPECT_EQ(narrow(parked), "");
    EXPECT_STREQ(activity->intent.arg, "qn_activity_main");
    calls().clear();
    turn(QN_MSG_SDCARD_MOUNT);
    EXPECT_TRUE(calls().empty());

    // A theme still in use is only mounted again.
    set_extern_theme(u"a:\\theme\\red.zip");
    turn(QN_MSG_SDCARD_MOUNT);
    EXPECT_EQ(calls(), (std::vector<std::string>{"set_extern_theme a:\\theme\\red.zip 2"}));
}

TEST_F(DeviceMessages, RemovedDrivesStopTheirTrackAndCloseTheirLists) {
    struct row {
        const char* what;
        int32_t code;
        const char16_t* track;
        bool stops;
    } const rows[] = {
        {"card out, track on the card", QN_MSG_TF_REMOVE, u"a:\\music\\x.flac", true},
        {"card out, track on USB storage", QN_MSG_TF_REMOVE, u"c:\\x.flac", false},
        {"USB storage out, track on it", QN_MSG_OTG_REMOVE, u"c:\\x.flac", true},
        {"USB storage out, track on the card", QN_MSG_OTG_REMOVE, u"a:\\x.flac", false},
    };
    the_world().player_open = 1;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        calls().clear();
        the_world().player_path = r.track;
        turn(r.code);
        EXPECT_EQ(called("player_stop_and_clear"), r.stops);
        close("tf_remove");
        close("otg_remove");
    }
    // A card removal with an external theme falls back to theme 1 and restarts.
    set_extern_theme(u"a:\\theme\\dark.zip");
    calls().clear();
    turn(QN_MSG_TF_REMOVE);
    EXPECT_TRUE(called("set_theme 1"));
    EXPECT_TRUE(called("start qn_activity_main qn_activity_main"));
    EXPECT_EQ(qn_music_update_get_break(), 1);

    // The lists: a book list through its title bar, a bookmark list on any drive, a plain list
    // by its screen; the list of the other drive stays.
    qn_gui_message_set_list_hooks(&kTitleBarHooks);
    services.set_sub_back_destroy = [](void* bar) {
        auto* lv = static_cast<qn_listview*>(bar);
        call(std::string("title bar ") + lv->name);
        qn_activity_remove_listview(the_world().activity, lv->name);
    };
    wmt_view book_view{}, mark_view{};
    book_view.name = const_cast<char*>("vg_listview_book");
    mark_view.name = const_cast<char*>("vg_listview_bookmark");
    wmt_view* all_view = static_cast<wmt_view*>(open_screen<10>(activity));
    qn_listview book = make_list("vg_listview_book", u"a:\\books", &book_view);
    qn_listview mark = make_list("vg_listview_bookmark", u"bookmark=c:\\b.txt", &mark_view);
    qn_listview all = make_list("vg_listview_all", u"a:\\", all_view);
    qn_listview other = make_list("vg_listview_otg", u"c:\\music", nullptr);
    for (qn_listview* lv : {&other, &all, &book, &mark}) qn_activity_add_listview(activity, lv);
    calls().clear();
    qn_gui_message_close_drive_lists(activity, u"a:\\");
    EXPECT_FALSE(qn_activity_find_view(activity, "vg_listview_all"));
    EXPECT_TRUE(called("title bar vg_listview_book"));
    EXPECT_TRUE(called("title bar vg_listview_bookmark"));
    EXPECT_EQ(calls().back(), "drop_tables a:\\");
    // The plain list's close left it registered: it is closed once, and the walk still ends.
    EXPECT_EQ(qn_activity_has_listview(activity, "vg_listview_otg"), 1);
}

TEST_F(DeviceMessages, UnpluggedOutputsPauseOrHandOverToBluetooth) {
    struct row {
        const char* what;
        int32_t sink;
        int32_t state;
        bool pauses;
        intptr_t bt_output;  // SYS_DATA_BLUETOOTH_OUTPUT after
    } const rows[] = {
        {"stopped, no sink", 0, 2, false, 0},
        {"playing, no sink", 0, 0, true, 0},
        {"playing, sink", 1, 0, false, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sys_data_set(SYS_DATA_BLUETOOTH_OUTPUT, 0);
        calls().clear();
        the_world().sink = r.sink;
        the_world().player_state = r.state;
        turn(QN_MSG_JACK1_REMOVE);
        EXPECT_EQ(called("player_post 6 2"), r.pauses);
        EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH_OUTPUT), r.bt_output);
        qn_gui_msg posted{};
        ASSERT_EQ(qn_messager_read(system.gui_queue, &posted, sizeof posted), 0);
        EXPECT_EQ(posted.code, QN_MSG_LIST_REFRESH);
        EXPECT_EQ(posted.first, 3);
    }
    // Plugged in with a sink: audio goes to the wire.
    turn(QN_MSG_JACK0_INSERT);
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH_OUTPUT), 0);

    // An output change outside line out refreshes the pull-down menu's images in order.
    sys_data_set(SYS_DATA_THEME, 0);
    open_screen<8>(activity);
    calls().clear();
    turn(QN_MSG_OUTPUT_CHANGED);
    EXPECT_EQ(
        calls(),
        (std::vector<std::string>{
            "pull_down pull_down_menu_iv_output", "pull_down pull_down_menu_iv_output_bg",
            "pull_down pull_down_menu_iv_output_shade", "pull_down pull_down_menu_iv_gain_shade",
            "play_settings play_settings_iv_lo_shade", "play_settings play_settings_iv_gain_shade",
            "play_settings play_settings_iv_balance_shade",
            "play_settings play_settings_iv_digital_filter_shade",
            "play_settings play_settings_tv_digital_filter_attr"}));
}

TEST_F(DeviceMessages, AirPlayRetryTimerIsArmedOnlyWithTheSettingOn) {
    sys_data_set(SYS_DATA_AIRPLAY, 0);
    turn(QN_MSG_AIRPLAY_TRY_AGAIN);
    EXPECT_EQ(qn_timer_exists(TIMER_ID_AIRPLAY_TRY_AGAIN), 0);
    sys_data_set(SYS_DATA_AIRPLAY, 1);
    EXPECT_EQ(turn(QN_MSG_AIRPLAY_TRY_AGAIN).find("is exist"), std::string::npos);
    EXPECT_EQ(qn_timer_exists(TIMER_ID_AIRPLAY_TRY_AGAIN), 1);
    EXPECT_NE(turn(QN_MSG_AIRPLAY_TRY_AGAIN).find("TIMER_ID_AIRPLAY_TRY_AGAIN is exist"),
              std::string::npos);
    EXPECT_EQ(qn_timer_exists(TIMER_ID_AIRPLAY_TRY_AGAIN), 1);
    // The timer fires once: it asks for AirPlay and goes; turning on kills a waiting retry.
    qn_airplay_try_again_callback(TIMER_ID_AIRPLAY_TRY_AGAIN, nullptr);
    EXPECT_EQ(qn_timer_exists(TIMER_ID_AIRPLAY_TRY_AGAIN), 0);
    qn_gui_msg posted{};
    ASSERT_EQ(qn_messager_read(system.gui_queue, &posted, sizeof posted), 0);
    EXPECT_EQ(posted.code, QN_MSG_AIRPLAY_TURN_ON);
    turn(QN_MSG_AIRPLAY_TRY_AGAIN);
    turn(QN_MSG_AIRPLAY_TURN_ON);
    EXPECT_EQ(qn_timer_exists(TIMER_ID_AIRPLAY_TRY_AGAIN), 0);
    EXPECT_TRUE(called("airplay_on"));
}

TEST_F(DeviceMessages, ModeScreensReplaceEachOtherAndAreNeverCreatedTwice) {
    open_screen<1>(activity);  // the USB screen
    open_screen<4>(activity);  // the radio
    turn(QN_MSG_BT_AUDIOSOURCE, 1);
    EXPECT_FALSE(qn_activity_find_view(activity, "vg_usb_orlo"));
    EXPECT_FALSE(qn_activity_find_view(activity, "vg_radio_orlo"));
    EXPECT_TRUE(qn_activity_find_view(activity, "vg_bt_input_orlo"));
    EXPECT_EQ(qn_gui_message_mode_screen_shown(activity), 1);

    calls().clear();
    open_screen<4>(activity);
    qn_gui_message_show_mode_screen(activity, "bt_input");
    EXPECT_FALSE(called("create orlo_bt_input"));
    EXPECT_FALSE(qn_activity_find_view(activity, "vg_radio_orlo"));

    // A library update is not started over a mode screen.
    turn(QN_MSG_MUSIC_UPDATE);
    EXPECT_FALSE(called("music_update 1"));
    close_screen<2>(activity);
    EXPECT_EQ(qn_gui_message_mode_screen_shown(activity), 0);
    turn(QN_MSG_MUSIC_UPDATE);
    EXPECT_TRUE(called("music_update 1"));
}

}  // namespace
