// The Bluetooth screens under the null host over the staged theme, opened the way a person does
// (the side menu's Bluetooth entry, a phone starting to send audio), with the host's device layer
// for pairing and connecting, a fake tick that lets device operations time out on demand, and a
// fake device layer behind the sends and the input screen's readings: the rows by radio state,
// taps during a switch, the busy texts and the reload rule, the link notice, a second headphone,
// the scan dialog's cancel and backlight switch, the connect type, and the input screen's codec
// text, keys, play toggle, back and Wi-Fi.
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/bluetooth/bluetooth.h"
#include "app/gui_message/gui_message.h"
#include "app/settings/settings.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/guiservices.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/input/input.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"
#include "tests/support/refimage.h"

namespace {

using namespace page_test;

constexpr const char* kList = "vg_listview_bt";
constexpr const char* kHeadA = "11:11:11:11:11:0A";
constexpr const char* kHeadB = "11:11:11:11:11:0B";
constexpr const char* kSpeaker = "22:22:22:22:22:0C";
constexpr const char* kPhone = "33:33:33:33:33:0D";

// Two paired headphones; a scan that found a speaker and one of the headphones again.
constexpr const char* kPaired = R"({"DEVICE":[
{"MAC":"11:11:11:11:11:0A","Name":"Headphones A","UUIDs":["AudioSink"]},
{"MAC":"11:11:11:11:11:0B","Name":"Headphones B","UUIDs":["AudioSink"]}]})";
constexpr const char* kFound = R"({"DEVICE":[
{"MAC":"22:22:22:22:22:0C","Name":"Speaker","UUIDs":["AudioSink"]},
{"MAC":"22:22:22:22:22:0C","Name":"Speaker","UUIDs":["AudioSink"]},
{"MAC":"11:11:11:11:11:0B","Name":"Headphones B","UUIDs":["AudioSink"]}]})";

// The fake device layer behind the sends and the input screen.
struct fake_device {
    std::vector<std::string> keys;  // keys sent, to "sink" or "source"
    int32_t codec = 2, rate = 44100, flipped = 0, backlight = 1;
    std::vector<std::string> calls;
};
fake_device g_dev;

class BluetoothTest : public PageTest {
protected:
    void settings() override {
        result_file("bt_list.txt", kPaired);
        result_file("bt_scan.txt", kFound);
        sys_data_set(SYS_DATA_LANGUAGE, 2);  // English
        sys_data_set(SYS_DATA_ORLOLINK, 0);
        sys_data_set(SYS_DATA_WIFI, 0);
    }
    void install() override {
        bluetooth_list_init();
        system_lister_state_create();
        g_dev = {};
        install_fakes();
        qn_bluetooth_install();
    }
    void release() override {
        system_lister_state_destroy();
        bluetooth_list_deinit();
        bluetooth_set_hooks(nullptr);
        qn_bluetooth_set_services(nullptr);
    }
    static void install_fakes() {
        bluetooth_hooks sends{};
        sends.send_key = [](const bluetooth_device* d, const char* key) {
            g_dev.keys.push_back(std::string(d->mac) + " " + key);
            return 0;
        };
        bluetooth_set_hooks(&sends);
        qn_bluetooth_services s{};
        s.find_paired = [](const char* mac, bluetooth_device* out) {
            for (const char* known : {kHeadA, kHeadB, kSpeaker})
                if (std::strcmp(mac, known) == 0) {
                    *out = device(mac, {"AudioSink"});
                    return 1;
                }
            return 0;
        };
        s.codec = [] { return g_dev.codec; };
        s.sink_rate = [] { return g_dev.rate; };
        s.display_flipped = [] { return g_dev.flipped; };
        s.backlight_status = [] { return g_dev.backlight; };
        s.wifi_turn_on = [] {
            g_dev.calls.push_back("wifi on");
            return 0;
        };
        s.wifi_turn_off = [] {
            g_dev.calls.push_back("wifi off");
            return 0;
        };
        s.player_stop_and_clear = [] { g_dev.calls.push_back("player stop"); };
        qn_bluetooth_set_services(&s);
    }
    static bluetooth_device device(const char* mac, std::initializer_list<const char*> profiles) {
        bluetooth_device d{};
        std::snprintf(d.mac, sizeof d.mac, "%s", mac);
        std::snprintf(d.name, sizeof d.name, "%s", mac);
        for (const char* p : profiles) std::snprintf(d.profiles[d.profile_count++], 32, "%s", p);
        return d;
    }

    // The radio as the settings store leaves it, with no switch under way.
    static void radio(int32_t on) {
        ::testing::internal::CaptureStdout();
        sys_data_set(SYS_DATA_BLUETOOTH, on);
        ::testing::internal::GetCapturedStdout();
        qn_message_thread_req_clear(11);
        qn_message_thread_req_clear(12);
    }
    // The way a person gets there: the side menu's Bluetooth entry.
    qn_listview* open_from_side_menu() {
        side_menu_entry("settings_vg_bt");
        return listview();
    }
    qn_listview* listview() {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, kList, &lv);
        return lv;
    }
    // The row keys (setting rows) or device names of the list as loaded.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        bluetooth_device r;
        for (int32_t i = 0; qn_bt_listview_row(i, &r); ++i) out.push_back(r.mac);
        return out;
    }
    int32_t row_of(const char* mac) {
        const std::vector<std::string> r = rows();
        auto it = std::find(r.begin(), r.end(), mac);
        return it == r.end() ? -1 : int32_t(it - r.begin());
    }
    std::string status(const char* mac) {
        bluetooth_device r;
        if (!qn_bt_listview_row(row_of(mac), &r)) return "<no row>";
        char16_t out[64] = {};
        qn_bt_listview_row_status(&r, out, 64);
        return narrow(out);
    }
    // A tap or long press on a row as the list view gets it: the log it wrote.
    std::string touch_row(const char* mac, bool long_press = false) {
        qn_listview* lv = listview();
        EXPECT_NE(lv, nullptr);
        if (!lv) return "";
        qn_view* group = qn_layout_find_view(a->layout, kList, QN_LAYOUT_KIND_VIEWGROUP);
        EXPECT_NE(group, nullptr);
        lv->touch->selected_row = row_of(mac);
        wmt_event e{};
        e.type = long_press ? WMT_EV_GESTURE_LONG_PRESS : WMT_EV_GESTURE_CLICK;
        qn_view_gesture_fn fn = long_press ? group->gestures.long_press : group->gestures.click;
        EXPECT_NE(fn, nullptr);
        ::testing::internal::CaptureStdout();
        if (fn) fn(group, qn_activity_find_view(a, kList), &e);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(BluetoothTest, RowsFollowTheRadioAndTapsWaitForTheSwitch) {
    radio(0);
    ASSERT_NE(open_from_side_menu(), nullptr);
    EXPECT_NE(qn_activity_find_view(a, "vg_set_sub_back_orlo"), nullptr) << "under its title bar";
    EXPECT_EQ(rows(), std::vector<std::string>{"bt"});

    touch_row("bt");
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH), 1);
    EXPECT_EQ(qn_message_thread_req_state(0, 11), 1) << "the radio is being switched on";
    touch_row("bt");
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH), 1) << "a tap during the switch does nothing";
    const std::string log = time_out();
    EXPECT_NE(log.find("on_callback"), std::string::npos) << log;
    pump();
    // The scan's copy of headphones B and its doubled speaker are listed once.
    EXPECT_EQ(rows(), (std::vector<std::string>{"bt", "bt_name", "orlo_link", "aptx", "bt_vol", "bt_scan",
                                                "bt_pair", kHeadA, kHeadB, "bt_unpair", kSpeaker}));
    // The page as it looks alone: the side menu and the page beneath it closed.
    close_side_menu();
    EXPECT_TRUE(shot("bluetooth_list", {kList, "vg_set_sub_back_orlo"}));
}

TEST_F(BluetoothTest, ConnectingAndDisconnectingHeadphones) {
    radio(1);
    ASSERT_NE(open_from_side_menu(), nullptr);
    std::string log = touch_row(kHeadA);
    EXPECT_NE(log.find(std::string("system_if_bluetooth_connect mac = ") + kHeadA), std::string::npos) << log;
    pump();
    EXPECT_EQ(status(kHeadA), "Connecting…");

    // A status event while the operation runs does not reload the list.
    qn_message_callback_entry change{};
    ASSERT_EQ(qn_message_thread_get_callback(29, &change), 1);
    change.callback(change.data, change.buffer);
    EXPECT_EQ(pump().size(), 0u);
    time_out();
    EXPECT_GT(pump().size(), 0u);
    EXPECT_EQ(status(kHeadA), "Connected");
    change.callback(change.data, change.buffer);
    EXPECT_EQ(pump().size(), 1u) << "nothing runs now: the event reloads";

    // A second headphone: the first is disconnected before the second connects.
    log = touch_row(kHeadB);
    const size_t off = log.find(std::string("system_if_bluetooth_disconnect mac = ") + kHeadA);
    const size_t on = log.find(std::string("system_if_bluetooth_connect mac = ") + kHeadB);
    ASSERT_NE(off, std::string::npos) << log;
    ASSERT_NE(on, std::string::npos) << log;
    EXPECT_LT(off, on);
    EXPECT_EQ(bluetooth_list_contains(kHeadA), 0);
    EXPECT_EQ(bluetooth_list_contains(kHeadB), 1);
    time_out();
    pump();

    // A connected device asks first; "yes" disconnects it.
    touch_row(kHeadB);
    qn_touch_dialog* d = find_dialog("disconnect");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(bluetooth_list_contains(kHeadB), 1) << "nothing before the answer";
    touch(d, "disconnect_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    reap();
    pump();
    EXPECT_EQ(bluetooth_list_contains(kHeadB), 0);
    EXPECT_EQ(status(kHeadB), "Disconnecting…");
    time_out();
    pump();
    EXPECT_EQ(status(kHeadB), "");

    // A long press on a paired device offers to forget it; on a found one nothing.
    touch_row(kSpeaker, true);
    EXPECT_EQ(open_dialogs(), 0);
    touch_row(kHeadA, true);
    EXPECT_NE(find_dialog("unpair"), nullptr);
}

TEST_F(BluetoothTest, PairingConnectsAndTheLinkKeepsDevicesAway) {
    radio(1);
    ASSERT_NE(open_from_side_menu(), nullptr);
    // With the link on, a found device and a paired one each show only the notice.
    sys_data_set(SYS_DATA_ORLOLINK, 1);
    for (const char* mac : {kSpeaker, kHeadA}) {
        const std::string log = touch_row(mac);
        EXPECT_EQ(log.find("system_if_bluetooth_pair"), std::string::npos) << log;
        EXPECT_EQ(log.find("system_if_bluetooth_connect"), std::string::npos) << log;
        qn_touch_dialog* notice = find_dialog("notice");
        ASSERT_NE(notice, nullptr) << mac;
        auto* text = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, "dialog_notice_tv_text", QN_LAYOUT_KIND_TEXTVIEW));
        ASSERT_NE(text, nullptr);
        EXPECT_NE(narrow(text->text).find("remote control app"), std::string::npos);
        close_dialogs();
    }
    sys_data_set(SYS_DATA_ORLOLINK, 0);

    // Pairing a found speaker while headphones play: they go, then the speaker connects.
    const bluetooth_device a_on = device(kHeadA, {"AudioSink"});
    bluetooth_list_update(&a_on, "AudioSink");
    std::string log = touch_row(kSpeaker);
    EXPECT_NE(log.find(std::string("system_if_bluetooth_pair mac = ") + kSpeaker), std::string::npos) << log;
    pump();
    EXPECT_EQ(status(kSpeaker), "Connecting…");
    log = time_out();  // pairing done: the headphones sharing the profile are disconnected
    EXPECT_NE(log.find(std::string("system_if_bluetooth_disconnect mac = ") + kHeadA), std::string::npos) << log;
    pump();
    EXPECT_EQ(status(kSpeaker), "Connecting…") << "until the connect result";
    log = time_out();  // the disconnect ends: then the speaker connects
    EXPECT_NE(log.find("connect_after_disconnect_callback"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("system_if_bluetooth_connect mac = ") + kSpeaker), std::string::npos) << log;
    time_out();
    pump();
    EXPECT_EQ(status(kSpeaker), "Connected");

    // A pairing that fails: the notice, and the row is no longer busy.
    bluetooth_list_clear();
    result_file("bt_scan.txt", R"({"DEVICE":[{"MAC":"44:44:44:44:44:0E","Name":"Other","UUIDs":["HID"]}]})");
    qn_bt_listview_refresh(a);
    touch_row("44:44:44:44:44:0E");
    EXPECT_EQ(status("44:44:44:44:44:0E"), "Connecting…");
    qn_message_thread_req_finish(15, 0);
    qn_message_callback_entry pair{};
    ASSERT_EQ(qn_message_thread_get_callback(25, &pair), 1);
    ::testing::internal::CaptureStdout();
    pair.callback(pair.data, pair.buffer);
    ::testing::internal::GetCapturedStdout();
    pump();
    EXPECT_NE(find_dialog("connect_fail"), nullptr);
    EXPECT_EQ(status("44:44:44:44:44:0E"), "");
}

TEST_F(BluetoothTest, ScanDialogCancelsOnceAndGivesTheBacklightSwitchBack) {
    radio(1);
    ASSERT_NE(open_from_side_menu(), nullptr);
    auto count = [](const std::string& log, const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    for (const bool by_result : {false, true}) {
        SCOPED_TRACE(by_result ? "closed by the result" : "closed by its button");
        system_lister_set(SYSTEM_LISTER_BACKLIGHT_ON, 1);
        touch_row("bt_scan");
        qn_touch_dialog* d = find_dialog("bt_scan");
        ASSERT_NE(d, nullptr);
        int32_t backlight = -1;
        system_lister_get(SYSTEM_LISTER_BACKLIGHT_ON, &backlight);
        EXPECT_EQ(backlight, 0) << "lit while scanning";
        std::string log;
        ::testing::internal::CaptureStdout();
        if (by_result) {
            ::testing::internal::GetCapturedStdout();
            time_out();
            ::testing::internal::CaptureStdout();
            qn_gui_msg m{};
            while (qn_messager_read(system.gui_queue, &m, sizeof m) == 0) {
                qn_messager_write(system.gui_queue, &m, sizeof m);
                qn_gui_message_dispatch(a);
            }
        } else {
            ::testing::internal::GetCapturedStdout();
            touch(d, "bt_scan_tv_no", QN_LAYOUT_KIND_TEXTVIEW);
            ::testing::internal::CaptureStdout();
        }
        reap();
        log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(find_dialog("bt_scan"), nullptr);
        EXPECT_EQ(count(log, "system_if_bt_cancel_scan"), 1u) << log;
        system_lister_get(SYSTEM_LISTER_BACKLIGHT_ON, &backlight);
        EXPECT_EQ(backlight, 1);
        time_out();
        pump();
    }
}

TEST_F(BluetoothTest, ConnectTypeMovesTheCheckAndTheRowText) {
    radio(1);
    sys_data_set(SYS_DATA_BT_CONNECT_TYPE, 0);
    ASSERT_NE(open_from_side_menu(), nullptr);
    EXPECT_EQ(status("aptx"), "LDAC, best sound");
    touch_row("aptx");
    qn_touch_dialog* d = find_dialog("bt_connect_type");
    ASSERT_NE(d, nullptr);
    auto check = [&](const char* word) {
        auto* iv = reinterpret_cast<qn_imageview*>(qn_layout_find_view(
            a->layout, (std::string("bt_connect_type_iv_") + word + "_select").c_str(), QN_LAYOUT_KIND_IMAGEVIEW));
        return iv ? iv->focus : -1;
    };
    EXPECT_EQ(check("audio"), 1);
    const struct {
        const char* word;
        int32_t value;
        const char* text;
    } options[] = {{"sbc", 6, "SBC"}, {"zel_900", 4, "ZEL 900 kbps"}, {"aptx", 7, "aptX"}, {"connect", 1, "LDAC, steady link"}};
    const char* before = "audio";
    for (const auto& o : options) {
        touch(d, (std::string("bt_connect_type_vg_") + o.word).c_str(), QN_LAYOUT_KIND_VIEWGROUP);
        EXPECT_EQ(sys_data_get(SYS_DATA_BT_CONNECT_TYPE), o.value) << o.word;
        EXPECT_EQ(check(o.word), 1) << o.word;
        EXPECT_EQ(check(before), 0) << before;
        EXPECT_EQ(status("aptx"), o.text);
        EXPECT_EQ(find_dialog("bt_connect_type"), d) << "stays open";
        before = o.word;
    }
}

TEST_F(BluetoothTest, InputScreenShowsTheCodecAndDrivesThePhone) {
    sys_data_set(SYS_DATA_WIFI, 1);
    bluetooth_device phone = device(kPhone, {"AudioSource", "HID"});
    std::snprintf(phone.state, sizeof phone.state, "%s", "playing");
    bluetooth_list_update(&phone, "AudioSource");
    qn_gui_post_message_ex(QN_MSG_BT_AUDIOSOURCE, 1, 0);
    pump();
    qn_view* root = qn_layout_find_view(a->layout, "vg_bt_input_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(root, nullptr);
    auto* screen = static_cast<qn_bt_input*>(root->user_data);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(a->pull.enabled, 0) << "no pull menus over it";
    EXPECT_EQ(g_dev.calls, (std::vector<std::string>{"player stop", "wifi off"}));
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH_SINK), 1);

    auto shown = [&] {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, "bt_input_tv_sample_rate", QN_LAYOUT_KIND_TEXTVIEW));
        return tv ? narrow(tv->text) : "<none>";
    };
    auto* icon = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(a->layout, "bt_input_iv_icon", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(icon, nullptr);
    const struct {
        int32_t codec, rate;
        const char* text;
        int32_t icon;
    } readings[] = {{2, 44100, "LDAC 44.1KHz", 1}, {2, 48000, "LDAC 48KHz", 1}, {4, 96000, "AAC 96KHz", 0},
                    {1, 88200, "APTX 88.2KHz", 0}, {9, 44100, "SBC 44.1KHz", 0}};
    for (const auto& r : readings) {
        g_dev.codec = r.codec;
        g_dev.rate = r.rate;
        qn_bt_input_refresh(screen);
        EXPECT_EQ(shown(), r.text);
        EXPECT_EQ(icon->state, r.icon) << r.text;
    }
    g_dev.codec = 2;
    g_dev.rate = 44100;
    qn_bt_input_refresh(screen);
    EXPECT_TRUE(shot("bluetooth_input", {"vg_bt_input_orlo"}));

    // Keys: flipped, previous is "forward"; play twice on a playing phone: pause, then play.
    auto key = [&](int32_t k) {
        const qn_key_event e{0, 2, k};
        return root->on_key(root, &e);
    };
    g_dev.flipped = 1;
    EXPECT_EQ(key(QN_KEY_PREV), 1);
    g_dev.flipped = 0;
    EXPECT_EQ(key(QN_KEY_REMOTE_NEXT), 1);
    EXPECT_EQ(key(QN_KEY_PLAY), 1);
    EXPECT_EQ(key(QN_KEY_PLAY), 1);
    const qn_key_event down{0, 1, int32_t(QN_KEY_PLAY)};
    EXPECT_EQ(root->on_key(root, &down), 0) << "only key-up events";
    const std::string p = kPhone;
    EXPECT_EQ(g_dev.keys, (std::vector<std::string>{p + " forward", p + " forward", p + " pause", p + " play"}));

    // Back with the phone asks first; without one the screen closes and Wi-Fi comes back.
    qn_view* back = qn_layout_find_view(a->layout, "bt_input_iv_back", QN_LAYOUT_KIND_IMAGEVIEW);
    ASSERT_NE(back, nullptr);
    wmt_event click{};
    click.type = WMT_EV_GESTURE_CLICK;
    wmt_view* layer = qn_activity_find_view(a, "vg_bt_input_orlo");
    ::testing::internal::CaptureStdout();
    back->gestures.click(back, layer, &click);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(find_dialog("bt_exit"), nullptr);
    close_dialogs();
    bluetooth_list_remove(kPhone);
    ::testing::internal::CaptureStdout();
    back->gestures.click(back, layer, &click);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(open_dialogs(), 0);
    qn_live_view* live = qn_activity_find_live(a, "vg_bt_input_orlo");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->close_pending, 1);
    g_dev.calls.clear();
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_bt_input_orlo");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_bt_input_orlo"), nullptr);
    EXPECT_EQ(g_dev.calls, std::vector<std::string>{"wifi on"});
    EXPECT_EQ(a->pull.enabled, 1);
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH_SINK), 0);
}

}  // namespace
