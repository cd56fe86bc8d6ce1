// The settings shell under the null host: the settings-page title bar (numbering, stacking,
// closing its owner first, its taps), the side menu and icon strip (placement beside the tab
// bar, layout by language, entries), the system settings list's values and switches, the page
// form's refresh and the certificate view.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/context.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/view_base.h"
#include "tests/activity/activity_fixture.h"

namespace {

using activity_test::ActivityTest;

// Drives the settings screens through their own functions, tap handlers and event handler, with no
// real finger. SetUp copies the source layouts into the test tree, widens the string files to
// UTF-16, adds two small helper pages and then makes the activity that each test works on. The
// tests find views by name through the activity or the layout and check positions, visibility,
// stored settings and log text. Activity, scene and settings carry over from step to step, so the
// order of steps inside a test matters. Output is captured around calls that log, and some tests
// read it as a result.
std::string source(const std::string& relative) {
    std::ifstream in(layout_test::source_dir() + "/data/res/MIREL/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The staged form of a text source: UTF-16 (the sources are UTF-8, all in the BMP).
std::u16string widen(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, otherwise three.
        // For C3 A9 the lead leaves 0x03, and (0x03 << 6) | 0x29 gives 0xE9. A sequence of four
        // bytes would come out wrong, so the sources must stay within three.
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        uint32_t u = n == 1 ? c : n == 2 ? c & 0x1F : c & 0x0F;
        // The second condition stops at the end of the string, so a cut-off last character reads
        // nothing beyond it.
        for (int k = 1; k < n && i + k < utf8.size(); ++k) u = (u << 6) | (utf8[i + k] & 0x3F);
        out += char16_t(u);
        i += n;
    }
    return out;
}

class SettingsTest : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        for (const char* f : {"orlo_set_sub_back.view", "orlo_settings.view", "orlo_settings_english.view",
                              "orlo_icon.view", "orlo_sys_settings.view", "orlo_certificate.view"})
            tree.write(std::string("layout/theme1/") + f, source(std::string("layout/theme1/") + f));
        // The sources carry an extra .txt ending that the staged names drop: sys_set.ini.txt is
        // written as sys_set.ini.
        for (const std::string f : {"sys_set.ini", "exception.ini", "settings.ini"})
            tree.write_utf16("str/english/" + f, widen(source("str/english/" + f + ".txt")));
        // A page that owns a title bar, and the module tab bar the side menu follows.
        tree.write("layout/theme1/owner.view",
                   R"({"viewgroup": {"name": "vg_owner_orlo", "type": "wmt_view", "wmtview_y": 88,
                   "wmtview_w": 360, "wmtview_h": 392, "w": 360, "h": 392, "zorder": 40,
                   "viewgroup": true}, "add_layout": true})");
        tree.write("layout/theme1/bar.view",
                   R"({"viewgroup": {"name": "vg_module_label_orlo", "type": "wmt_view", "wmtview_y": 32,
                   "wmtview_w": 360, "wmtview_h": 48, "w": 360, "h": 48, "zorder": 500,
                   "viewgroup": true}, "add_layout": true})");
        a = make_activity();
    }
    void TearDown() override {
        // A test may end while a scroll still runs on one of the activity's views, so the scroll
        // is stopped before those views are freed.
        wmt_scene_scroll_abort(system.scene);
        free_activity(a);
        ActivityTest::TearDown();
    }
    // Opens the helper page that a title bar can name as its owner. Returns its layer, or null if
    // the page did not open, so callers assert on it first.
    wmt_view* open_owner() {
        qn_theme_view* v = qn_theme_open_view(a, "owner.view", nullptr, 0);
        return v ? v->view : nullptr;
    }
    std::string user_ini() {
        std::ifstream in(tree.path("res/MIREL/user.ini"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string ascii;  // the file is UTF-16: keep the low bytes
        for (char c : bytes)
            if (c) ascii += c;
        return ascii;
    }
    qn_activity* a = nullptr;
};

TEST_F(SettingsTest, TitleBarsAreNumberedStackedOverTheirOwnerAndCloseItFirst) {
    wmt_view* owner = open_owner();
    ASSERT_NE(owner, nullptr);
    ::testing::internal::CaptureStdout();
    // All three bars share one layout, so their layer names would clash. The first keeps the plain
    // name and the later ones get a number appended, counting from 301. The second names an owner
    // that is not open and the third names none.
    qn_set_sub_back* first = qn_set_sub_back_create(a, "orlo_set_sub_back", u"One", 1, "vg_owner_orlo");
    qn_set_sub_back* second = qn_set_sub_back_create(a, "orlo_set_sub_back", u"Two", 1, "vg_nobody");
    qn_set_sub_back* third = qn_set_sub_back_create(a, "orlo_set_sub_back", u"Three", 1, nullptr);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(qn_set_sub_back_get_view(first)->name, "vg_set_sub_back_orlo");
    EXPECT_STREQ(qn_set_sub_back_get_view(second)->name, "vg_set_sub_back_orlo##301");
    EXPECT_STREQ(qn_set_sub_back_get_view(third)->name, "vg_set_sub_back_orlo##302");
    // The owner page has z-order 40 in its layout, which puts the bar at 50, just above the page
    // it belongs to.
    EXPECT_EQ(qn_set_sub_back_get_view(first)->z, owner->z + 10);
    EXPECT_EQ(qn_set_sub_back_get_view(second)->z, 20) << "no live owner: the layout's z-order";
    EXPECT_EQ(qn_set_sub_back_owner_is(first, "vg_owner_orlo"), 1);
    // Asking about a null owner answers no and is not an error, unlike destroying a null bar,
    // which gives -1.
    EXPECT_EQ(qn_set_sub_back_owner_is(first, nullptr), 0);
    EXPECT_STREQ(qn_settings_title_owner(first), "vg_owner_orlo");
    ASSERT_NE(qn_set_sub_back_get_child(first, 2), nullptr);
    EXPECT_TRUE(qn_set_sub_back_get_child(first, 2)->hidden) << "the icon shows over step and book lists only";
    EXPECT_EQ(qn_set_sub_back_get_child(first, 3), nullptr);

    // Only the unnumbered bar follows a dragged page.
    const wmt_rect by = {30, 0, 0, 0};
    // WMT_GEOM_RELATIVE makes the 30 a distance and not a position. The call takes the activity
    // and no bar, so it has to choose the bar itself.
    EXPECT_EQ(qn_set_sub_back_set_geometry(a, &by, 0, WMT_GEOM_X | WMT_GEOM_RELATIVE), 0);
    EXPECT_EQ(qn_set_sub_back_get_view(first)->x, 30);
    EXPECT_EQ(qn_set_sub_back_get_view(second)->x, 0);

    // Closing the bar by name runs its destroy: the owner page goes with it.
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_set_sub_back_orlo");
    EXPECT_EQ(qn_activity_find_view(a, "vg_owner_orlo"), nullptr);
    EXPECT_EQ(qn_activity_find_view(a, "vg_set_sub_back_orlo"), nullptr);
    // The numbered bars survive the close by plain name and are destroyed through their pointers.
    // The first bar went with the close, so its pointer must not be used from here on.
    EXPECT_EQ(qn_set_sub_back_destroy(second), 0);
    EXPECT_EQ(qn_set_sub_back_destroy(third), 0);
    EXPECT_EQ(qn_set_sub_back_destroy(nullptr), -1);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // Creating and destroying three bars must not run the host out of timers, which would show up
    // only in the log.
    EXPECT_EQ(log.find("no enough timer to used"), std::string::npos) << log;
}

TEST_F(SettingsTest, SettingsIconOverStepAndBookListsOnly) {
    ::testing::internal::CaptureStdout();
    for (const char* owner : {"vg_listview_step", "vg_listview_book", "vg_listview_sys_set"}) {
        qn_set_sub_back* bar = qn_set_sub_back_create(a, "orlo_set_sub_back", u"", 0, owner);
        ASSERT_NE(bar, nullptr);
        // Child 2 is the icon. The comparison covers both directions: hidden must be true for the
        // system settings list and false for the step and book lists.
        EXPECT_EQ(qn_set_sub_back_get_child(bar, 2)->hidden != 0, std::string(owner) == "vg_listview_sys_set")
            << owner;
        qn_set_sub_back_destroy(bar);
    }
    EXPECT_EQ(qn_set_sub_back_create(a, "orlo_other", u"", 0, "x"), nullptr) << "no such layout";
    ::testing::internal::GetCapturedStdout();
}

TEST_F(SettingsTest, BackIsRefusedDuringAFlingAndThenClosesPageAndBar) {
    ASSERT_NE(open_owner(), nullptr);
    ::testing::internal::CaptureStdout();
    qn_set_sub_back* bar = qn_set_sub_back_create(a, "orlo_set_sub_back", u"T", 0, "vg_owner_orlo");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(bar, nullptr);
    wmt_view* layer = qn_set_sub_back_get_view(bar);
    qn_view* back = qn_layout_find_view(a->layout, "set_sub_back_iv_back", QN_LAYOUT_KIND_IMAGEVIEW);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->gestures.click, nullptr);
    wmt_view* owner = qn_activity_find_view(a, "vg_owner_orlo");
    // A scroll of 200 px over 1000 ms keeps the scene busy. No ticks are sent, so it is still
    // running when the tap arrives.
    wmt_scene_scroll_start(system.scene, owner, 0, 0, 200, 1000);
    wmt_event e{};
    // A refused tap gives -1 and leaves the page open; the same tap gives 1 once the scroll has
    // been stopped.
    EXPECT_EQ(back->gestures.click(back, layer, &e), -1);
    EXPECT_NE(qn_activity_find_view(a, "vg_owner_orlo"), nullptr);
    wmt_scene_scroll_abort(system.scene);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(back->gestures.click(back, layer, &e), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_owner_orlo"), nullptr);
    EXPECT_EQ(qn_activity_find_view(a, "vg_set_sub_back_orlo"), nullptr);
}

TEST_F(SettingsTest, SideMenuFollowsTheTabBarAtATenth) {
    ::testing::internal::CaptureStdout();
    ASSERT_NE(qn_icon_create(a, "orlo_icon"), nullptr);
    ASSERT_NE(qn_settings_create(a, "orlo_settings"), nullptr);
    wmt_view* menu = qn_activity_find_view(a, "vg_settings_orlo");
    wmt_view* strip = qn_activity_find_view(a, "vg_icon_orlo");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(menu->x, 0) << "without the tab bar the menu stays home";
    wmt_view* bar = qn_theme_open_view(a, "bar.view", nullptr, 0)->view;
    // The menu stands at a tenth of the bar's x less 20, and never right of 0. A bar at 100 gives
    // 10 - 20 = -10, and one at 360 would give 16, which is held at 0. On the left there is no
    // such limit in these rows: -360 gives -56. The -5 row fixes the rounding: the fraction is cut
    // towards zero, so the result is -20 and not -21.
    const struct {
        int32_t bar_x, menu_x;
    } rows[] = {{0, -20}, {100, -10}, {200, 0}, {360, 0}, {-360, -56}, {-5, -20}};
    for (const auto& r : rows) {
        const wmt_rect at = {r.bar_x, 0, 0, 0};
        wmt_view_set_geometry(bar, &at, 0, WMT_GEOM_X);
        // Moving the bar does not move the menu by itself in this test; this call reads the bar's
        // new place and sets both the menu and the icon strip.
        qn_settings_set_geometry(a, WMT_GEOM_X);
        EXPECT_EQ(menu->x, r.menu_x) << r.bar_x;
        EXPECT_EQ(strip->x, r.menu_x) << r.bar_x;
    }
    qn_activity_close_view(a, "vg_settings_orlo");
    qn_activity_close_view(a, "vg_icon_orlo");
    qn_activity_close_view(a, "vg_module_label_orlo");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_settings_orlo"), nullptr);
}

TEST_F(SettingsTest, SideMenuLayoutByLanguage) {
    // The Chinese layout is told apart by a marker group only it holds.
    std::string chinese = source("layout/theme1/orlo_settings.view");
    // The marker goes in just before the name of the main group, so it becomes a child of that
    // group. The search text must match the source layout exactly: if it is not found, insert
    // throws std::out_of_range and the test fails there. The English layout is left alone, so
    // finding the marker tells which of the two was loaded.
    chinese.insert(chinese.find("\"name\": \"vg_settings_orlo\""), "\"viewgroup\": {\"name\": \"marker_sc\", \"viewgroup\": true},\n");
    tree.write("layout/theme1/orlo_settings.view", chinese);
    for (int32_t language : {0, 1, 2, 6}) {
        sys_data_set(SYS_DATA_LANGUAGE, language);
        ::testing::internal::CaptureStdout();
        ASSERT_NE(qn_settings_create(a, "orlo_settings"), nullptr);
        const bool marked = qn_layout_find_view(a->layout, "marker_sc", QN_LAYOUT_KIND_VIEWGROUP) != nullptr;
        // The menu is closed in each pass, after the lookup, so the marker found for language 1
        // cannot be found again for language 2.
        qn_activity_close_view(a, "vg_settings_orlo");
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(marked, language <= 1) << language;
    }
}

TEST_F(SettingsTest, SideMenuEntries) {
    ::testing::internal::CaptureStdout();
    ASSERT_NE(qn_settings_create(a, "orlo_settings"), nullptr);
    wmt_view* menu = qn_activity_find_view(a, "vg_settings_orlo");
    // Calls the entry's click handler directly with an empty event. A missing entry or handler
    // gives 0, so a result of 1 shows that the handler really ran.
    auto tap = [&](const char* entry) {
        qn_view* v = qn_layout_find_view(a->layout, entry, QN_LAYOUT_KIND_VIEWGROUP);
        EXPECT_NE(v, nullptr) << entry;
        wmt_event e{};
        return v && v->gestures.click ? v->gestures.click(v, menu, &e) : 0;
    };
    ::testing::internal::GetCapturedStdout();
    // An entry whose screen is not connected logs and does nothing else.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tap("settings_vg_eq"), 1);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("orlo_equalizer is not connected"), std::string::npos) << log;

    // A connected one closes the open screen of that name first.
    static std::string opened;
    qn_settings_hooks hooks{};
    // The hook is a plain function pointer, so the lambda cannot capture anything; that is why the
    // record it appends to is static. Each name ends in a semicolon to keep the calls apart and in
    // order.
    hooks.open_screen = [](qn_activity*, const char* name) {
        opened += std::string(name) + ";";
        return int32_t(1);
    };
    qn_settings_set_hooks(&hooks);
    tree.write("layout/theme1/eq.view", R"({"viewgroup": {"name": "vg_equalizer_orlo", "type": "wmt_view",
        "wmtview_w": 360, "wmtview_h": 480, "w": 360, "h": 480, "zorder": 50, "viewgroup": true},
        "add_layout": true})");
    ASSERT_NE(qn_theme_open_view(a, "eq.view", nullptr, 0), nullptr);
    ::testing::internal::CaptureStdout();
    // The page opened just above has the name that belongs to this entry, so the tap has something
    // to close before the hook is called.
    tap("settings_vg_eq");
    EXPECT_EQ(qn_activity_find_view(a, "vg_equalizer_orlo"), nullptr);
    // Bluetooth waits while the menu is still moving; the others act at once.
    wmt_scene_scroll_start(system.scene, menu, 0, 0, 100, 1000);
    tap("settings_vg_bt");
    tap("settings_vg_net_set");
    wmt_scene_scroll_abort(system.scene);
    tap("settings_vg_bt");
    // No memory card: the notice and nothing else.
    tap("settings_vg_music_update");
    log = ::testing::internal::GetCapturedStdout();
    // The order is the proof. Had the first Bluetooth tap been accepted, bt would stand before
    // orlo_net_settings; it appears once, after the scroll was stopped. The music update entry
    // leaves no trace because it never reached the hook.
    EXPECT_EQ(opened, "orlo_equalizer;orlo_net_settings;bt;");
    // The hooks are set without naming an activity, so they are cleared here to keep this test's
    // recorder out of later tests.
    qn_settings_set_hooks(nullptr);
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_settings_orlo");
    ::testing::internal::GetCapturedStdout();
}

TEST_F(SettingsTest, SystemSettingsRowValues) {
    // Reads a row's text into a zeroed buffer of 33 units, 32 characters and the end mark, and
    // narrows it for comparison. Only ASCII text survives the narrowing unchanged.
    auto value = [](int32_t row) {
        char16_t out[33] = {};
        qn_sys_set_row_value(row, out, 33);
        std::string ascii;
        for (char16_t* p = out; *p; ++p) ascii += char(*p);
        return ascii;
    };
    // One stored setting to put in place before a row is read; a table entry may need two, such as
    // a timer's switch and its time.
    struct setting {
        uint32_t item;
        intptr_t value;
    };
    // Values stay stored from one entry to the next, so each entry sets what its row depends on.
    // With the backlight timer off the stored 30 seconds are ignored and the row reads Always on.
    // Values outside the named choices still give a text: USB mode 7 reads like mode 1, and font
    // size 5 reads Small. Rows 0 and 8 have no text.
    const struct {
        std::vector<setting> set;
        int32_t row;
        const char* shown;
    } rows[] = {
        {{{SYS_DATA_BACKLIGHT_TIMER, 1}, {SYS_DATA_BACKLIGHT_TIME, 30}}, 3, "30s"},
        {{{SYS_DATA_BACKLIGHT_TIMER, 0}, {SYS_DATA_BACKLIGHT_TIME, 30}}, 3, "Always on"},
        {{{SYS_DATA_POWERSAVE, 1}, {SYS_DATA_POWERSAVE_TIME, 15}}, 10, "15min"},
        {{{SYS_DATA_POWERSAVE, 0}}, 10, "Off"},
        {{{SYS_DATA_SLEEP_TIMER, 0}, {SYS_DATA_SLEEP_TIME, 60}}, 11, "Off"},
        {{{SYS_DATA_SLEEP_TIMER, 1}, {SYS_DATA_SLEEP_TIME, 60}}, 11, "60min"},
        {{{SYS_DATA_USB_MODE, 0}}, 7, "USB DAC"},
        {{{SYS_DATA_USB_MODE, 1}}, 7, "USB storage"},
        {{{SYS_DATA_USB_MODE, 2}}, 7, "Debugging"},
        {{{SYS_DATA_USB_MODE, 7}}, 7, "USB storage"},
        {{{SYS_DATA_BRIGHTNESS, 80}}, 2, "80%"},
        {{{SYS_DATA_UPDATE_TYPE, 1}}, 1, "Automatic"},
        {{{SYS_DATA_UPDATE_TYPE, 0}}, 1, "Manual"},
        {{{SYS_DATA_FONT_SIZE, 2}}, 6, "Large"},
        {{{SYS_DATA_FONT_SIZE, 5}}, 6, "Small"},
        {{{SYS_DATA_ROTATION, 0}}, 18, "Off"},
        {{{SYS_DATA_ROTATION, 1}}, 18, "180"},
        {{{SYS_DATA_ROTATION, 4}}, 18, "Automatic"},
        {{}, 0, ""},
        {{}, 8, ""},
    };
    for (const auto& r : rows) {
        for (const setting& s : r.set) sys_data_set(s.item, s.value);
        // For row 18 only as many characters as expected are compared, so 180 matches whatever
        // follows it. For the other rows 99 is added, more than the 32 characters that value can
        // return, so the whole text has to match.
        const std::string shown = value(r.row);
        // The rotation angle ends in a degree sign, which the ASCII view drops.
        EXPECT_EQ(shown.substr(0, std::string(r.shown).size() + (r.row == 18 ? 0 : 99)), r.shown) << r.row;
    }
}

TEST_F(SettingsTest, SwitchRowsFlipAndAreStoredAtOnce) {
    // Of the rows 0 to 20, only 8 and 12 to 16 are switches; the rest must be refused by a flip.
    for (int32_t row = 0; row < 21; ++row)
        EXPECT_EQ(qn_sys_set_row_is_switch(row), row == 8 || (row >= 12 && row <= 16)) << row;
    sys_data_set(SYS_DATA_LED, 0);
    ::testing::internal::CaptureStdout();
    // Row 15 is the LED switch. It starts at 0, so two flips go to 1 and back, and the file is
    // read in between to catch the first write.
    EXPECT_EQ(qn_sys_set_flip(a, 15), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_LED), 1);
    const std::string on = user_ini();
    EXPECT_EQ(qn_sys_set_flip(a, 15), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_LED), 0);
    EXPECT_NE(on, user_ini()) << "each flip is written to z:\\user.ini at once";
    // A stored value other than 1 counts as off: the tap stores 1.
    sys_data_set(SYS_DATA_STANDBY, 5);
    qn_sys_set_flip(a, 13);
    EXPECT_EQ(sys_data_get(SYS_DATA_STANDBY), 0);
    EXPECT_EQ(qn_sys_set_flip(a, 3), -1) << "not a switch row";
    ::testing::internal::GetCapturedStdout();
}

TEST_F(SettingsTest, PageRefreshDoesNothingWhileThePageIsNotShown) {
    ::testing::internal::CaptureStdout();
    // Only the layout is loaded (as when the list is shown): a refresh must not touch it.
    qn_layout_add_file(a->layout, "z:\\layout\\theme1\\orlo_sys_settings.view", nullptr);
    // The lookup asks for the image view kind, and the cast below relies on that: a view of
    // another kind must not be read as qn_imageview.
    qn_view* image = qn_layout_find_view(a->layout, "sys_settings_iv_led", QN_LAYOUT_KIND_IMAGEVIEW);
    ASSERT_NE(image, nullptr);
    auto* led = reinterpret_cast<qn_imageview*>(image);
    sys_data_set(SYS_DATA_LED, 1);
    qn_sys_settings_refresh_item(a, "sys_settings_iv_led");
    // The stored value is already 1, so a state of 0 shows that the refresh left the loaded layout
    // alone.
    EXPECT_EQ(led->state, 0);
    // The copy loaded by hand has to go before the page is created, otherwise the lookup by name
    // could find the old image and not the page's own.
    qn_layout_remove_viewgroup(a->layout, "vg_sys_settings_orlo");
    // Shown, the page takes the value.
    ASSERT_NE(qn_sys_settings_create(a, "orlo_sys_settings"), nullptr);
    // The earlier pointer belonged to the group just removed, so the image is looked up afresh.
    led = reinterpret_cast<qn_imageview*>(qn_layout_find_view(a->layout, "sys_settings_iv_led", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->state, 1) << "created pages show every value";
    EXPECT_NE(qn_activity_find_view(a, "vg_set_sub_back_orlo"), nullptr) << "its unnumbered title bar";
    qn_sys_settings_refresh_item(a, "sys_settings_tv_brightness_attr");
    // A name that matches no attribute must simply be passed over; the test has no value to check
    // and only needs the call to return.
    qn_sys_settings_refresh_item(a, "no_such_attribute");
    qn_activity_close_view(a, "vg_set_sub_back_orlo");
    EXPECT_EQ(qn_activity_find_view(a, "vg_sys_settings_orlo"), nullptr);
    ::testing::internal::GetCapturedStdout();
}

// The page is taller than the screen: a drag scrolls it, past its ends at a third of the finger's
// pace, a fling springs back from beyond an end or glides on inside, and a sideways drag takes it
// and its title bar aside; left at the right end, both close.
TEST_F(SettingsTest, PageScrollsWithElasticEndsAndClosesBySwipe) {
    ::testing::internal::CaptureStdout();
    void* page = qn_sys_settings_create(a, "orlo_sys_settings");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(page, nullptr);
    wmt_view* layer = qn_activity_find_view(a, "vg_sys_settings_orlo");
    qn_view* group = qn_layout_find_view(a->layout, "vg_sys_settings_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    wmt_view* bar = qn_activity_find_view(a, "vg_set_sub_back_orlo");
    ASSERT_TRUE(layer && group && bar && layer->on_event);
    // The scroll range runs from 0 to this value, the content height less the visible height. It
    // must be above 0, or none of the scrolling below would have room.
    const int32_t end = group->content_rect.h - layer->h;
    ASSERT_GT(end, 0) << "24 rows do not fit the screen";
    uint32_t now = 1000;
    // Events through the page's own road, as the scene delivers them (drags carry the move).
    auto send = [&](int32_t type, int32_t x = 0, int32_t y = 0, float vx = 0.0f, float vy = 0.0f) {
        wmt_event e{};
        e.type = type;
        // Events and ticks share one clock. An event stamped with another time would make the
        // speeds and durations that follow meaningless.
        e.time = now;
        e.x = x;
        e.y = y;
        // Velocities are floats, but the event carries them in its word fields, so they are packed
        // first, x in the first and y in the second.
        e.v[0] = wmt_event_word(vx);
        e.v[1] = wmt_event_word(vy);
        layer->on_event(layer, &e);
    };
    auto run = [&](uint32_t ms) {
        // Advances the clock in steps of 10 ms and gives the scene a tick at each one, so
        // animations play out without real waiting. run(3000) sends 300 ticks. The stop time is
        // fixed before the first step because now moves inside the loop.
        for (const uint32_t stop = now + ms; now < stop;) {
            now += 10;
            wmt_event tick{};
            tick.type = WMT_EV_TICK;
            tick.time = now;
            wmt_scene_dispatch_event(system.scene, &tick);
        }
    };
    // Ends a touch the way the scene reports it: the finger goes up, then the fling arrives with
    // its speed, zero for a slow lift. Three seconds of ticks then let any glide or spring finish
    // before the position is checked.
    auto lift = [&](float vx, float vy) {
        send(WMT_EV_ACTION_UP, 180, 100);
        send(WMT_EV_GESTURE_FLING, 180, 100, vx, vy);
        run(3000);
    };
    // Up by 200 px: the rows follow the finger. A slow lift leaves them there, a quick one
    // glides on, never past the end.
    send(WMT_EV_ACTION_DOWN, 180, 100);
    // Drag values are distances, not positions. A drag of -200, upwards, raises scroll_y from 0 to
    // 200.
    send(WMT_EV_GESTURE_DRAG, 0, -200);
    EXPECT_EQ(layer->scroll_y, 200);
    lift(0.0f, 0.0f);
    EXPECT_EQ(layer->scroll_y, 200);
    send(WMT_EV_ACTION_DOWN, 180, 100);
    send(WMT_EV_GESTURE_DRAG, 0, -20);
    lift(0.0f, -1500.0f);
    // The drag itself accounts for 200 + 20 = 220, so anything above that comes from the fling.
    EXPECT_GT(layer->scroll_y, 220);
    EXPECT_LE(layer->scroll_y, end);
    // Pulled beyond either end, at a third of the finger's pace, it springs back to that end.
    for (const int32_t pull : {-3000, 3000}) {
        SCOPED_TRACE(pull);
        send(WMT_EV_ACTION_DOWN, 180, 100);
        send(WMT_EV_GESTURE_DRAG, 0, pull);
        // Checked while the finger is still down: the page must really be past its end here, or
        // the spring back below would prove nothing.
        EXPECT_TRUE(pull < 0 ? layer->scroll_y > end : layer->scroll_y < 0) << layer->scroll_y;
        lift(0.0f, 0.0f);
        EXPECT_EQ(layer->scroll_y, pull < 0 ? end : 0);
    }
    // Sideways: page and title bar move together; at the right end both close.
    send(WMT_EV_ACTION_DOWN, 180, 100);
    send(WMT_EV_GESTURE_DRAG, 120, 0);
    EXPECT_EQ(layer->x, 120);
    EXPECT_EQ(bar->x, 120);
    // The second drag adds to the first, so the finger has gone 520 px in all, more than the 360
    // px width, and the page is at the right end when it is let go.
    send(WMT_EV_GESTURE_DRAG, 400, 0);
    send(WMT_EV_ACTION_UP, 180, 100);
    send(WMT_EV_GESTURE_FLING, 180, 100, 2000.0f, 0.0f);
    run(1000);
    // The swipe only schedules the close, as the page cannot be freed inside its own event. The
    // test carries it out by hand, with two calls before it expects page and title bar to be gone.
    qn_activity_run_scheduled_close(a);
    qn_activity_run_scheduled_close(a);
    EXPECT_EQ(qn_activity_find_view(a, "vg_set_sub_back_orlo"), nullptr);
    EXPECT_EQ(qn_activity_find_view(a, "vg_sys_settings_orlo"), nullptr);
}

TEST_F(SettingsTest, CertificateViewIsReplacedAndSwipedAway) {
    ::testing::internal::CaptureStdout();
    qn_certificate_view* first = qn_certificate_view_create(a, "orlo_certificate", 0);
    ASSERT_NE(first, nullptr);
    // Closing by name also ends the object behind the layer, so first is not used again and must
    // not be destroyed a second time.
    qn_activity_close_view(a, "vg_certificate_orlo");
    EXPECT_EQ(qn_activity_find_view(a, "vg_certificate_orlo"), nullptr) << "closed by name";
    qn_certificate_view* second = qn_certificate_view_create(a, "orlo_certificate", 0);
    ASSERT_NE(second, nullptr);
    // Creating from an unknown layout gives null. The view that is already open keeps a valid
    // pointer, which the next line destroys.
    EXPECT_EQ(qn_certificate_view_create(a, "orlo_nothing", 0), nullptr);
    EXPECT_EQ(qn_certificate_view_destroy(second), 0);
    EXPECT_EQ(qn_certificate_view_destroy(nullptr), -1);
    EXPECT_EQ(qn_activity_find_view(a, "vg_certificate_orlo"), nullptr);
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
