// The network shares on the null host over the staged theme, reached the way a person does (the
// side menu's network page, then its shares row), with a stand-in for the platform's SMB service:
// it writes the result files into the data tree and its report texts into the system message
// thread's mailbox, as the device's event source would.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/bluetooth/bluetooth.h"
#include "app/keys/keys.h"
#include "app/system/system.h"
#include "app/net_settings/net_settings.h"
#include "app/smb/smb.h"
#include "app/text_entry/text_entry.h"
#include "app/wifi/wifi.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/pending_ops.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/keyboard_private.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/ui_frame.h"
#include "tests/app/mailbox_writer.h"
#include "tests/app/page_fixture.h"

namespace {

using namespace page_test;

constexpr const char* kServers = "vg_listview_smb";
constexpr const char* kShares = "vg_listview_share";
constexpr const char* kPage = "vg_net_settings_orlo";
constexpr const char* kLogin = "vg_smb_login_orlo";
constexpr const char* kNas = "192.168.1.5";   // has a saved login
constexpr const char* kDesk = "192.168.1.6";  // asks for one

class SmbScreens : public PageTest {
protected:
    void settings() override { sys_data_set(SYS_DATA_LANGUAGE, 2); }  // English
    void install() override {
        bluetooth_list_init();
        system_lister_state_create();
        qn_bluetooth_install();
        qn_wifi_install();
        qn_net_settings_install();
        system.context = qn_context_create();  // the row a tap opened is kept there
        qn_smb_install();
        quiet([] {
            smb_list_init();
            qn_message_thread_init();
        });
    }
    void TearDown() override {
        quiet([] { qn_message_thread_done(); });
        PageTest::TearDown();
        quiet([] { smb_list_done(); });
        qn_context_free(system.context);
        system.context = nullptr;
    }
    void release() override {
        system_lister_state_destroy();
        bluetooth_list_deinit();
    }
    void open_page_from_side_menu() {
        side_menu_entry("settings_vg_net_set");
        ASSERT_NE(qn_activity_find_view(a, kPage), nullptr);
    }
    // The list alone: the side menu and the page beneath it closed.
    ::testing::AssertionResult shot(const std::string& name,
                                    std::initializer_list<const char*> views) {
        close_side_menu();
        return PageTest::shot(name, views);
    }

    // ---- The platform's stand-in ------------------------------------------------------------
    // A report text as the device's event source writes it: into the mailbox, waiting until
    // the system message thread took it.
    std::string report(const std::string& text) {
        return quiet([&] { message_thread_test::post_event(text.c_str()); });
    }
    void servers_found() {
        result_file("samba_list.txt", std::string("ip:") + kNas + "|name:NAS|\nip:" + kDesk +
                                          "|name:Desk|\n");
        result_file(std::string("samba_shares_") + kNas + ".txt", "name:music;\nname:photos;\n");
        result_file(std::string("samba_shares_") + kDesk + ".txt", "name:music;\n");
    }
    // A mount makes the share's folder on drive D: with a song in it.
    void mounted(const char* share, const char* ip) {
        const std::filesystem::path dir = tree.path(std::string("smb/") + share + "_" + ip);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "song.mp3") << "x";
    }

    // ---- A person's taps --------------------------------------------------------------------
    void open_servers() {
        open_page_from_side_menu();
        log = click("net_settings_vg_smb", QN_LAYOUT_KIND_VIEWGROUP, kPage);
        ASSERT_TRUE(shown(kServers));
    }
    bool shown(const char* name) { return qn_activity_find_view(a, name) != nullptr; }
    std::vector<std::string> rows(int32_t list) {
        std::vector<std::string> out;
        smb_login r;
        for (int32_t i = 0; qn_smb_row(list, i, &r); ++i) out.push_back(r.ip[0] ? r.ip : r.name);
        return out;
    }
    void tap_row(const char* list, int32_t row) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, list, &lv);
        ASSERT_NE(lv, nullptr) << list;
        qn_view* group = qn_layout_find_view(a->layout, list, QN_LAYOUT_KIND_VIEWGROUP);
        lv->touch->selected_row = row;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        log = quiet([&] { group->gestures.click(group, qn_activity_find_view(a, list), &e); });
    }
    void tap_server(const char* ip) {
        const std::vector<std::string> r = rows(0);
        tap_row(kServers, int32_t(std::find(r.begin(), r.end(), ip) - r.begin()));
    }
    // The GUI thread's timers for `ms` of the fake clock.
    void run_timers(int32_t ms) {
        log = quiet([&] {
            for (int32_t t = 0; t < ms; t += 10) {
                dev().tick += 10;
                qn_timer_tick();
            }
        });
    }
    qn_keyboard* keyboard() { return qn_keyboard_find(a); }
    void press(int32_t index) {
        qn_keyboard* kb = keyboard();
        ASSERT_NE(kb, nullptr);
        ASSERT_GE(index, 0);
        const wmt_rect r = qn_kbd::key_rect(kb->widget->page, index);
        for (int32_t type : {WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}) {
            wmt_event e{};
            e.type = type;
            e.x = r.x + r.w / 2;
            e.y = r.y + r.h / 2;
            log += quiet([&] { qn_activity_on_touch(kb->view, &e); });
        }
    }
    // Types characters that each start a key's list (never two of one key in a row).
    void type(const std::u16string& text) {
        for (char16_t ch : text) {
            const int32_t page = keyboard() ? keyboard()->widget->page : 0;
            int32_t found = -1;
            for (int32_t i = 0; i < qn_kbd::key_count(page) && found < 0; ++i) {
                const char16_t* chars = qn_kbd::key_chars(page, qn_kbd::key_code(page, i));
                if (chars && chars[0] == ch) found = i;
            }
            press(found);
        }
    }
    void enter() {
        log.clear();
        const int32_t page = keyboard() ? keyboard()->widget->page : 0;
        for (int32_t i = 0; i < qn_kbd::key_count(page); ++i)
            if (qn_kbd::key_code(page, i) == qn_kbd::kCodeDone) return press(i);
        ADD_FAILURE() << "no done key";
    }
    smb_login ip(const char* text) {
        smb_login r{};
        std::snprintf(r.ip, sizeof r.ip, "%s", text);
        return r;
    }

    std::string log;
};

TEST_F(SmbScreens, SearchFillsTheServerListFromTheScanResult) {
    open_servers();
    ASSERT_EQ(rows(0), std::vector<std::string>{"Search for servers"})
        << "no scan result: the search row alone";

    tap_row(kServers, 0);
    EXPECT_NE(find_dialog("search"), nullptr);
    servers_found();
    report("SMB:LIST:OK");
    run_timers(60);
    EXPECT_EQ(rows(0), (std::vector<std::string>{"Search for servers", kNas, kDesk}));
    EXPECT_TRUE(shown(kServers));
    quiet([&] { reap(); });
    EXPECT_EQ(find_dialog("search"), nullptr) << "the scan's dialog closes with its result";
    EXPECT_TRUE(shot("smb_servers", {kServers}));
}

// With no report at all, as on this host, the search ends when its time runs out: the dialog
// goes and the list shows the servers of the result file (here none).
TEST_F(SmbScreens, ASearchNobodyAnswersEndsWhenItsTimeRunsOut) {
    open_servers();
    tap_row(kServers, 0);
    ASSERT_NE(find_dialog("search"), nullptr);
    run_timers(QN_PENDING_TIMEOUT_MS + 100);
    quiet([] { qn_message_thread_check_timeouts(); });
    run_timers(60);
    quiet([&] { reap(); });
    EXPECT_EQ(find_dialog("search"), nullptr) << "the search never ends";
    EXPECT_EQ(rows(0), std::vector<std::string>{"Search for servers"});
    EXPECT_TRUE(shown(kServers));
}

TEST_F(SmbScreens, AServerWithASavedLoginOpensItsSharesAtOnce) {
    servers_found();
    quiet([] {
        smb_login nas{};
        std::snprintf(nas.ip, sizeof nas.ip, "%s", kNas);
        std::snprintf(nas.user, sizeof nas.user, "ann");
        smb_list_save_login(&nas);
    });
    open_servers();
    tap_server(kNas);
    EXPECT_EQ(log.find("system_if_smb_get_share"), std::string::npos) << log;
    ASSERT_TRUE(shown(kShares)) << log;
    EXPECT_EQ(rows(1), (std::vector<std::string>{kNas, kNas}));
    smb_login first{};
    qn_smb_row(1, 1, &first);
    EXPECT_STREQ(first.name, "photos");
    EXPECT_TRUE(shot("smb_shares", {kShares}));
}

// Back on the login screen closes it alone, with its keyboard: the share list under it stays.
TEST_F(SmbScreens, BackOnTheLoginClosesItAlone) {
    qn_system_register_layers();  // the entry screens Back knows, as the start-up has them
    servers_found();
    open_servers();
    tap_server(kDesk);
    run_timers(60);
    report("SMB:GET_SHARE:FAIL");
    run_timers(60);
    ASSERT_TRUE(shown(kLogin));
    ASSERT_NE(keyboard(), nullptr);
    int32_t taken = 0;
    log = quiet([&] { taken = qn_back_key(a); });
    EXPECT_EQ(taken, 1);
    run_scheduled_close();
    EXPECT_FALSE(shown(kLogin)) << log;
    EXPECT_EQ(keyboard(), nullptr);
    EXPECT_TRUE(shown(kShares)) << "the share list went too: " << log;
    EXPECT_TRUE(shown(kServers));
}

TEST_F(SmbScreens, AnonymousRequestThenLoginThenMountAndWifiLoss) {
    servers_found();
    open_servers();

    // A tap while a share request is pending is ignored.
    qn_message_thread_req_begin(20);
    tap_server(kDesk);
    EXPECT_EQ(log.find("system_if_smb_get_share"), std::string::npos) << log;
    qn_message_thread_req_clear(20);

    // Without a saved login the shares are asked for anonymously; the list follows 50 ms later.
    tap_server(kDesk);
    EXPECT_NE(log.find(std::string("system_if_smb_get_share ip = ") + kDesk + " user =  "),
              std::string::npos)
        << log;
    EXPECT_FALSE(shown(kShares));
    run_timers(60);
    EXPECT_TRUE(shown(kShares));

    // The platform refuses: the login screen opens over the share list.
    report("SMB:GET_SHARE:FAIL");
    run_timers(60);
    ASSERT_TRUE(shown(kLogin));
    ASSERT_NE(keyboard(), nullptr);
    EXPECT_STREQ(keyboard()->text_view, "smb_login_tv_user");
    EXPECT_TRUE(shot("smb_login", {kLogin, "vg_keyboard_orlo"}));

    // Done on the user moves to the password; done on an empty password says so.
    type(u"ad");
    enter();
    EXPECT_STREQ(keyboard()->text_view, "smb_login_tv_password");
    enter();
    EXPECT_NE(find_dialog("password_empty"), nullptr);
    close_dialogs();

    // A refused login says so in the wait, which closes by itself; the screen stays.
    type(u"gj");
    enter();
    EXPECT_NE(log.find("user = ad password = ***"), std::string::npos) << log;
    EXPECT_EQ(log.find("gj"), std::string::npos) << "no password reaches the log";
    ASSERT_NE(find_dialog("logining"), nullptr);
    report("SMB:GET_SHARE:FAIL");
    run_timers(60);
    auto* failed = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(a->layout, "tv_logining", QN_LAYOUT_KIND_TEXTVIEW));
    ASSERT_NE(failed, nullptr);
    char text[64] = "";
    qn_utf16_to_utf8(failed->text, text, sizeof text);
    EXPECT_STREQ(text, "Login failed");
    EXPECT_TRUE(shown(kLogin));
    close_dialogs();

    enter();
    ASSERT_NE(find_dialog("logining"), nullptr);

    // Success: the login is saved, the wait and the screen close and the shares show.
    report(std::string("SMB:GET_SHARE:OK:info=") + kDesk + "|ad|gj");
    smb_login desk = ip(kDesk), saved{};
    ASSERT_EQ(smb_list_find_login(&desk, &saved), 1);
    EXPECT_STREQ(saved.user, "ad");
    EXPECT_STREQ(saved.password, "gj");
    run_timers(60);
    close_dialogs();
    EXPECT_FALSE(shown(kLogin));
    EXPECT_TRUE(shown(kShares));

    // A share is mounted with the saved login, then opens in the explorer; the second tap at once.
    tap_row(kShares, 0);
    EXPECT_NE(log.find(std::string("system_if_smb_mount ip = ") + kDesk + " user = ad"),
              std::string::npos)
        << log;
    mounted("music", kDesk);
    report("SMB:MOUNT:OK");
    run_timers(60);
    // The folder list itself reads the music database, which this bench leaves closed: the
    // explorer's opening is what the share list answers for.
    const std::string explorer = "qn_listview_create vg_listview_explorer d:\\music_192.168.1.6\\*";
    EXPECT_NE(log.find(explorer), std::string::npos) << log;
    tap_row(kShares, 0);
    EXPECT_EQ(log.find("system_if_smb_mount"), std::string::npos) << log;
    EXPECT_NE(log.find(explorer), std::string::npos) << log;

    // Wi-Fi lost and found: the login comes back through the replay, the share is mounted anew.
    report("WIFI:STATUS:DISCONNECTED");
    EXPECT_EQ(smb_list_has_login(&desk), 0);
    const std::string replay = report("WIFI:STATUS:COMPLETED");
    EXPECT_NE(replay.find(std::string("system_if_smb_get_share ip = ") + kDesk + " user = ad"),
              std::string::npos)
        << replay;
    report(std::string("SMB:GET_SHARE:OK:info=") + kDesk + "|ad|gj");
    tap_row(kShares, 0);
    EXPECT_NE(log.find("system_if_smb_mount"), std::string::npos) << log;
}

}  // namespace
