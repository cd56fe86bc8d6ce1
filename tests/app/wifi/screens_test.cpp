// The network settings page, the Wi-Fi list and the DNS screen under the null host over the
// staged theme, opened the way a person does (the side menu's network entry, then the page's
// Wi-Fi row), with the host's device layer and answer files, a fake tick that lets device
// operations time out on demand, and fakes for the network state and the DNS check.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/bluetooth/bluetooth.h"
#include "app/gui_message/gui_message.h"
#include "app/keys/keys.h"
#include "app/system/system.h"
#include "app/net_settings/net_settings.h"
#include "app/network/network.h"
#include "app/settings/settings.h"
#include "app/text_entry/text_entry.h"
#include "app/wifi/wifi.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/input/input.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/keyboard.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"
#include "tests/support/refimage.h"

namespace {

using namespace page_test;

constexpr const char* kList = "vg_listview_wifi";
constexpr const char* kPage = "vg_net_settings_orlo";
constexpr const char* kDns = "vg_dns_set_orlo";
constexpr const char* kCafe = "Caf\xc3\xa9";

// Saved: the current home network, one out of range, one whose name is escaped and an office.
// Found: the home network twice (the stronger wins), an old WEP network, a company network with
// EAP, the escaped name again and the office.
constexpr const char* kSaved =
    "network id / ssid / bssid / flags\n"
    "0\tHomeNet\tany\t[CURRENT]\n"
    "1\tAway\tany\t[DISABLED]\n"
    "2\tCaf\\xc3\\xa9\tany\t[DISABLED]\n"
    "3\tOffice\tany\t[DISABLED]\n";
constexpr const char* kFound =
    "bssid / frequency / signal level / flags / ssid\n"
    "aa:00:00:00:00:01\t2412\t-70\t[WPA2-PSK-CCMP][ESS]\tHomeNet\n"
    "aa:00:00:00:00:02\t5180\t-48\t[WPA2-PSK-CCMP][ESS]\tHomeNet\n"
    "bb:00:00:00:00:01\t2412\t-91\t[WEP][ESS]\tOldWep\n"
    "cc:00:00:00:00:01\t2437\t-70\t[WPA2-EAP-CCMP][ESS]\tWork\n"
    "dd:00:00:00:00:01\t2462\t-60\t[WPA2-PSK-CCMP][ESS]\tCaf\\xC3\\xA9\n"
    "ee:00:00:00:00:01\t2462\t-55\t[WPA2-PSK-CCMP][ESS]\tOffice\n";
constexpr const char* kStatus = "bssid=aa:00:00:00:00:02\nfreq=5180\nssid=HomeNet\nid=0\n";

struct fakes {
    int32_t connect_status = 1;
    int32_t accept_dns = 0;
    std::vector<std::string> dns_set;
};
fakes g_fake;

// Touch events through a page's own road, as the scene delivers them (drags carry the move), and
// the scene's ticks that run its animations.
struct page_events {
    wmt_scene* scene;
    wmt_view* layer;
    uint32_t now = 1000;
    void send(int32_t type, int32_t x = 0, int32_t y = 0, float vx = 0.0f, float vy = 0.0f) {
        wmt_event e{};
        e.type = type;
        e.time = now;
        e.x = x;
        e.y = y;
        e.v[0] = wmt_event_word(vx);
        e.v[1] = wmt_event_word(vy);
        layer->on_event(layer, &e);
    }
    void lift(float vx, float vy) {
        send(WMT_EV_ACTION_UP, 180, 100);
        send(WMT_EV_GESTURE_FLING, 180, 100, vx, vy);
        for (const uint32_t stop = now + 3000; now < stop;) {
            now += 10;
            wmt_event tick{};
            tick.type = WMT_EV_TICK;
            tick.time = now;
            wmt_scene_dispatch_event(scene, &tick);
        }
    }
};

class NetworkScreensTest : public PageTest {
protected:
    void settings() override {
        result_file("wifi_network.txt", kSaved);
        result_file("wifi_result.txt", kFound);
        result_file("wifi_status.txt", kStatus);
        sys_data_set(SYS_DATA_LANGUAGE, 2);  // English
    }
    void install() override {
        bluetooth_list_init();
        system_lister_state_create();
        g_fake = {};
        qn_net_settings_services s{};
        s.wifi_connect_status = [] { return g_fake.connect_status; };
        s.check_dns = [](const char*) { return g_fake.accept_dns; };
        s.set_dns = [](const char* address) {
            g_fake.dns_set.push_back(address);
            return address;
        };
        qn_net_settings_set_services(&s);
        qn_bluetooth_install();
        qn_wifi_install();
        qn_net_settings_install();
        radio(0);
        for (uint32_t item :
             {SYS_DATA_DLNA, SYS_DATA_AIRPLAY, SYS_DATA_ORLOLINK, SYS_DATA_BLUETOOTH})
            quiet([&] { sys_data_set(item, 0); });
        pump();
    }
    void release() override {
        system_lister_state_destroy();
        bluetooth_list_deinit();
        qn_net_settings_set_services(nullptr);
    }
    // The radio as the settings store leaves it, with no switch under way.
    static void radio(int32_t on) {
        quiet([&] { sys_data_set(SYS_DATA_WIFI, on); });
        qn_message_thread_req_clear(0);
        qn_message_thread_req_clear(1);
    }
    // The way a person gets there: the side menu's network entry.
    void open_page_from_side_menu() {
        side_menu_entry("settings_vg_net_set");
        ASSERT_NE(qn_activity_find_view(a, kPage), nullptr);
    }
    qn_listview* open_list() {
        open_page_from_side_menu();
        click("net_settings_vg_wifi", QN_LAYOUT_KIND_VIEWGROUP, kPage);
        return listview();
    }
    qn_listview* listview() {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, kList, &lv);
        return lv;
    }
    // Row keys (setting rows) or network names of the list as loaded.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        qn_wifi_network r;
        for (int32_t i = 0; qn_wifi_listview_row(i, &r); ++i)
            out.push_back(r.ssid[0] ? r.ssid : r.bssid);
        return out;
    }
    int32_t row_of(const char* name) {
        const std::vector<std::string> r = rows();
        auto it = std::find(r.begin(), r.end(), name);
        return it == r.end() ? -1 : int32_t(it - r.begin());
    }
    qn_wifi_network row(const char* name) {
        qn_wifi_network r{};
        qn_wifi_listview_row(row_of(name), &r);
        return r;
    }
    std::string status(const char* name) {
        const qn_wifi_network r = row(name);
        char16_t out[64] = {};
        qn_wifi_listview_row_status(&r, out, 64);
        return narrow(out);
    }
    // A tap or long press on a row as the list view gets it: the log it wrote.
    std::string touch_row(const char* name, bool long_press = false) {
        qn_listview* lv = listview();
        EXPECT_NE(lv, nullptr);
        if (!lv) return "";
        qn_view* group = qn_layout_find_view(a->layout, kList, QN_LAYOUT_KIND_VIEWGROUP);
        lv->touch->selected_row = row_of(name);
        EXPECT_GE(lv->touch->selected_row, 0) << name;
        wmt_event e{};
        e.type = long_press ? WMT_EV_GESTURE_LONG_PRESS : WMT_EV_GESTURE_CLICK;
        qn_view_gesture_fn fn = long_press ? group->gestures.long_press : group->gestures.click;
        return quiet([&] { fn(group, qn_activity_find_view(a, kList), &e); });
    }
    // The fake clock runs the software timers for more than one scan period (a run advances the
    // timers by one base tick, the smallest step of all periods, however late it comes).
    void timers_run() {
        quiet([] {
            for (int i = 0; i < 2500; ++i) {
                dev().tick += 10;
                qn_timer_tick();
            }
        });
    }
    bool scanning() { return qn_message_thread_req_state(0, 2) == 1; }
    int32_t gesture(const char* group_name, qn_view_gesture_fn qn_view_gestures::*which,
                    int32_t type, int32_t dx, int32_t dy) {
        qn_view* g = qn_layout_find_view(a->layout, group_name, QN_LAYOUT_KIND_VIEWGROUP);
        wmt_event e{};
        e.type = type;
        e.x = dx;
        e.y = dy;
        a->gesture_type = type;
        return (g->gestures.*which)(g, qn_activity_find_view(a, group_name), &e);
    }
    // The page as it looks alone: the side menu and the page beneath it closed.
    ::testing::AssertionResult shot(const std::string& name,
                                    std::initializer_list<const char*> views) {
        close_side_menu();
        return PageTest::shot(name, views);
    }
};

TEST_F(NetworkScreensTest, ListShowsTheScannedSavedNetworksMergedByName) {
    ASSERT_NE(open_list(), nullptr);
    EXPECT_EQ(rows(), std::vector<std::string>{"wifi"}) << "Wi-Fi off: the switch alone";

    // Switching on: taps wait for the switch, its end scans and reloads.
    touch_row("wifi");
    EXPECT_EQ(sys_data_get(SYS_DATA_WIFI), 1);
    EXPECT_EQ(qn_message_thread_req_state(0, 0), 1);
    touch_row("wifi");
    EXPECT_EQ(sys_data_get(SYS_DATA_WIFI), 1) << "a tap during the switch does nothing";
    time_out();
    EXPECT_TRUE(scanning()) << "switching on ends with a scan";
    pump();
    // "Away" is saved but out of range; HomeNet is one row with its stronger access point.
    EXPECT_EQ(rows(), (std::vector<std::string>{"wifi", "info", "manual_ssid", "wifi_scan",
                                                "dns_set", "wifi_pair", "HomeNet", kCafe, "Office",
                                                "wifi_unpair", "OldWep", "Work"}));
    EXPECT_STREQ(row("HomeNet").bssid, "aa:00:00:00:00:02");
    EXPECT_STREQ(row("HomeNet").signal, "-48");
    EXPECT_EQ(row(kCafe).id, 2) << "the escaped name matched its saved entry";
    EXPECT_EQ(row("Work").security, 2);
    EXPECT_EQ(row("OldWep").security, 0);
    EXPECT_EQ(system_if_wifi_signal_level(row("Work").signal), 2);
    EXPECT_EQ(system_if_wifi_signal_level(row("OldWep").signal), 0);
    EXPECT_EQ(status("HomeNet"), "Connected");
    EXPECT_EQ(status("Work"), "");
    EXPECT_TRUE(shot("wifi_list", {kList, "vg_set_sub_back_orlo"}));

    // Without a scan result no saved network shows.
    std::remove(tree.path("result/wifi_result.txt").c_str());
    quiet([&] { qn_wifi_listview_refresh(a); });
    EXPECT_EQ(rows(), (std::vector<std::string>{"wifi", "info", "manual_ssid", "wifi_scan",
                                                "dns_set", "wifi_pair", "wifi_unpair"}));
}

TEST_F(NetworkScreensTest, ConnectingBlocksTapsAndThePeriodicScan) {
    radio(1);
    qn_message_thread_req_begin(0);
    time_out();  // Wi-Fi came on
    ASSERT_NE(open_list(), nullptr);
    pump();

    // An open (WEP-only) network connects by name at once, without the password screen.
    std::string log = touch_row("OldWep");
    EXPECT_NE(log.find("ssid = OldWep"), std::string::npos) << log;
    EXPECT_EQ(log.find("qn_wifi_password_create"), std::string::npos) << log;
    pump();
    EXPECT_EQ(status("OldWep"), "Connecting…");
    timers_run();
    EXPECT_FALSE(scanning()) << "no periodic scan while a network is being connected";

    // A saved network that is not the current one connects by id (pending slot 3).
    touch_row("Office");
    EXPECT_EQ(qn_message_thread_req_state(0, 3), 1);
    touch_row("info");
    EXPECT_EQ(find_dialog("net_info"), nullptr) << "taps wait while a connect is pending";
    log = time_out();
    EXPECT_NE(log.find("connect_callback"), std::string::npos) << log;
    pump();
    EXPECT_EQ(find_dialog("connect_fail"), nullptr) << "the connect succeeded";
    qn_wifi_network busy;
    EXPECT_EQ(qn_wifi_busy_record(QN_WIFI_CONNECTING, &busy), 0);
    EXPECT_EQ(qn_timer_exists(QN_WIFI_SCAN_TIMER), 1);
    timers_run();
    EXPECT_TRUE(scanning()) << "idle again: the 10 s scan runs";
}

TEST_F(NetworkScreensTest, SecuredNetworksAskForThePasswordAndInfoShowsTheDevice) {
    radio(1);
    ASSERT_NE(open_list(), nullptr);
    const std::string log = touch_row("Work");
    EXPECT_TRUE(log.find("qn_wifi_password_create") != std::string::npos ||
                qn_activity_find_view(a, "vg_wifi_password_orlo"))
        << log;
    EXPECT_EQ(log.find("ssid = Work"), std::string::npos) << "no connect before the password";

    close_dialogs();
    quiet([&] { qn_activity_close_view(a, "vg_wifi_password_orlo"); });
    touch_row("info");
    ASSERT_NE(find_dialog("net_info"), nullptr);
    EXPECT_EQ(view_text("tv_host_name_attr"), "Orlo_MIREL");
    EXPECT_EQ(view_text("tv_mac_attr"), "94:A1:A2:8A:C5:E0");
    EXPECT_EQ(view_text("tv_ip_attr"), "127.0.0.1");

    // A long press on a saved network offers to forget it; on an unsaved one nothing.
    close_dialogs();
    touch_row("Work", true);
    EXPECT_EQ(find_dialog("unpair"), nullptr);
    touch_row("Office", true);
    EXPECT_NE(find_dialog("unpair"), nullptr);
}

TEST_F(NetworkScreensTest, DnsScreenChecksTheAddress) {
    radio(1);
    ASSERT_NE(open_list(), nullptr);
    touch_row("dns_set");
    ASSERT_NE(qn_activity_find_view(a, kDns), nullptr);
    EXPECT_EQ(view_text("dns_set_tv_val"), "127.0.0.1");
    qn_keyboard* k = qn_keyboard_find(a);
    ASSERT_NE(k, nullptr);
    {
        ASSERT_NE(k->widget, nullptr);
        EXPECT_EQ(k->widget->page, 2) << "digits";
        EXPECT_EQ(k->widget->flags, 17) << "letter and symbol pages locked";
        EXPECT_EQ(k->widget->cursor, 9) << "the cursor after the shown address";
        qn_view* field = qn_layout_find_view(a->layout, "dns_set_tv_val", QN_LAYOUT_KIND_TEXTVIEW);
        qn_view* cursor =
            qn_layout_find_view(a->layout, "dns_set_iv_cursor", QN_LAYOUT_KIND_IMAGEVIEW);
        ASSERT_TRUE(field && cursor);
        EXPECT_GT(cursor->rect.x, field->rect.x + 40) << "drawn after the address";
    }
    EXPECT_TRUE(shot("dns_set", {kDns}));

    // This host refuses every address: the notice, and the screen stays for correction.
    click("dns_set_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, kDns);
    EXPECT_NE(find_dialog("addr_fail"), nullptr);
    run_scheduled_close();
    EXPECT_NE(qn_activity_find_view(a, kDns), nullptr);
    EXPECT_TRUE(g_fake.dns_set.empty());

    // Cancel sets nothing.
    click("dns_set_tv_no", QN_LAYOUT_KIND_TEXTVIEW, kDns);
    run_scheduled_close();
    EXPECT_EQ(qn_activity_find_view(a, kDns), nullptr);
    EXPECT_TRUE(g_fake.dns_set.empty());

    // An accepted address is handed over and the screen closes.
    close_dialogs();
    g_fake.accept_dns = 1;
    touch_row("dns_set");
    click("dns_set_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, kDns);
    EXPECT_EQ(g_fake.dns_set, std::vector<std::string>{"127.0.0.1"});
    EXPECT_NE(find_dialog("set_ok"), nullptr);
    run_scheduled_close();
    EXPECT_EQ(qn_activity_find_view(a, kDns), nullptr);
}

// Back on an entry screen opened from the Wi-Fi list (the DNS address, a network's pass phrase,
// a network entered by hand) closes that screen alone, with its keyboard: the list and the
// network page under it stay, and nothing is set.
TEST_F(NetworkScreensTest, BackOnAnEntryScreenClosesItAlone) {
    qn_system_register_layers();  // the entry screens Back knows, as the start-up has them
    radio(1);
    ASSERT_NE(open_list(), nullptr);
    for (const auto& [row, screen] :
         {std::pair{"dns_set", kDns}, std::pair{"Work", "vg_wifi_password_orlo"},
          std::pair{"manual_ssid", "vg_manual_ssid_orlo"}}) {
        SCOPED_TRACE(row);
        touch_row(row);
        ASSERT_NE(qn_activity_find_view(a, screen), nullptr);
        ASSERT_NE(qn_keyboard_find(a), nullptr);
        int32_t taken = 0;
        const std::string log = quiet([&] { taken = qn_back_key(a); });
        EXPECT_EQ(taken, 1);
        run_scheduled_close();
        EXPECT_EQ(qn_activity_find_view(a, screen), nullptr) << log;
        EXPECT_EQ(qn_keyboard_find(a), nullptr);
        EXPECT_NE(listview(), nullptr) << "the Wi-Fi list went too: " << log;
        EXPECT_NE(qn_activity_find_view(a, kList), nullptr);
        EXPECT_NE(qn_activity_find_view(a, kPage), nullptr);
    }
    EXPECT_TRUE(g_fake.dns_set.empty());
}

TEST_F(NetworkScreensTest, PageSwitchesPostTheirMessagesAndWarnAboutTheLink) {
    quiet([] { sys_data_set(SYS_DATA_DLNA, 1); });
    quiet([] { sys_data_set(SYS_DATA_BLUETOOTH, 1); });
    pump();
    open_page_from_side_menu();
    EXPECT_EQ(view_text("net_settings_tv_bt_attr"), "On");
    EXPECT_EQ(view_text("net_settings_tv_wifi_attr"), "Off");
    EXPECT_TRUE(shot("net_settings", {kPage, "vg_set_sub_back_orlo"}));

    click("net_settings_vg_dlna", QN_LAYOUT_KIND_VIEWGROUP, kPage);
    EXPECT_EQ(sys_data_get(SYS_DATA_DLNA), 0);
    std::vector<int32_t> codes = pump();
    EXPECT_NE(std::find(codes.begin(), codes.end(), int32_t(QN_MSG_DLNA_TURN_OFF)), codes.end());
    auto* dlna = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(a->layout, "net_settings_iv_dlna", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(dlna, nullptr);
    click("net_settings_vg_airplay", QN_LAYOUT_KIND_VIEWGROUP, kPage);
    codes = pump();
    EXPECT_NE(std::find(codes.begin(), codes.end(), int32_t(QN_MSG_AIRPLAY_TURN_ON)), codes.end());

    // No network: the link warns only while Bluetooth is off too.
    g_fake.connect_status = 0;
    click("net_settings_vg_orlolink", QN_LAYOUT_KIND_VIEWGROUP, kPage);
    EXPECT_EQ(sys_data_get(SYS_DATA_ORLOLINK), 1);
    EXPECT_EQ(find_dialog("ol_warning"), nullptr) << "Bluetooth is on";
    click("net_settings_vg_orlolink", QN_LAYOUT_KIND_VIEWGROUP, kPage);
    quiet([] { sys_data_set(SYS_DATA_BLUETOOTH, 0); });
    pump();
    click("net_settings_vg_orlolink", QN_LAYOUT_KIND_VIEWGROUP, kPage);
    EXPECT_EQ(sys_data_get(SYS_DATA_ORLOLINK), 1);
    EXPECT_NE(find_dialog("ol_warning"), nullptr);
}

TEST_F(NetworkScreensTest, PageClosesSidewaysAndTakesTheWifiListWithIt) {
    ASSERT_NE(open_list(), nullptr);
    // Closing the page closes the list opened from it.
    quiet([&] { qn_activity_close_view(a, "vg_set_sub_back_orlo"); });
    quiet([&] { qn_activity_close_view(a, kPage); });
    EXPECT_EQ(qn_activity_find_view(a, kPage), nullptr);
    EXPECT_EQ(listview(), nullptr);

    // A short drag right snaps back; a long one closes the page with its title bar.
    open_page_from_side_menu();
    a->drag_axis = 0;
    gesture(kPage, &qn_view_gestures::drag, WMT_EV_GESTURE_DRAG, 100, 2);
    EXPECT_EQ(qn_activity_find_view(a, kPage)->x, 100);
    gesture(kPage, &qn_view_gestures::scroll_end, WMT_EV_SCROLL_END, 0, 0);
    run_scheduled_close();
    EXPECT_NE(qn_activity_find_view(a, kPage), nullptr);

    wmt_view* page = qn_activity_find_view(a, kPage);
    const wmt_rect home = {0, page->y, page->w, page->h};
    wmt_view_set_geometry(page, &home, 0, WMT_GEOM_X);
    // Dragged all the way and let go there: nothing is left to snap, no scroll end comes, and the
    // lift alone closes both.
    page_events events(system.scene, page);
    events.send(WMT_EV_ACTION_DOWN);
    events.send(WMT_EV_GESTURE_DRAG, 200, 3);
    events.send(WMT_EV_GESTURE_DRAG, 400, 0);
    EXPECT_EQ(page->x, 360) << "clamped to the range";
    events.lift(2000.0f, 0.0f);
    run_scheduled_close();
    run_scheduled_close();
    EXPECT_EQ(qn_activity_find_view(a, kPage), nullptr);
    EXPECT_EQ(qn_activity_find_view(a, "vg_set_sub_back_orlo"), nullptr);
}

// The rows fit the screen, yet the page follows a vertical pull either way and springs back to
// rest when let go.
TEST_F(NetworkScreensTest, PagePulledUpOrDownSpringsBack) {
    open_page_from_side_menu();
    wmt_view* page = qn_activity_find_view(a, kPage);
    ASSERT_TRUE(page && page->on_event);
    page_events events(system.scene, page);
    for (const int32_t pull : {300, -300}) {
        SCOPED_TRACE(pull);
        events.send(WMT_EV_ACTION_DOWN);
        events.send(WMT_EV_GESTURE_DRAG, 0, pull);
        EXPECT_TRUE(pull > 0 ? page->scroll_y < 0 : page->scroll_y > 0) << page->scroll_y;
        events.lift(0.0f, 0.0f);
        EXPECT_EQ(page->scroll_y, 0);
        EXPECT_EQ(page->x, 0);
    }
    EXPECT_NE(qn_activity_find_view(a, kPage), nullptr);
}

}  // namespace
