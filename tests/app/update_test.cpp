// The firmware update flow on a test activity with the real layouts and dialogs, a fake request
// thread (the test writes its status words and what a check found) and a fake network: the size
// texts, the battery rule and the status readings; the local and online roads from the system
// settings list; the offer pages with their description; the download dialog; the licence bar.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "app/update/update.h"
#include "online/msg/msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/sysdata/system_lister_private.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

// Drives the update flow from the test's side, with no real request thread or network behind it.
// The first tests call the text, status and layout functions directly; the rest build on the
// Update fixture, whose service table reads and writes g_thread. There a tap on a view makes the
// flow post a request, the test writes the status word that would answer it, and ticks runs the
// timer that reads the word. Closing is deferred, so run_closes has to come before a check that a
// page or dialog has gone. Printed output gathers in log, where the reboot call is looked for.
std::string u8(const char16_t* text) { return narrow(text); }

TEST(UpgradeSizeText, FormatsMegabytesAndLeavesNegativeValuesAlone) {
    const struct {
        double megabytes;
        const char* text;
    } kCases[] = {{0.0, "0.0MB"}, {0.0000005, "0.0MB"}, {45.04, "45.0MB"}, {123.456, "123.5MB"},
                  {3.2, "3.2MB"},   {-1.0, "kept"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.megabytes);
        // The buffer starts as "kept", so the -1.0 case shows that a negative size writes nothing,
        // not even a terminator.
        char16_t out[40] = u"kept";
        qn_upgrade_size_text(c.megabytes, out);
        EXPECT_EQ(u8(out), c.text);
    }
}

// Request 3 is the version check and 4 the download, and a status has meaning only together with
// its request: 3 is "newest_version" for the check but "checksum_fail" for the download. A status
// outside the table of its request, such as 8 or -1, must keep the flow waiting rather than end
// it.
TEST(UpgradeStatus, EveryFinalStatusHasItsDialogOrNoticeAndOthersKeepWaiting) {
    const struct {
        int32_t request, status;
        qn_upgrade_step step;
        const char* notice;
    } kCases[] = {
        {3, 0, QN_UPGRADE_OFFER, nullptr},
        {3, 1, QN_UPGRADE_WAIT, nullptr},
        {3, 2, QN_UPGRADE_EXISTED, nullptr},
        {3, 3, QN_UPGRADE_NOTICE, "newest_version"},
        {3, 4, QN_UPGRADE_NOTICE, "get_fm_fail"},
        {3, 5, QN_UPGRADE_NOTICE, "download_fail"},
        {3, 6, QN_UPGRADE_NOTICE, "unknow_fail"},
        {3, 7, QN_UPGRADE_NOTICE, "storage_not_enough"},
        {3, 8, QN_UPGRADE_WAIT, nullptr},
        {3, -1, QN_UPGRADE_WAIT, nullptr},
        {4, 0, QN_UPGRADE_DOWNLOADED, nullptr},
        {4, 1, QN_UPGRADE_WAIT, nullptr},
        {4, 2, QN_UPGRADE_NOTICE, "download_fail"},
        {4, 3, QN_UPGRADE_NOTICE, "checksum_fail"},
        {4, 7, QN_UPGRADE_WAIT, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.request) + "/" + std::to_string(c.status));
        const qn_upgrade_reading r = qn_upgrade_read_status(c.request, c.status);
        EXPECT_EQ(r.step, c.step);
        EXPECT_STREQ(r.notice ? r.notice : "", c.notice ? c.notice : "");
    }
}

// ---- The description's layout -------------------------------------------------------------------

struct drawn_line {
    std::u16string text;
    int32_t y;
};

// Every character is 10 pixels wide.
int32_t ten_per_char(void*, const char16_t*, int32_t count) { return 10 * count; }
// Takes exactly count characters instead of reading to a terminator, since the first piece of a
// broken line ends in the middle of its string. user is the vector passed to the layout call.
void record(void* user, const char16_t* text, int32_t count, int32_t y) {
    static_cast<std::vector<drawn_line>*>(user)->push_back({std::u16string(text, size_t(count)), y});
}

TEST(UpgradeDescription, WideLinesBreakAndTheContentHeightStopsTheRest) {
    std::vector<drawn_line> drawn;
    const std::u16string wide(40, u'x');  // 400 pixels
    const char16_t* one[] = {wide.c_str()};
    // At 10 pixels a character, 340 pixels hold 34, so 40 characters break into 34 and 6. Lines
    // start at y 20 and step by 30. The returned 110 is 60 below the last piece, not 30 as in the
    // next case.
    int32_t end = qn_upgrade_layout_description(one, 1, 340, 1000, ten_per_char, record, &drawn);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text.size(), 34u);
    EXPECT_EQ(drawn[0].y, 20);
    EXPECT_EQ(drawn[1].text.size(), 6u);
    EXPECT_EQ(drawn[1].y, 50);
    EXPECT_EQ(end, 110);

    drawn.clear();
    const char16_t* five[] = {u"a\n", u"b", u"c", u"d", u"e"};
    // With a height of 100 two lines fit, at 20 and 50. A third at 80 would reach 110, so "c" and
    // what follows are left out and 80 comes back.
    end = qn_upgrade_layout_description(five, 5, 340, 100, ten_per_char, record, &drawn);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].y, 20);
    EXPECT_EQ(drawn[0].text, u"a") << "the line end is not drawn";
    EXPECT_EQ(drawn[1].y, 50);
    EXPECT_EQ(end, 80);

    drawn.clear();
    end = qn_upgrade_layout_description(nullptr, 0, 340, 100, ten_per_char, record, &drawn);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(end, 20);
}

// ---- The flow on the test activity -------------------------------------------------------------

struct fake_thread {
    std::vector<std::pair<int32_t, int32_t>> posts;
    std::string version = "2.0.1";
    // Owned by the fixture: SetUp creates the list and TearDown destroys it, so resetting g_thread
    // in the middle of a test would leak it.
    qn_list* lines = nullptr;
    int32_t eula_flag = 1;
    double done = 0, total = 0;
    int32_t aborts = 0;
    int32_t wifi = 1;
};
// Global because the lambdas in the service table capture nothing and so cannot reach a fixture
// member.
fake_thread g_thread;

const qn_update_services kFakes = {
    .post = [](int32_t code, int32_t value) {
        // Records the request and answers nothing; the flow goes on waiting until a test sets the
        // status word.
        g_thread.posts.emplace_back(code, value);
        return int32_t(0);
    },
    .version = [] { return g_thread.version.c_str(); },
    .description = [] { return g_thread.lines; },
    .eula_flag = [] { return g_thread.eula_flag; },
    .download_done = [] { return g_thread.done; },
    .download_total = [] { return g_thread.total; },
    .abort_transfer = [] { ++g_thread.aborts; },
    .wifi_connected = [] { return g_thread.wifi; },
};

class Update : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        // The reset has to come first, or it would wipe the list pointer made on the next line.
        g_thread = {};
        g_thread.lines = qn_list_create(8, 1040, 4);
        add_line(u"Faster library scans.");
        qn_update_set_services(&kFakes);
        services.eula_op_create = qn_eula_op_create;
        services.check_upgrade_dialog_show = qn_check_upgrade_dialog_show;
        ASSERT_NE(system_lister_state_create(), nullptr);
        // A level of 80 passes the battery rule, so tests about other things are not stopped by
        // it. The lister state must exist by now, as battery writes straight into it.
        battery(80, 0);
        qn_update_install();
        activity->pull.enabled = 1;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        for (const char* page : {"vg_upgrade_info_orlo", "vg_upgrade_op_orlo", "vg_upgrade_title_orlo",
                                 "vg_eula_op_orlo"})
            qn_activity_close_view(activity, page);
        ::testing::internal::GetCapturedStdout();
        // The dialogs are closed while the services are still set, because closing "downloading"
        // during a transfer calls abort_transfer.
        for (const char* d : kDialogs) close(d);
        system_lister_state_destroy();
        qn_update_set_services(nullptr);
        qn_list_destroy(g_thread.lines);
        qn_settings_register_screen("settings_upgrade_type", nullptr);
        qn_guimain_free_fonts();
        MessageTest::TearDown();
    }
    // TearDown closes these by name, open or not, so a dialog that a new test may leave open
    // belongs in this list.
    static constexpr const char* kDialogs[] = {
        "settings_upgrade_type", "upgrade", "check_upgrade", "downloading", "download_fm_success",
        "firmware_existed", "no_upgrade_file", "check_net_status", "upgrade_warning", "no_tf",
        "unknow_fail", "newest_version"};

    static void add_line(const char16_t* line) {
        // These 520 units are the 1040 bytes the list was created with for one item. The zero fill
        // supplies the terminator, so a line may have at most 519 characters.
        char16_t item[520] = {};
        std::char_traits<char16_t>::copy(item, line, std::char_traits<char16_t>::length(line));
        qn_list_append(g_thread.lines, item);
    }
    static void battery(int32_t level, int32_t charger) {
        system_lister_state* state = system_lister_state_get();
        state->battery_level = level;
        state->charger = charger;
    }
    // Finds the view by trying three kinds in turn, then calls its click handler or, failing that,
    // its touch handler directly. A missing view ends tap but not the calling test, and a view
    // with neither handler is passed over in silence.
    void tap(const char* name) {
        qn_view* v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_VIEWGROUP);
        if (!v) v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_IMAGEVIEW);
        ASSERT_NE(v, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        if (v->gestures.click)
            v->gestures.click(v, qn_activity_find_view(activity, page_of(name)), &e);
        else if (v->on_touch)
            v->on_touch(nullptr, v, &e);
        log += ::testing::internal::GetCapturedStdout();
    }
    // Picks the page from the view's prefix: "upgrade_op_tv_yes" belongs to vg_upgrade_op_orlo.
    // Every other name falls through to the licence bar, so the views of a new page need a prefix
    // of their own here.
    static const char* page_of(const char* view) {
        const std::string v = view;
        if (v.rfind("upgrade_op_", 0) == 0) return "vg_upgrade_op_orlo";
        if (v.rfind("upgrade_title_", 0) == 0) return "vg_upgrade_title_orlo";
        return "vg_eula_op_orlo";
    }
    // Runs the software timers as the loop does for a little more than one 200 ms period.
    void ticks() {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < 30; ++i) {
            qn_timer_tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        log += ::testing::internal::GetCapturedStdout();
    }
    void run_closes() {
        ::testing::internal::CaptureStdout();
        // One scheduled close and one ended dialog a turn, as the loop runs them.
        for (int i = 0; i < 30; ++i) {
            qn_activity_run_scheduled_close(activity);
            qn_touch_dialog_reap();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        log += ::testing::internal::GetCapturedStdout();
    }
    bool live(const char* name) { return qn_activity_find_live(activity, name) != nullptr; }
    // True when all three pages are there. False says just that at least one is missing, which is
    // why the back button's test asks for each page by itself.
    bool pages_open() {
        return live("vg_upgrade_info_orlo") && live("vg_upgrade_op_orlo") &&
               live("vg_upgrade_title_orlo");
    }
    // Gives a notice's display time, or -1 when it is not up, so one comparison checks both its
    // presence and its duration.
    int32_t notice_ms(const char* name) {
        int32_t ms = -1;
        return dialog(name, &ms) ? ms : -1;
    }
    // From the system settings list's "upgrade" row to the chosen road.
    void choose(const char* road) {
        ::testing::internal::CaptureStdout();
        qn_sys_set_row_action(activity, 20);
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(dialog("settings_upgrade_type"), nullptr);
        tap(road);
    }
    void check_finds(int32_t status) {
        // The word is written before the timers run, because the check dialog's timer is what
        // reads it.
        qn_http_msg_set_status(QN_HTTP_MSG_OTA_CHECK, status);
        ticks();
    }
    void open_pages() {
        choose("settings_upgrade_type_vg_net");
        check_finds(0);
        ASSERT_TRUE(pages_open());
    }
    void write_card_file(const char* name) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next step looks for it.
        std::ofstream(tree.path(std::string("sys/") + name)) << "package";
    }
    // Grows with each helper call; clear it before checking that something was not printed.
    std::string log;
};

TEST_F(Update, TheLocalRoadRebootsOnTheDefaultThemeOnlyWithAPackage) {
    write_card_file("mirel.upt");
    sys_data_set(SYS_DATA_THEME, 3);
    choose("settings_upgrade_type_vg_local");
    ASSERT_NE(dialog("upgrade"), nullptr);
    EXPECT_EQ(dialog("upgrade")->keep_open, 1);
    tap("upgrade_tv_yes");
    EXPECT_NE(log.find("system_if_update_reboot"), std::string::npos) << log;
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 1);
    EXPECT_NE(dialog("upgrade"), nullptr) << "the dialog stays while the device restarts";
    close("upgrade");

    std::filesystem::remove(tree.path("sys/mirel.upt"));
    // The first half's reboot line is still in log and would spoil the search below.
    log.clear();
    choose("settings_upgrade_type_vg_local");
    tap("upgrade_tv_yes");
    EXPECT_EQ(log.find("system_if_update_reboot"), std::string::npos);
    EXPECT_EQ(notice_ms("no_upgrade_file"), 2000);
}

TEST_F(Update, TheBatteryRuleGuardsEveryRebootRoad) {
    const struct {
        int32_t level, charger;
        // 30 is the lowest level that passes without the charger; with it even 5 is enough.
        bool passes;
    } kCases[] = {{30, 0, true}, {29, 0, false}, {5, 1, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.charger));
        battery(c.level, c.charger);
        EXPECT_EQ(qn_upgrade_battery_ok(), c.passes);
        choose("settings_upgrade_type_vg_local");
        EXPECT_EQ(dialog("upgrade") != nullptr, c.passes);
        EXPECT_EQ(notice_ms("upgrade_warning"), c.passes ? -1 : 2000);
        close("upgrade");
        close("upgrade_warning");
        close("settings_upgrade_type");
    }
    // After a download: a low battery changes nothing.
    battery(10, 0);
    sys_data_set(SYS_DATA_THEME, 3);
    log.clear();
    ::testing::internal::CaptureStdout();
    // This dialog opens whatever the battery level. The rule is applied when yes is tapped, and a
    // refusal must leave the theme at 3.
    qn_download_fm_success_dialog_show(nullptr, activity);
    ::testing::internal::GetCapturedStdout();
    tap("download_fm_success_tv_yes");
    EXPECT_EQ(log.find("system_if_update_reboot"), std::string::npos);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 3);
    EXPECT_EQ(notice_ms("upgrade_warning"), 2000);
    close("upgrade_warning");
    battery(50, 0);
    ::testing::internal::CaptureStdout();
    qn_firmware_existed_dialog_show(nullptr, activity);
    ::testing::internal::GetCapturedStdout();
    tap("firmware_existed_tv_yes");
    EXPECT_NE(log.find("system_if_update_reboot"), std::string::npos);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 1);
}

TEST_F(Update, WithoutANetworkTheCheckDoesNotStart) {
    g_thread.wifi = 0;
    choose("settings_upgrade_type_vg_net");
    EXPECT_EQ(notice_ms("check_net_status"), 1000);
    EXPECT_EQ(dialog("check_upgrade"), nullptr);
    EXPECT_TRUE(g_thread.posts.empty());
}

TEST_F(Update, TheCheckPostsWaitsAndActsOnceOnItsStatus) {
    choose("settings_upgrade_type_vg_net");
    qn_touch_dialog* d = dialog("check_upgrade");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->keep_open, 1);
    EXPECT_EQ(qn_http_msg_get_status(QN_HTTP_MSG_OTA_CHECK), 1);
    ASSERT_EQ(g_thread.posts.size(), 1u);
    // The 1 asks for the licence test along with the version check; a 0 asks for the check alone.
    EXPECT_EQ(g_thread.posts[0], std::make_pair(3, 1));
    EXPECT_EQ(activity->pull.enabled, 0);
    // The dialog's address serves as the timer's id.
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(d)), 1);

    // Opened again: the same dialog, and the request goes out again.
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_CHECK, 9);
    EXPECT_EQ(qn_check_upgrade_dialog_show(nullptr, activity, 0), d);
    EXPECT_EQ(qn_http_msg_get_status(QN_HTTP_MSG_OTA_CHECK), 1);
    ASSERT_EQ(g_thread.posts.size(), 2u);
    EXPECT_EQ(g_thread.posts[1], std::make_pair(3, 0));

    check_finds(8);  // unknown: still waiting
    EXPECT_EQ(dialog("check_upgrade"), d);
    check_finds(3);
    EXPECT_EQ(notice_ms("newest_version"), 1000);
    // The timer stops with the final status, before the dialog itself is reaped, which keeps that
    // status from being acted on again.
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(d)), 0);
    run_closes();
    EXPECT_EQ(dialog("check_upgrade"), nullptr);
    EXPECT_EQ(activity->pull.enabled, 1);
}

TEST_F(Update, AFoundVersionOpensTheThreePagesWithTheVersionCut) {
    g_thread.version = std::string(70, '7');
    open_pages();
    EXPECT_EQ(text("upgrade_title_tv_version"), std::string(63, '7'));
    EXPECT_EQ(activity->pull.enabled, 0);
    run_closes();

    // Yes without a memory card: the notice, and the pages stay.
    std::filesystem::remove_all(tree.path("sys"));
    tap("upgrade_op_tv_yes");
    EXPECT_EQ(notice_ms("no_tf"), 1000);
    // Running the closes first proves that the refused tap did not schedule the pages to close.
    run_closes();
    EXPECT_TRUE(pages_open());
    EXPECT_EQ(dialog("downloading"), nullptr);

    // Back closes all three.
    tap("upgrade_title_iv_back");
    run_closes();
    EXPECT_FALSE(live("vg_upgrade_info_orlo") || live("vg_upgrade_op_orlo") ||
                 live("vg_upgrade_title_orlo"));
    EXPECT_EQ(activity->pull.enabled, 1);
}

TEST_F(Update, TheDownloadShowsProgressAndAbortsOnlyARunningTransfer) {
    open_pages();
    g_thread.total = 45.04;
    tap("upgrade_op_tv_yes");
    run_closes();
    EXPECT_FALSE(pages_open());
    qn_touch_dialog* d = dialog("downloading");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g_thread.posts.back(), std::make_pair(4, 0));
    EXPECT_EQ(qn_http_msg_get_status(QN_HTTP_MSG_OTA_DOWNLOAD), 1);
    ticks();
    EXPECT_EQ(text("tv_downloading_progress"), "0.0MB/45.0MB");
    show_backdrop();
    EXPECT_TRUE(screen_matches("update_downloading"));

    // Closed while the transfer runs: it is aborted.
    close("downloading");
    // The download's status is still 1 at this point, which is what makes closing the dialog an
    // abort.
    EXPECT_EQ(g_thread.aborts, 1);

    // Closed after the package arrived: nothing to abort; the reboot question follows.
    ::testing::internal::CaptureStdout();
    qn_downloading_dialog_show(nullptr, activity);
    ::testing::internal::GetCapturedStdout();
    // Set after the dialog is shown, because showing it writes 1 into the status.
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_DOWNLOAD, 0);
    ticks();
    run_closes();
    EXPECT_EQ(dialog("downloading"), nullptr);
    EXPECT_EQ(g_thread.aborts, 1);
    EXPECT_NE(dialog("download_fm_success"), nullptr);
}

TEST_F(Update, TheOfferPagesLookRight) {
    add_line(u"A description line that is far too long to fit on one line of the page, so it breaks.");
    add_line(u"Bluetooth pairing is more reliable.");
    show_backdrop();
    open_pages();
    run_closes();
    EXPECT_TRUE(screen_matches("update_offer_pages"));
}

// ---- The licence -------------------------------------------------------------------------------

class Licence : public Update {
protected:
    void status_file(const std::string& text) { tree.write("eula/status", text); }
    // Reads back the file that status_file writes: tree.write starts from res/MIREL, while
    // tree.path starts from the root of the tree.
    std::string status() {
        std::ifstream in(tree.path("res/MIREL/eula/status"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The request thread's mode-1 check: a waiting licence posts the licence message. With
    // `through_message` the message's handler runs (it makes the licence list, and asks for one
    // more check when it cannot); otherwise the bar opens as the handler opens it over its list.
    void thread_checks(bool through_message = false) {
        char code[8] = "", flag = 0;
        qn_eula_language_code(code);
        qn_eula_read_status("z:\\eula\\status", code, &flag);
        // A licence waits when the last post carried 1 and the file has '1' for the current
        // language. After yes the post carries 0, so the next check passes without the test. At
        // least one post must have been made before this runs.
        const bool waiting = g_thread.posts.back().second == 1 && flag == '1';
        g_thread.eula_flag = g_thread.posts.back().second == 1 && !waiting ? 1 : 0;
        if (waiting && through_message) log += turn(QN_MSG_EULA);
        if (waiting && !through_message) {
            ::testing::internal::CaptureStdout();
            qn_eula_op_create(activity, "orlo_eula_op");
            log += ::testing::internal::GetCapturedStdout();
        }
        // The version check ends with status 0 in every case, so it is the open licence bar that
        // has to keep the offer pages shut.
        check_finds(0);
    }
};

TEST_F(Licence, AWaitingLicenceComesFirstAndYesRecordsItAndChecksAgain) {
    status_file("en:1\n");
    choose("settings_upgrade_type_vg_net");
    thread_checks();
    EXPECT_FALSE(pages_open());
    ASSERT_TRUE(live("vg_eula_op_orlo"));
    EXPECT_EQ(activity->pull.enabled, 0);
    run_closes();
    show_backdrop();
    EXPECT_TRUE(screen_matches("update_licence"));

    tap("eula_op_tv_yes");
    EXPECT_EQ(status(), "en:0\n");
    EXPECT_EQ(g_thread.posts.back(), std::make_pair(3, 0));
    thread_checks();
    run_closes();
    EXPECT_FALSE(live("vg_eula_op_orlo") || live("vg_listview_eula"));
    EXPECT_TRUE(pages_open()) << "the check without the licence test offers the version";
}

TEST_F(Licence, AnAcceptedLicenceOffersAtOnceAndNoWritesNothing) {
    // Language 6 goes with the "jp" entry and 2 with the "en" entry. The first half finds '0' and
    // goes straight to the pages; the second finds '1' and stops at the licence bar.
    sys_data_set(SYS_DATA_LANGUAGE, 6);
    status_file("jp:0\n");
    choose("settings_upgrade_type_vg_net");
    thread_checks();
    EXPECT_FALSE(live("vg_eula_op_orlo"));
    EXPECT_TRUE(pages_open());

    sys_data_set(SYS_DATA_LANGUAGE, 2);
    status_file("en:1\n");
    ::testing::internal::CaptureStdout();
    qn_upgrade_pages_close(activity);
    ::testing::internal::GetCapturedStdout();
    run_closes();
    choose("settings_upgrade_type_vg_net");
    thread_checks();
    ASSERT_TRUE(live("vg_eula_op_orlo"));
    // Counted before the tap, so a check posted after the refusal would show as a difference.
    const size_t posts = g_thread.posts.size();
    tap("eula_op_tv_no");
    run_closes();
    EXPECT_EQ(status(), "en:1\n");
    EXPECT_EQ(g_thread.posts.size(), posts);
    EXPECT_FALSE(live("vg_eula_op_orlo") || live("vg_listview_eula"));
    EXPECT_EQ(dialog("check_upgrade"), nullptr);
}

TEST_F(Licence, ATapDuringAFlingIsNotTaken) {
    status_file("en:1\n");
    choose("settings_upgrade_type_vg_net");
    thread_checks();
    wmt_view* bar = qn_activity_find_view(activity, "vg_eula_op_orlo");
    ASSERT_NE(bar, nullptr);
    qn_view* yes = qn_layout_find_view(activity->layout, "eula_op_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(yes->gestures.down, nullptr);
    wmt_event down{};
    down.type = WMT_EV_ACTION_DOWN;
    ASSERT_NE(activity->scene, nullptr);
    // While this scroll runs on the bar, the down handler returns 0 and sets no highlight. After
    // the abort the very same event is taken, so the scroll is the sole difference between the two
    // calls.
    wmt_scene_scroll_start(activity->scene, bar, qn_get_tick_count(), 0, 200, 1000);
    EXPECT_EQ(yes->gestures.down(yes, bar, &down), 0);
    EXPECT_EQ(yes->highlight, 0);
    wmt_scene_scroll_abort(activity->scene);
    EXPECT_EQ(yes->gestures.down(yes, bar, &down), 1);
    EXPECT_EQ(yes->highlight, 1);
}

TEST_F(Licence, TwoLicenceListsThatCannotBeMadeEndTheFlow) {
    status_file("en:1\n");
    // Without its layout the licence list cannot be made, so the message's handler fails in both
    // rounds.
    std::filesystem::remove(tree.path("res/MIREL/layout/theme1/listview/vg_listview_eula.listview"));
    choose("settings_upgrade_type_vg_net");
    thread_checks(true);  // the list fails: one more check
    EXPECT_EQ(g_thread.posts.size(), 2u);
    EXPECT_EQ(notice_ms("unknow_fail"), -1);
    // thread_checks sends the message when the last post carries 1, so the repeated request must
    // ask for the licence test again to get here. The count staying at 2 shows that the second
    // failure ends in the notice instead of another request.
    thread_checks(true);  // and fails again: the end
    EXPECT_EQ(g_thread.posts.size(), 2u);
    EXPECT_EQ(notice_ms("unknow_fail"), 1000);
    EXPECT_FALSE(live("vg_eula_op_orlo"));
}

}  // namespace
