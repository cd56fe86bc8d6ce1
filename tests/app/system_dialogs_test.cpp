// The system settings dialogs under the null host, opened from the system settings list over
// the staged theme: the four choice dialogs (stored at once, marks, the list's row after
// closing; the USB service only on a change; the screensaver folder), the time-set menu, the
// factory reset on a fake device layer, the sleep time slider with its time left, the theme
// dialog (a built-in theme applied only through its back area) and the theme package list
// over packages the tests build.
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/settings.h"
#include "app/settings_dialogs/services.h"
#include "app/settings_dialogs/settings_dialogs.h"
#include "app/settings_dialogs/theme_files.h"
#include "quarn/activity/view_walks.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/sysdata/sysdata_private.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"
#include "quarn/fs/fs.h"
#include "tests/fs/zip_builder.h"
#include "tests/support/refimage.h"

namespace {

using namespace page_test;

// Also the name of the list's view group and scene view, by which tap_row finds them.
constexpr const char* kThemeList = "vg_listview_theme";

// The device layer and the activity manager as the dialogs reach them.
struct fake_calls {
    // One entry per reset with its argument, so comparing the whole vector checks both the number
    // of calls and the mark passed.
    std::vector<int32_t> restores;
    int32_t restarts = 0;
    int32_t usb_modes = 0;
};
// Global because the services are plain function pointers and their lambdas cannot capture the
// fixture; install clears it for each test.
fake_calls g_calls;

// Takes the place of the real reset and restart, so a test can go through either and only the
// calls are noted. Services not named here are left at their defaults.
const qn_settings_dialogs_services kFake = {
    .restore = [](int32_t remove_data) { g_calls.restores.push_back(remove_data); },
    .restart_main = [] { ++g_calls.restarts; },
};

// A theme package as a person would copy it to the card: "version.txt", a layout and a picture.
std::string package(const std::string& version_txt) {
    // Method 8 is deflate. The two names that end in a slash are empty folder entries; the test
    // that needs a page and a picture builds its own archive.
    return qf_test::build_zip({{.name = "version.txt", .data = version_txt, .method = 8},
                               {.name = "layout/", .data = ""},
                               {.name = "theme/", .data = ""}});
}
// Both lines count: the tests below show a package refused for version 9.0 and for another
// product.
const std::string kGoodVersion = "product:Orlo MIREL\nversion:1.0\n";

// Opens the dialogs from rows of the system settings list and taps them through the activity's
// touch walk. The reset, the restart and the USB switch are fakes that count in g_calls. A dialog
// ends in two steps, a close request and the reap that frees it, so tests that expect one to be
// gone call reap or close first.
class SystemDialogs : public PageTest {
protected:
    void settings() override { sys_data_set(SYS_DATA_LANGUAGE, 2); }  // English
    void install() override {
        qn_settings_install_lists();
        qn_settings_dialogs_install();
        g_calls = {};
        qn_settings_dialogs_set_services(&kFake);
        // Static because set_services gets its address and the table is used after install has
        // returned.
        static qn_sysdata::services device;
        // A copy of the table in force, so only the USB switch is replaced. release takes the fake
        // out again, and the next test copies the table without it.
        device = qn_sysdata::svc();
        device.usb_set_mode = [](int32_t) { return ++g_calls.usb_modes, 0; };
        qn_sysdata::set_services(&device);
        sys_data_set(SYS_DATA_THEME, 1);
        qfmount_table_create();  // theme packages are mounted
    }
    void release() override {
        qn_sysdata::set_services(nullptr);
        qfunmount("v0");  // the package a test switched to
        qfmount_table_free();
        qn_settings_dialogs_set_services(nullptr);
    }

    // A tap on a row of the system settings list: the dialog that opened, or null.
    qn_touch_dialog* open_row(int32_t row, const char* dialog) {
        ::testing::internal::CaptureStdout();
        qn_sys_set_row_action(a, row);
        ::testing::internal::GetCapturedStdout();
        qn_touch_dialog* d = nullptr;
        qn_touch_dialog_find(dialog, &d);
        return d;
    }
    qn_touch_dialog* quietly(qn_touch_dialog* (*show)(void*, qn_activity*)) {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog* d = show(nullptr, a);
        ::testing::internal::GetCapturedStdout();
        return d;
    }
    template <typename T = qn_view>
    T* view(const char* name, const char* kind) {
        // The cast is unchecked: kind has to be the one that belongs to T.
        return reinterpret_cast<T*>(qn_layout_find_view(a->layout, name, kind));
    }
    qn_imageview* image(const char* name) { return view<qn_imageview>(name, QN_LAYOUT_KIND_IMAGEVIEW); }
    std::string text(const char* name) {
        auto* tv = view<qn_textview>(name, QN_LAYOUT_KIND_TEXTVIEW);
        return tv ? narrow(tv->text) : "<none>";
    }
    // A tap on a named view of a dialog: down, up and click at its centre.
    void tap(qn_touch_dialog* d, const char* name, const char* kind) {
        qn_view* v = view(name, kind);
        ASSERT_NE(v, nullptr) << name;
        wmt_rect r = v->rect;
        // The events need the absolute position, not the one kept in the view.
        qn_view_get_abs_rect(d->root, d->scene_view, v, &r);
        ::testing::internal::CaptureStdout();
        // The events go through the walk by position instead of straight to a handler, so what
        // lies at the point decides who answers. The point is the centre of the view: x 100 and
        // width 40 give 120.
        for (int32_t type : {int32_t(WMT_EV_ACTION_DOWN), int32_t(WMT_EV_ACTION_UP), int32_t(WMT_EV_GESTURE_CLICK)}) {
            wmt_event e{};
            e.type = type;
            e.time = dev().tick;
            e.x = r.x + r.w / 2;
            e.y = r.y + r.h / 2;
            qn_activity_walk_touch(a, d->scene_view, d->root, &e);
        }
        ::testing::internal::GetCapturedStdout();
    }
    void group_tap(qn_touch_dialog* d, const char* name) { tap(d, name, QN_LAYOUT_KIND_VIEWGROUP); }
    // Closes a dialog (as a tap outside does) and frees it as the loop does.
    void close(qn_touch_dialog* d) {
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        reap();
    }
    // Frees the dialogs that have ended, as the loop does, until none asked to close is left (a
    // dialog's thread ends in its own time after the close).
    void reap() {
        ::testing::internal::CaptureStdout();
        // Ends when no dialog still in the list has been asked to quit; dialogs that are simply
        // open stay and do not hold it up. Tries again every 5 ms, because a dialog whose thread
        // still runs cannot be freed yet.
        EXPECT_TRUE(qn_test::eventually([] {
            while (qn_touch_dialog_reap() == 0 && !open_dialogs().empty()) {
            }
            for (qn_touch_dialog* d : open_dialogs())
                if (d->thread.quit.load() != 0) return false;
            return true;
        }, qn_test::kGuard, std::chrono::milliseconds(5)));
        ::testing::internal::GetCapturedStdout();
    }
    static std::vector<qn_touch_dialog*> open_dialogs() {
        // A copy of the pointers, so the caller does not walk the list itself. Its items hold
        // pointers to dialogs, hence the double pointer; no list at all gives an empty result.
        std::vector<qn_touch_dialog*> out;
        qn_list* l = qn_touch_dialog_list_get();
        for (int32_t k = 0; l && k < qn_list_get_count(l); ++k)
            out.push_back(*static_cast<qn_touch_dialog**>(qn_list_get(l, k)));
        return out;
    }
    bool is_open(const char* name) {
        qn_touch_dialog* d = nullptr;
        // A dialog asked to close is still found until it has been reaped.
        return qn_touch_dialog_find(name, &d) == 1;
    }
    std::string row_value(int32_t row) {
        char16_t out[33] = {};
        qn_sys_set_row_value(row, out, 33);
        return narrow(out);
    }
    // The marks of a dialog that show picture 1.
    std::vector<std::string> marked(const std::vector<const char*>& marks) {
        // Keeps the order of the names given. A name without a view is left out just like an
        // unmarked one.
        std::vector<std::string> on;
        for (const char* m : marks)
            if (qn_imageview* iv = image(m); iv && iv->state == 1) on.emplace_back(m);
        return on;
    }
    // The folder that the application sees as a:\, so "theme/blue.t" here is "a:\theme\blue.t"
    // there.
    std::filesystem::path card(const std::string& relative = "") { return tree.path("sys") / relative; }
    void put(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories(card(relative).parent_path());
        std::ofstream(card(relative), std::ios::binary) << bytes;
    }
    // The screen as a person sees it, compared with its reference picture.
    ::testing::AssertionResult shot(const std::string& name) { return PageTest::shot(name, {}); }
};

// ---------------------------------------------------------------------------------------------
// Choice dialogs.

TEST_F(SystemDialogs, ChoicesAreStoredAtOnceMarkedAndShownByTheRowAfterClosing) {
    // marks and values run side by side, and tapped is an index into both. For the USB row tapped
    // is 1: the value goes from 1 to 0, the DAC mark is the one set, and the row then reads "USB
    // DAC".
    const struct {
        int32_t row;
        const char* base;
        uint32_t item;
        // Has to differ from the value tapped, or finding that value stored would prove nothing.
        int32_t before;
        std::vector<const char*> marks;  // in the order of the values below
        std::vector<int32_t> values;
        int32_t tapped;  // index of the choice tapped
        const char* closing;
        const char* shown;  // the row's value afterwards
    } rows[] = {
        {1, "settings_update_type", SYS_DATA_UPDATE_TYPE, 0,
         {"settings_update_type_iv_manual_select", "settings_update_type_iv_auto_select"}, {0, 1}, 1,
         "settings_update_type_vg_back", "Automatic"},
        {7, "settings_usb_mode", SYS_DATA_USB_MODE, 1,
         {"settings_usb_mode_iv_usb_select", "settings_usb_mode_iv_dac_select", "settings_usb_mode_iv_adb_select"},
         {1, 0, 2}, 1, "settings_usb_mode_vg_back", "USB DAC"},
        {18, "screen_rotation", SYS_DATA_ROTATION, 0,
         {"screen_rotation_iv_close_select", "screen_rotation_iv_180c_select", "screen_rotation_iv_auto_select"},
         {0, 1, 2}, 2, "screen_rotation_vg_yes", "Automatic"},
        {17, "screensaver_set", SYS_DATA_SCREENSAVER, 2,
         {"screensaver_set_iv_switch_select", "screensaver_set_iv_album_cover_select",
          "screensaver_set_iv_custom_cover_select"},
         {0, 1, 2}, 1, "screensaver_set_vg_yes", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.base);
        sys_data_set(r.item, r.before);
        qn_touch_dialog* d = open_row(r.row, r.base);
        ASSERT_NE(d, nullptr);
        // Finds which mark belongs to the value set before: for the USB row 1 is at index 0. The
        // search relies on before being one of values.
        size_t before = 0;
        while (r.values[before] != r.before) ++before;
        EXPECT_EQ(marked(r.marks), std::vector<std::string>{r.marks[before]});
        // The tappable group is named after its mark: "settings_usb_mode_iv_dac_select" becomes
        // "settings_usb_mode_vg_dac_select" here, and the tap then cuts the 7 characters of
        // "_select".
        const std::string group = std::string(r.marks[size_t(r.tapped)]).replace(
            std::string(r.marks[size_t(r.tapped)]).find("_iv_"), 4, "_vg_");
        group_tap(d, group.substr(0, group.size() - 7).c_str());
        EXPECT_EQ(sys_data_get(r.item), r.values[size_t(r.tapped)]) << "stored before the dialog closes";
        EXPECT_EQ(marked(r.marks), std::vector<std::string>{r.marks[size_t(r.tapped)]});
        group_tap(d, r.closing);
        reap();
        EXPECT_FALSE(is_open(r.base));
        EXPECT_EQ(row_value(r.row), r.shown);
    }
    // A value outside the table: no mark at all.
    sys_data_set(SYS_DATA_SCREENSAVER, 7);
    qn_touch_dialog* d = open_row(17, "screensaver_set");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(marked({"screensaver_set_iv_switch_select", "screensaver_set_iv_album_cover_select",
                        "screensaver_set_iv_custom_cover_select"})
                    .empty());
    close(d);
}

TEST_F(SystemDialogs, UsbModeRewritesTheSettingsFileButCallsTheDeviceOnlyOnAChange) {
    sys_data_set(SYS_DATA_USB_MODE, 2);
    // Cleared after the setting is made, so only calls caused by the taps count.
    g_calls.usb_modes = 0;
    qn_touch_dialog* d = open_row(7, "settings_usb_mode");
    ASSERT_NE(d, nullptr);
    const auto file = tree.path("res/MIREL/user.ini");
    // With the file gone, finding it again proves that the tap wrote it, even though the value
    // stays 2.
    std::filesystem::remove(file);
    group_tap(d, "settings_usb_mode_vg_adb");
    EXPECT_TRUE(std::filesystem::exists(file)) << "the same value is written again";
    EXPECT_EQ(sys_data_get(SYS_DATA_USB_MODE), 2);
    EXPECT_EQ(g_calls.usb_modes, 0);
    // From 2 to 1 is a change, so the device is called this once.
    group_tap(d, "settings_usb_mode_vg_usb");
    EXPECT_EQ(g_calls.usb_modes, 1);
    close(d);
}

TEST_F(SystemDialogs, CustomScreensaverMakesItsFolderOnlyWithACardAndAlwaysOpensTheHelp) {
    for (const bool card_in : {false, true}) {
        SCOPED_TRACE(card_in ? "card" : "no card");
        // Without the folder that stands for the card the application finds none. The case without
        // a card runs first, and each round clears what was there before.
        std::filesystem::remove_all(card());
        if (card_in) std::filesystem::create_directories(card());
        // Back to 0, or the value 2 of the first round would satisfy the check in the second.
        sys_data_set(SYS_DATA_SCREENSAVER, 0);
        qn_touch_dialog* d = open_row(17, "screensaver_set");
        ASSERT_NE(d, nullptr);
        group_tap(d, "screensaver_set_vg_custom_cover");
        EXPECT_EQ(sys_data_get(SYS_DATA_SCREENSAVER), 2);
        EXPECT_EQ(std::filesystem::is_directory(card("screensavers")), card_in);
        EXPECT_TRUE(is_open("custom_cover_help"));
        qn_touch_dialog* help = nullptr;
        qn_touch_dialog_find("custom_cover_help", &help);
        close(help);
        close(d);
    }
}

TEST_F(SystemDialogs, TimeSetMenuOpensEachDialogOnTopAndStays) {
    qn_touch_dialog* menu = open_row(9, "settings_time_set");
    ASSERT_NE(menu, nullptr);
    const struct {
        const char* entry;
        const char* dialog;
    } entries[] = {{"settings_time_set_vg_date_set", "date_set"},
                   {"settings_time_set_vg_clock", "settings_clock"},
                   {"settings_time_set_vg_clock_set", "settings_clock_set"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        group_tap(menu, e.entry);
        qn_touch_dialog* d = nullptr;
        ASSERT_EQ(qn_touch_dialog_find(e.dialog, &d), 1);
        EXPECT_TRUE(is_open("settings_time_set"));
        close(d);
    }
    close(menu);
}

// ---------------------------------------------------------------------------------------------
// Factory reset.

TEST_F(SystemDialogs, RestorePassesTheMarkOnceAndThenIgnoresYesAndNo) {
    // The marked case runs first, so the second round also shows that a new dialog starts unmarked
    // again.
    for (const int32_t mark : {1, 0}) {
        SCOPED_TRACE(mark);
        g_calls.restores.clear();
        qn_touch_dialog* d = open_row(19, "restore");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(image("restore_iv_select")->state, 0);
        if (mark) tap(d, "restore_iv_select", QN_LAYOUT_KIND_IMAGEVIEW);
        EXPECT_EQ(image("restore_iv_select")->state, mark);
        tap(d, "restore_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_EQ(g_calls.restores, std::vector<int32_t>{mark});
        qn_view* title = view("restore_tv_title", QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_EQ(text("restore_tv_title").rfind("Restoring", 0), 0u) << text("restore_tv_title");
        // The title takes the size of the whole dialog once the buttons are hidden.
        EXPECT_EQ(title->rect.w, d->root->rect.w);
        EXPECT_EQ(title->rect.h, d->root->rect.h);
        for (const char* hidden : {"restore_tv_yes", "restore_tv_no", "restore_tv_rm_data"})
            EXPECT_TRUE(view(hidden, QN_LAYOUT_KIND_TEXTVIEW)->hidden) << hidden;
        // Resetting: neither button answers any more (they are called as if still tapped).
        for (const char* button : {"restore_tv_yes", "restore_tv_no"}) {
            qn_view* v = view(button, QN_LAYOUT_KIND_TEXTVIEW);
            wmt_event e{};
            e.type = WMT_EV_GESTURE_CLICK;
            ::testing::internal::CaptureStdout();
            // Goes to the handler directly, since the hidden buttons are not to be reached by a
            // tap.
            v->on_touch(d->scene_view, v, &e);
            ::testing::internal::GetCapturedStdout();
        }
        reap();
        // A "no" that still worked would have asked the dialog to quit, and reap would have freed
        // it.
        EXPECT_TRUE(is_open("restore"));
        EXPECT_EQ(g_calls.restores.size(), 1u);
        close(d);
    }
}

TEST_F(SystemDialogs, RestoreNoClosesBeforeTheReset) {
    qn_touch_dialog* d = open_row(19, "restore");
    ASSERT_NE(d, nullptr);
    tap(d, "restore_tv_no", QN_LAYOUT_KIND_TEXTVIEW);
    reap();
    EXPECT_FALSE(is_open("restore"));
    EXPECT_TRUE(g_calls.restores.empty());
}

TEST_F(SystemDialogs, RestorePictures) {
    qn_touch_dialog* d = open_row(19, "restore");
    ASSERT_NE(d, nullptr);
    tap(d, "restore_iv_select", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_TRUE(shot("system_dialogs_restore_asking"));
    tap(d, "restore_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_TRUE(shot("system_dialogs_restore_resetting"));
    close(d);
}

// ---------------------------------------------------------------------------------------------
// Sleep time.

TEST_F(SystemDialogs, SleepTimeShowsTheTimeLeftAndItsSliderEndsStoreFiveAndOneHundredTwenty) {
    // The time left lives in the lister, which must exist before the values below are set and is
    // destroyed at the end.
    ASSERT_NE(system_lister_state_create(), nullptr);
    // left is in seconds. 3725 is 1 hour, 2 minutes and 5 seconds; below an hour, as with 59, the
    // hours are left out, while exactly 3600 shows them. With the timer off nothing shows,
    // whatever is left.
    const struct {
        int32_t timer, left;
        const char* shown;
    } rows[] = {{1, 3725, "01:02:05"}, {1, 59, "00:59"}, {1, 3600, "01:00:00"}, {0, 3725, ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.left);
        sys_data_set(SYS_DATA_SLEEP_TIMER, r.timer);
        system_lister_set(SYSTEM_LISTER_SLEEP_TIME, r.left);
        system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 0);
        qn_touch_dialog* d = open_row(11, "settings_sleep_time");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(text("settings_sleep_time_tv_remain_time"), r.shown);
        close(d);
    }
    // The one-second timer follows the count while the dialog is open, and goes with it.
    sys_data_set(SYS_DATA_SLEEP_TIMER, 1);
    system_lister_set(SYSTEM_LISTER_SLEEP_TIME, 120);
    qn_touch_dialog* d = open_row(11, "settings_sleep_time");
    ASSERT_NE(d, nullptr);
    // What is shown is the time less the count: 120 - 1 gives 119 seconds, or 01:59, after the
    // dialog's next refresh.
    system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 1);
    ::testing::internal::CaptureStdout();
    for (int32_t i = 0; i < 10; ++i) {  // a second in the timer table's steps
        dev().tick += 100;
        qn_timer_tick();
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text("settings_sleep_time_tv_remain_time"), "01:59");

    auto* bar = view<qn_progress_bar>("settings_sleep_time_pb", QN_LAYOUT_KIND_PROGRESS_BAR);
    ASSERT_NE(bar, nullptr);
    // The bar reports a share of its length, and its ends 0 and 1 stand for 5 and 120 minutes.
    // Both the drag and the release store the value.
    bar->on_change(bar, 0.0f);
    EXPECT_EQ(sys_data_get(SYS_DATA_SLEEP_TIME), 5);
    bar->on_release(bar, 1.0f);
    EXPECT_EQ(sys_data_get(SYS_DATA_SLEEP_TIME), 120);
    EXPECT_EQ(text("settings_sleep_time_tv_val"), "120");
    EXPECT_EQ(text("settings_sleep_time_tv_remain_time"), "02:00:00") << "the count starts again";
    // The same text switches the timer; it was on, so this tap turns it off and blanks the time.
    tap(d, "settings_sleep_time_tv_type", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_EQ(sys_data_get(SYS_DATA_SLEEP_TIMER), 0);
    EXPECT_EQ(text("settings_sleep_time_tv_remain_time"), "");
    close(d);
    EXPECT_EQ(row_value(11), "Off");
    // Five seconds is well past the one-second period, so a timer left behind would be due now.
    dev().tick += 5000;
    ::testing::internal::CaptureStdout();
    qn_timer_tick();  // no timer of the freed dialog is left to run
    ::testing::internal::GetCapturedStdout();
    system_lister_state_destroy();
}

// ---------------------------------------------------------------------------------------------
// Theme dialog and theme list.

class ThemeDialog : public SystemDialogs {
protected:
    void use_package(const std::u16string& path) {
        // The number 2 alone does not say that a package is in use, as a built-in theme has it
        // too; the path set first makes the difference.
        sys_data_set(SYS_DATA_EXTERN_THEME_PATH, reinterpret_cast<intptr_t>(path.c_str()));
        sys_data_set(SYS_DATA_THEME, 2);
    }
    std::string extern_path() {
        return narrow(reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH)));
    }
    // Includes the package entry's own mark, so an empty result means that neither a built-in
    // theme nor the package is marked.
    std::vector<std::string> marks() {
        return marked({"settings_theme_iv_1_select", "settings_theme_iv_2_select",
                       "settings_theme_iv_3_select", "settings_theme_iv_4_select",
                       "settings_theme_iv_5_select", "settings_theme_iv_6_select",
                       "settings_theme_iv_self"});
    }
};

TEST_F(ThemeDialog, ABuiltInThemeIsAppliedOnlyThroughTheBackAreaAndOnlyWhenItChanged) {
    const struct {
        const char* what;
        std::vector<const char*> taps;
        // True leaves through the back area, which applies the choice; false closes the dialog as
        // a tap outside does, which drops it.
        bool back;
        // Stored numbers start at 0 and the names at 1, so "settings_theme_vg_2" gives 1. Going
        // there and back ends on the theme in use and restarts nothing.
        int32_t theme, restarts;
    } rows[] = {
        {"there and back", {"settings_theme_vg_2", "settings_theme_vg_1"}, true, 0, 0},
        {"tap outside", {"settings_theme_vg_2"}, false, 0, 0},
        {"another theme", {"settings_theme_vg_2"}, true, 1, 1},
        {"a light theme", {"settings_theme_vg_4"}, true, 3, 1},
        {"the last theme", {"settings_theme_vg_3", "settings_theme_vg_6"}, true, 5, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        sys_data_set_theme(0);
        g_calls.restarts = 0;
        qn_touch_dialog* d = open_row(4, "settings_theme");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(marks(), std::vector<std::string>{"settings_theme_iv_1_select"});
        EXPECT_EQ(image("settings_theme_iv_detail")->state, 0);
        for (const char* t : r.taps) group_tap(d, t);
        EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 0) << "nothing stored while choosing";
        // Only the last tap matters for the preview and the mark. From "settings_theme_vg_4" the
        // last character gives picture '4' - '1' = 3 and the mark "settings_theme_iv_4_select".
        const std::string last = r.taps.back();
        EXPECT_EQ(image("settings_theme_iv_detail")->state, last.back() - '1') << "the preview";
        EXPECT_EQ(marks(), std::vector<std::string>{"settings_theme_iv_" + last.substr(last.size() - 1) + "_select"});
        if (r.back)
            group_tap(d, "settings_theme_vg_back");
        else
            qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        reap();
        EXPECT_EQ(sys_data_get(SYS_DATA_THEME), r.theme);
        EXPECT_EQ(g_calls.restarts, r.restarts);
    }
}

TEST_F(ThemeDialog, WithAPackageInUseNoBuiltInMarkShowsAndChoosingOneDropsThePackage) {
    // The third built-in theme shares its number with a package: without one it is marked.
    sys_data_set_theme(2);
    qn_touch_dialog* builtin = open_row(4, "settings_theme");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(marks(), std::vector<std::string>{"settings_theme_iv_3_select"});
    EXPECT_EQ(image("settings_theme_iv_detail")->state, 2);
    // Closed without the back area, so nothing is applied before the package is put in place.
    qn_touch_dialog_control(builtin, QN_DIALOG_CTRL_CLOSE);
    reap();
    put("theme/blue.t", package(kGoodVersion));
    ::testing::internal::CaptureStdout();
    use_package(u"a:\\theme\\blue.t");
    ::testing::internal::GetCapturedStdout();
    qn_touch_dialog* d = open_row(4, "settings_theme");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(text("settings_theme_tv_attr_self"), "blue");
    group_tap(d, "settings_theme_vg_1");
    EXPECT_EQ(marks(), std::vector<std::string>{"settings_theme_iv_1_select"});
    EXPECT_EQ(image("settings_theme_iv_detail")->state, 0);
    group_tap(d, "settings_theme_vg_back");
    reap();
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 0);
    // The path has to be emptied along with the number, or the package would still count as in
    // use.
    EXPECT_EQ(extern_path(), "");
    EXPECT_EQ(g_calls.restarts, 1);
}

TEST_F(ThemeDialog, PackageEntryOpensTheListOnlyWhenTheCardHoldsAPackage) {
    sys_data_set_theme(1);
    qn_touch_dialog* d = open_row(4, "settings_theme");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text("settings_theme_tv_attr_self"), "Theme packages") << "the layout's text without a package";
    EXPECT_TRUE(shot("system_dialogs_theme"));
    // Now the folder exists but holds no package, so the entry answers with a notice.
    put("theme/readme.txt", "x");
    group_tap(d, "settings_theme_vg_self");
    EXPECT_TRUE(is_open("no_theme"));
    EXPECT_TRUE(is_open("settings_theme")) << "the dialog stays";
    put("theme/blue.t", package(kGoodVersion));
    group_tap(d, "settings_theme_vg_self");
    reap();
    EXPECT_FALSE(is_open("settings_theme"));
    qn_listview* lv = nullptr;
    qn_activity_find_listview(a, kThemeList, &lv);
    EXPECT_NE(lv, nullptr);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 1);
    EXPECT_EQ(g_calls.restarts, 0);
}

TEST(ThemeFiles, FindThemeFileWantsAPlainFileWithTheExtensionT) {
    layout_test::data_tree tree;
    const auto folder = tree.path("sys/theme");
    ::testing::internal::CaptureStdout();
    // Three states in turn: no folder, a folder with near misses only, and one real match.
    EXPECT_EQ(find_theme_file(kThemePattern), 0) << "no folder";
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("find_theme_file no find"), std::string::npos);
    // A folder named like a package must not count.
    std::filesystem::create_directories(folder / "x.t");
    // Each name misses on one point: another extension, a capital T, a leading dot, no dot at all,
    // and ".t" not at the end.
    for (const char* name : {"blue.zip", "blue.T", ".hidden.t", "t", "blue.t.bak"})
        std::ofstream(folder / name) << "x";
    EXPECT_EQ(find_theme_file(kThemePattern), 0);
    // A dot within the name does no harm, as only the last extension is compared.
    std::ofstream(folder / "a.b.t") << "x";
    EXPECT_EQ(find_theme_file(kThemePattern), 1);
}

class ThemeList : public ThemeDialog {
protected:
    qn_listview* open_list() {
        ::testing::internal::CaptureStdout();
        qn_listview* lv = qn_listview_create(a, kThemeList, u"theme");
        ::testing::internal::GetCapturedStdout();
        return lv;
    }
    std::vector<std::string> names(qn_listview* lv) {
        std::vector<std::string> out;
        for (int32_t i = 0; lv->page_list && i < qn_list_get_count(lv->page_list); ++i)
            out.push_back(narrow(static_cast<qn_media_record*>(qn_list_get(lv->page_list, i))->name));
        return out;
    }
    void tap_row(qn_listview* lv, int32_t n) {
        qn_view* group = view(kThemeList, QN_LAYOUT_KIND_VIEWGROUP);
        ASSERT_NE(group, nullptr);
        ASSERT_NE(group->gestures.click, nullptr);
        // The handler takes the row from selected_row, which is set by hand because the event
        // carries no touch position.
        lv->touch->selected_row = n;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        group->gestures.click(group, qn_activity_find_view(a, kThemeList), &e);
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ThemeList, ListsPackagesByNameWithoutTheirExtension) {
    std::filesystem::create_directories(card("theme/x.t"));
    for (const char* name : {"blue.t", "blue.zip", "blue.T", ".hidden.t", "a.b.t"}) put(std::string("theme/") + name, "x");
    qn_listview* lv = open_list();
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(names(lv), (std::vector<std::string>{"a.b", "blue"}));
    // name loses the extension for display, path keeps it for opening the package.
    EXPECT_EQ(narrow(static_cast<qn_media_record*>(qn_list_get(lv->page_list, 1))->path), "a:\\theme\\blue.t");
}

TEST_F(ThemeList, WithoutTheFolderThereAreNoRows) {
    // The framework shows no list for no rows.
    EXPECT_EQ(open_list(), nullptr);
}

TEST_F(ThemeList, ATapAppliesAnAcceptedPackageAndRefusesAnyOther) {
    const struct {
        const char* file;
        std::string bytes;
        bool applied;
    } rows[] = {
        {"a_good.t", package(kGoodVersion), true},
        {"b_new_version.t", package("product:Orlo MIREL\nversion:9.0\n"), false},  // answers 0x01
        {"c_other_product.t", package("product:Another\nversion:1.0\n"), false},
        {"d_not_a_zip.t", "PK\x03\x04 broken", false},
        {"e_蓝色.t", package(kGoodVersion), true},  // the host's file name is UTF-8
    };
    // All files are there before the first list is opened. The prefixes a_ to e_ make the order by
    // name the order of this table, so row n of the list is row n here.
    for (const auto& r : rows) put(std::string("theme/") + r.file, r.bytes);
    int32_t n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        ::testing::internal::CaptureStdout();
        // Back to a built-in theme, which also drops the package path: row b expects an empty path
        // right after row a was applied.
        sys_data_set_theme(1);
        ::testing::internal::GetCapturedStdout();
        g_calls.restarts = 0;
        qn_listview* lv = open_list();
        ASSERT_NE(lv, nullptr);
        tap_row(lv, n++);
        EXPECT_EQ(g_calls.restarts, r.applied ? 1 : 0);
        EXPECT_EQ(is_open("error_theme"), !r.applied);
        EXPECT_EQ(sys_data_get(SYS_DATA_THEME), r.applied ? 2 : 1);
        EXPECT_EQ(extern_path(), r.applied ? std::string("a:\\theme\\") + r.file : "");
        qn_touch_dialog* error = nullptr;
        if (qn_touch_dialog_find("error_theme", &error) == 1) close(error);
        ::testing::internal::CaptureStdout();
        qn_listview_destroy(lv);
        ::testing::internal::GetCapturedStdout();
    }
}

TEST_F(ThemeList, AnAcceptedPackageRebuildsTheScreenFromItsLayoutsAndPictures) {
    // The package's own page and picture: a violet page with a four-colour square on it.
    qn_test::image logo;
    logo.width = logo.height = 96;
    logo.pixels.resize(96 * 96);
    static const uint32_t kQuad[4] = {0xFFD03030u, 0xFF30A040u, 0xFF3050D0u, 0xFFE0C020u};
    // Two bits pick the quarter: the lower half adds 2 and the right half 1, so x 60 and y 10 give
    // entry 1.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) logo.pixels[size_t(y) * 96 + x] = kQuad[(y >= 48) * 2 + (x >= 48)];
    const auto png_file = tree.path("logo.png");
    ASSERT_TRUE(qn_test::write_png(png_file.string(), logo));
    std::ifstream in(png_file, std::ios::binary);
    // Read back as bytes, since the archive takes the encoded PNG and not the pixels.
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    const std::string page_layout =
        R"({"viewgroup": {"imageview": {"name": "package_iv_logo", "x": 132, "y": 192, "w": 96, "h": 96,
            "img_path": "logo.png", "imageview": true},
            "name": "vg_backdrop", "type": "wmt_view", "wmtview_w": 360, "wmtview_h": 480, "w": 360,
            "h": 480, "color": "0x3A1F5C", "zorder": 100, "viewgroup": true}, "add_layout": true})";
    // Both folders matter: the page is opened by its name in layout/, and the picture it calls
    // "logo.png" lies in theme/.
    put("theme/violet.t", qf_test::build_zip({{.name = "version.txt", .data = kGoodVersion, .method = 8},
                                              {.name = "layout/backdrop.view", .data = page_layout, .method = 8},
                                              {.name = "theme/logo.png", .data = png}}));
    qn_listview* lv = open_list();
    ASSERT_NE(lv, nullptr);
    tap_row(lv, 0);
    // ASSERT, because without an accepted package the rebuild below would show the old theme.
    ASSERT_EQ(g_calls.restarts, 1);
    // The restart: every screen is built again, now from the package.
    close_all();  // the list goes with its scene view
    free_activity(a);
    // The fake restart only counts, so the test does the rebuilding itself: the old activity goes
    // after its dialogs and views, and the new one takes its place in a, which the helpers use.
    a = make_activity();
    ::testing::internal::CaptureStdout();
    qn_theme_view* page_view = qn_theme_open_view(a, "backdrop.view", nullptr, 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(page_view, nullptr);
    auto* picture = image("package_iv_logo");
    ASSERT_NE(picture, nullptr) << "the page came from the package";
    EXPECT_NE(picture->image, nullptr) << "and so did its picture";
    EXPECT_TRUE(shot("system_dialogs_theme_package"));
}

TEST_F(ThemeList, ThePackageInUseIgnoresTaps) {
    put("theme/blue.t", package(kGoodVersion));
    ::testing::internal::CaptureStdout();
    use_package(u"a:\\theme\\blue.t");
    ::testing::internal::GetCapturedStdout();
    qn_listview* lv = open_list();
    ASSERT_NE(lv, nullptr);
    tap_row(lv, 0);
    // The package is neither applied a second time nor refused.
    EXPECT_EQ(g_calls.restarts, 0);
    EXPECT_FALSE(is_open("error_theme"));
    EXPECT_EQ(extern_path(), "a:\\theme\\blue.t");
}

}  // namespace
