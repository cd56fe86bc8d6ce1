// The FM radio screen and its settings page under the null host over the staged theme, with the
// host's tuner (it keeps the frequency it is told and finds nothing) and its headset flag: the
// opening frequency under the needle, the step buttons at the band's ends, dragging and
// releasing the dial, adding stations, the headset pulled out and plugged in again, the
// sensitivity switch, a search whose stations arrive as receiver events, and the list swiped
// out closing the screen.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/bluetooth/bluetooth.h"
#include "app/gui_message/gui_message.h"
#include "app/radio/fm/fm_radio.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/guiservices.h"
#include "lists/listview/gestures.h"
#include "lists/listview/operations.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"
#include "tests/support/refimage.h"

namespace {

using namespace page_test;

// Each test opens the screen on seeded settings, calls the views' own gesture callbacks, and then
// compares the places a frequency ends up in: the text on the screen, the host's receiver and the
// stored setting. No input loop or real clock takes part: gesture() picks the callback out of the
// view, and tick() runs the timer routine by hand. open() has to come first, because views, rows
// and the timer are looked up on the open screen. Closes are scheduled by the callbacks and take
// effect only when the test runs them. Saved stations are checked both as list rows and as the
// bytes of the record file.
constexpr int32_t kDialTop = 150;

class FmScreen : public PageTest {
protected:
    void settings() override {
        sys_data_set(SYS_DATA_LANGUAGE, 2);  // English
        sys_data_set(SYS_DATA_FM_FREQUENCY, 87500);
        sys_data_set(SYS_DATA_FM_SENSITIVITY, 1);
        system_if_set_headset_status(1);
        // The receiver starts on another frequency than the stored one, so a test can tell whether
        // opening tuned it: 87500 means it did, 76000 that it was left alone.
        system_if_fm_set_freq(76000);
    }
    void install() override { qn_fm_install(); }
    // Some tests end with the headset pulled out, so the plug goes back in here and the next one
    // doesn't inherit the empty socket.
    void release() override { system_if_set_headset_status(1); }

    // Creates the screen in the fixture's activity; what creation prints is captured and dropped
    // to keep the test log readable.
    qn_fm_radio* open() {
        ::testing::internal::CaptureStdout();
        auto* s = static_cast<qn_fm_radio*>(qn_fm_radio_create(a, "orlo_radio"));
        ::testing::internal::GetCapturedStdout();
        return s;
    }
    // The lookup goes by name and kind together, so a text view or a view group needs its kind
    // passed; the default fits only image views.
    qn_view* view(const char* name, const char* kind = QN_LAYOUT_KIND_IMAGEVIEW) {
        return qn_layout_find_view(a->layout, name, kind);
    }
    std::string shown() {
        auto* tv = reinterpret_cast<qn_textview*>(view("radio_tv_frequency", QN_LAYOUT_KIND_TEXTVIEW));
        // A missing view gives a text no frequency can equal, so the comparison fails with a
        // readable message instead of reading through null.
        return tv ? narrow(tv->text) : "<none>";
    }
    // A gesture on a view as the activity delivers it.
    int32_t gesture(const char* name, int32_t type, int32_t x = 0, int32_t y = 0,
                    const char* kind = QN_LAYOUT_KIND_IMAGEVIEW, const char* layer = "vg_radio_orlo") {
        qn_view* v = view(name, kind);
        EXPECT_NE(v, nullptr) << name;
        if (!v) return 0;
        wmt_event e{};
        e.type = type;
        // For down and up these are finger positions, for a drag the distance moved: the dial test
        // goes down at 200, drags by -7 and comes up at 193.
        e.x = x;
        e.y = y;
        // A type not named here falls through to scroll_end, which is how the swipe test ends its
        // gesture.
        qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK        ? v->gestures.click
                                : type == WMT_EV_ACTION_DOWN        ? v->gestures.down
                                : type == WMT_EV_ACTION_UP          ? v->gestures.up
                                : type == WMT_EV_GESTURE_DRAG       ? v->gestures.drag
                                : type == WMT_EV_GESTURE_LONG_PRESS ? v->gestures.long_press
                                                                    : v->gestures.scroll_end;
        // A view without the callback fails the test, and the call below is then skipped with 0 as
        // its result.
        EXPECT_NE(fn, nullptr) << name << " " << type;
        ::testing::internal::CaptureStdout();
        // The callback gets the layer besides the view, so views of the settings page or the list
        // must be sent with their own layer's name, not the default.
        const int32_t r = fn ? fn(v, qn_activity_find_view(a, layer), &e) : 0;
        ::testing::internal::GetCapturedStdout();
        return r;
    }
    void click(const char* name, const char* kind = QN_LAYOUT_KIND_IMAGEVIEW) {
        gesture(name, WMT_EV_GESTURE_CLICK, 0, 0, kind);
    }
    void tick() {
        ::testing::internal::CaptureStdout();
        // The routine runs at once on the current screen, so one call is one check of headset and
        // receiver, with no waiting.
        qn_fm_radio_timer(QN_FM_TIMER, qn_fm_radio_current());
        ::testing::internal::GetCapturedStdout();
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        fm_station s{};
        // The list has no count to ask for here: rows are read from 0 until the call returns zero.
        // The order is that on the screen, top row first.
        for (int32_t i = 0; qn_fm_list_row(i, &s); ++i) out.push_back(narrow(s.text));
        return out;
    }
    // Marks the full area of both layers for redrawing, so the picture doesn't depend on which
    // parts earlier steps touched. A layer that isn't open is skipped.
    void render_all() {
        const wmt_rect all = {0, 0, 360, 480};
        for (const char* v : {"vg_radio_orlo", "vg_listview_fm"})
            if (wmt_view* layer = qn_activity_find_view(a, v)) qn_view_invalidate_rect(layer, &all, 0);
        render();
    }
};

TEST_F(FmScreen, OpensOnTheStoredFrequencyUnderTheNeedle) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(shown(), " 87.50MHz");
    EXPECT_EQ(system_if_fm_get_freq(), 87500) << "the receiver is tuned to the stored frequency";
    EXPECT_TRUE(qn_timer_exists(QN_FM_TIMER));
    render_all();
    // Pixels lie row after row, 360 to a row, so a point is at 360 * y + x; column 180 is the
    // middle.
    const uint32_t* px = qn_window_get_front_buffer();
    // The red needle in the middle of the dial, the 87.5 MHz half-step line right under it.
    EXPECT_EQ(px[360 * (kDialTop + 105) + 180] & 0xFFFFFFu, 0xFF0000u);
    // One step of 100 kHz is 10 pixels wide: with 87.5 at column 180, 87.4 falls on 170, and 175
    // lies halfway between two lines.
    EXPECT_EQ(px[360 * (kDialTop + 50) + 170] & 0xFFFFFFu, 0xFFFFFFu) << "87.4 MHz short line";
    EXPECT_NE(px[360 * (kDialTop + 50) + 175] & 0xFFFFFFu, 0xFFFFFFu) << "nothing between steps";
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    // The top byte is filled in so that only the colours can differ from the reference picture.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    EXPECT_TRUE(qn_test::matches_reference("fm_radio", opaque.data(), 360, 480, 360, 2, 40));
    close_all();
    EXPECT_FALSE(qn_timer_exists(QN_FM_TIMER)) << "the timer goes with the screen";
    EXPECT_EQ(qn_fm_radio_current(), nullptr);
}

// A light theme (the fourth) draws the same screen in its own colours; with no station saved
// the place of the list says how to keep one.
class FmScreenLight : public FmScreen {
protected:
    void settings() override {
        // The base settings come first, so this test differs from the dark one in the theme alone;
        // themes count from 0.
        FmScreen::settings();
        sys_data_set(SYS_DATA_THEME, 3);
    }
};

TEST_F(FmScreenLight, DrawnInTheLightTheme) {
    ASSERT_NE(open(), nullptr);
    render_all();
    // Below the status bar, which the fixture set up in the first theme's pictures.
    const uint32_t* px = qn_window_get_front_buffer();
    // Leaves out the top 32 rows, which is why the height compared is 480 - 32 = 448.
    std::vector<uint32_t> opaque(px + 360 * 32, px + 360 * 480);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    EXPECT_TRUE(qn_test::matches_reference("fm_radio_light", opaque.data(), 360, 448, 360, 2, 40));
    close_all();
}

TEST_F(FmScreen, StepButtonsStopAtTheBandEnds) {
    qn_fm_radio* s = open();
    ASSERT_NE(s, nullptr);
    // The first two rows start on the ends, where a step would leave the band: 108000 + 100 is
    // held at 108000. The other two show a plain step each way.
    const struct {
        int32_t from;
        const char* button;
        int32_t to;
    } rows[] = {
        {108000, "radio_iv_next", 108000}, {76000, "radio_iv_pre", 76000},
        {87500, "radio_iv_next", 87600},   {87500, "radio_iv_pre", 87400},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.button) + " from " + std::to_string(r.from));
        // Every row tunes to its own start first, so the result of the row before has no
        // influence.
        qn_fm_radio_tune(s, r.from);
        gesture(r.button, WMT_EV_ACTION_DOWN);
        EXPECT_EQ(reinterpret_cast<qn_imageview*>(view(r.button))->focus, 1) << "pressed";
        gesture(r.button, WMT_EV_ACTION_UP);
        EXPECT_EQ(reinterpret_cast<qn_imageview*>(view(r.button))->focus, 0);
        // Press, release and click together must make a single step: from 87500 they end on 87600,
        // and a press that tuned as well would show up as 87700.
        click(r.button);
        EXPECT_EQ(qn_fm_radio_frequency(s), r.to);
        EXPECT_EQ(system_if_fm_get_freq(), r.to);
        // The stored setting has to follow too, since the next opening starts from it.
        EXPECT_EQ(sys_data_get(SYS_DATA_FM_FREQUENCY), r.to);
    }
}

TEST_F(FmScreen, DraggingTheDialShowsAndReleasingTunes) {
    qn_fm_radio* s = open();
    ASSERT_NE(s, nullptr);
    // One pixel is 10 kHz and the scale moves with the finger, so going left raises the frequency:
    // -7 pixels give 87500 + 70 = 87570, and 7 give 87430.
    const struct {
        int32_t dx;
        const char* shown;
        int32_t tuned;
    } rows[] = {{-7, " 87.57MHz", 87600}, {7, " 87.43MHz", 87400}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dx);
        qn_fm_radio_tune(s, 87500);
        gesture("radio_iv_scale", WMT_EV_ACTION_DOWN, 200, kDialTop + 40);
        gesture("radio_iv_scale", WMT_EV_GESTURE_DRAG, r.dx, 0);
        EXPECT_EQ(shown(), r.shown);
        EXPECT_EQ(system_if_fm_get_freq(), 87500) << "dragging does not tune";
        // Coming up is what tunes, and it lands on a whole step: 87570 becomes 87600 after the
        // move left, 87430 becomes 87400 after the move right.
        gesture("radio_iv_scale", WMT_EV_ACTION_UP, 200 + r.dx, kDialTop + 40);
        EXPECT_EQ(system_if_fm_get_freq(), r.tuned);
        EXPECT_EQ(qn_fm_radio_frequency(s), r.tuned);
    }
}

TEST_F(FmScreen, AddingTwiceKeepsOneRowAndNewStationsGoOnTop) {
    qn_fm_radio* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(rows().empty());
    click("radio_iv_add");
    EXPECT_NE(find_dialog("add_success"), nullptr);
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"});
    // Dialogs are closed between the clicks, so that each lookup can only find the one the last
    // click opened.
    close_dialogs();
    click("radio_iv_add");
    EXPECT_NE(find_dialog("add_repeat"), nullptr);
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"});
    close_dialogs();
    qn_fm_radio_tune(s, 101700);
    click("radio_iv_add");
    // The newest station takes row 0 and pushes 87.50 down to row 1, the row tapped further on.
    EXPECT_EQ(rows(), (std::vector<std::string>{" 101.70", " 87.50"}));
    close_dialogs();
    EXPECT_TRUE(shot("fm_radio_stations", {"vg_radio_orlo", "vg_listview_fm"}));
    // A tap on a row tunes the receiver; the screen follows at the next check.
    qn_fm_tune_row(nullptr, 1);
    EXPECT_EQ(system_if_fm_get_freq(), 87500);
    // The tap changed only the receiver; this check is where the screen reads the frequency back
    // and catches up from 101.70.
    tick();
    EXPECT_EQ(shown(), " 87.50MHz");
    // The row menu removes one, the long press all.
    qn_listview* lv = nullptr;
    ASSERT_EQ(qn_activity_find_listview(a, "vg_listview_fm", &lv), 0);
    close_dialogs();
    // This only asks; row 0, 101.70, goes when the dialog's yes is touched.
    qn_fm_item_remove(lv, 0);
    qn_touch_dialog* d = find_dialog("fm_remove");
    ASSERT_NE(d, nullptr);
    touch(d, "fm_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"});
    close_dialogs();
    gesture("vg_listview_fm", WMT_EV_GESTURE_LONG_PRESS, 0, 0, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    d = find_dialog("fm_remove");
    ASSERT_NE(d, nullptr);
    // Removing one station and removing all open a dialog of the same name, so only the title
    // tells which question is being asked.
    auto* title = reinterpret_cast<qn_textview*>(view("fm_remove_tv_title", QN_LAYOUT_KIND_TEXTVIEW));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(narrow(title->text), "Remove all saved stations?");
    touch(d, "fm_remove_tv_no", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"}) << "no keeps them";
    close_dialogs();
    qn_fm_remove_all(a);
    touch(find_dialog("fm_remove"), "fm_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_TRUE(rows().empty());
    std::ifstream in(tree.path("res/MIREL/fm_record"), std::ios::binary);
    // An emptied list leaves the file in place with just its count word, four zero bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4, '\0'));
}

// A station file with a text outside the band (written elsewhere, or damaged): the list leaves
// it out, every row it shows tunes its own frequency, and the file stays as it was.
TEST_F(FmScreen, StationsOutsideTheBandAreLeftOut) {
    // The count word, low byte first: three records follow, although one of them can't be shown.
    std::string bytes = {3, 0, 0, 0};
    for (const char* text : {" 101.70", "3000000.1", " 87.50"}) {
        // Each record is 520 bytes of UTF-16 padded with zeros. For these plain characters the low
        // byte goes to the even place and the high byte stays zero.
        std::string item(520, '\0');
        for (size_t i = 0; text[i]; ++i) item[2 * i] = text[i];
        bytes += item;
    }
    tree.write("fm_record", bytes);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string>{" 101.70", " 87.50"}));
    // Row numbers count the rows shown, not the records: row 1 must tune 87500, the third record,
    // where counting records would hit the one left out.
    for (const auto& [row, khz] : {std::pair{0, 101700}, std::pair{1, 87500}}) {
        qn_fm_tune_row(nullptr, row);
        EXPECT_EQ(system_if_fm_get_freq(), khz) << row;
    }
    std::ifstream in(tree.path("res/MIREL/fm_record"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST_F(FmScreen, TheHeadsetPulledOutStopsTheReceiverUntilItIsBack) {
    ASSERT_NE(open(), nullptr);
    // Changing the flag alone does nothing on the screen; the timer routine has to run to notice
    // it.
    system_if_set_headset_status(0);
    tick();
    EXPECT_NE(find_dialog("headset_insert"), nullptr) << "at the first check after the plug went";
    // While it waits nothing tunes; plugged in again the receiver starts on the stored frequency.
    sys_data_set(SYS_DATA_FM_FREQUENCY, 90000);
    tick();
    EXPECT_NE(find_dialog("headset_insert"), nullptr);
    // The setting now says 90000 and a check has run, yet the receiver keeps its old frequency,
    // because the waiting dialog holds tuning back.
    EXPECT_EQ(system_if_fm_get_freq(), 87500);
    system_if_set_headset_status(1);
    tick();
    reap();
    EXPECT_EQ(find_dialog("headset_insert"), nullptr);
    // 90000 rather than 87500 shows that the restart reads the setting anew and doesn't go back to
    // the frequency it had before.
    EXPECT_EQ(system_if_fm_get_freq(), 90000) << "started again";
    // Its exit closes the screen and its timer.
    system_if_set_headset_status(0);
    tick();
    qn_touch_dialog* d = find_dialog("headset_insert");
    ASSERT_NE(d, nullptr);
    touch(d, "headset_insert_tv_exit", QN_LAYOUT_KIND_TEXTVIEW);
    // The exit button only schedules the close, so view and timer can be checked no earlier than
    // this.
    run_scheduled_close();
    EXPECT_FALSE(qn_timer_exists(QN_FM_TIMER));
    EXPECT_EQ(qn_activity_find_view(a, "vg_radio_orlo"), nullptr);
}

TEST_F(FmScreen, OpeningWithoutAHeadsetWaitsForOne) {
    system_if_set_headset_status(0);
    ASSERT_NE(open(), nullptr);
    EXPECT_NE(find_dialog("headset_insert"), nullptr);
    EXPECT_EQ(shown(), " 87.50MHz") << "the stored frequency";
    EXPECT_EQ(system_if_fm_get_freq(), 76000) << "the receiver was not started";
}

TEST_F(FmScreen, SensitivityTogglesBackWithItsPicture) {
    ASSERT_NE(open(), nullptr);
    click("radio_iv_set");
    ASSERT_NE(qn_activity_find_view(a, "vg_radio_settings_orlo"), nullptr);
    // The pointer is kept across both toggles, as the page stays open and changes the same view's
    // picture.
    auto* image = reinterpret_cast<qn_imageview*>(view("radio_settings_iv_sensitivity"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->state, 1);
    EXPECT_TRUE(shot("fm_radio_settings", {"vg_radio_orlo", "vg_radio_settings_orlo", "vg_set_sub_back_orlo"}));
    // The switch starts at 1 and goes to 0 and back; a handler that only cleared it would pass the
    // first round and fail the second.
    for (int32_t expected : {0, 1}) {
        gesture("radio_settings_vg_sensitivity", WMT_EV_GESTURE_CLICK, 0, 0, QN_LAYOUT_KIND_VIEWGROUP,
                "vg_radio_settings_orlo");
        EXPECT_EQ(sys_data_get(SYS_DATA_FM_SENSITIVITY), expected);
        EXPECT_EQ(image->state, expected);
    }
}

TEST_F(FmScreen, ASearchSavesWhatTheReceiverFindsAndTunesTheFirst) {
    ASSERT_NE(open(), nullptr);
    click("radio_iv_add");  // a saved station the search replaces
    close_dialogs();
    click("radio_iv_set");
    gesture("radio_settings_vg_search", WMT_EV_GESTURE_CLICK, 0, 0, QN_LAYOUT_KIND_VIEWGROUP,
            "vg_radio_settings_orlo");
    // The settings page closes first, leaving the search dialog over the radio screen.
    run_scheduled_close();
    EXPECT_EQ(qn_activity_find_view(a, "vg_radio_settings_orlo"), nullptr) << "the page closed";
    ASSERT_NE(find_dialog("bt_scan"), nullptr);
    // The receiver reports from its own thread.
    for (int32_t tens : {9510, 10390, 9510}) {
        qn_fm_event e{};
        e.found = 1;
        e.tens = tens;
        qn_fm_on_event(qn_fm_radio_current(), &e);
    }
    // The closing event leaves found at zero, so it ends the search without adding a station.
    qn_fm_event done{};
    done.finished = 1;
    qn_fm_on_event(qn_fm_radio_current(), &done);
    // The events were handed over as if from another thread; rows, dialog and receiver are
    // compared after their messages have been handled.
    pump();
    reap();
    EXPECT_EQ(find_dialog("bt_scan"), nullptr);
    // Found stations stay in the order of their arrival, unlike those added by hand, and the 87.50
    // saved before is gone.
    EXPECT_EQ(rows(), (std::vector<std::string>{" 95.10", " 103.90"}));
    EXPECT_EQ(system_if_fm_get_freq(), 95100) << "on the first station found";
}

TEST_F(FmScreen, TheListSwipedOutClosesTheScreen) {
    qn_fm_radio* s = open();
    ASSERT_NE(s, nullptr);
    click("radio_iv_add");
    close_dialogs();
    wmt_view* list = qn_activity_find_view(a, "vg_listview_fm");
    wmt_view* screen = qn_activity_find_view(a, "vg_radio_orlo");
    ASSERT_NE(list, nullptr);
    // Clears the direction a former drag may have settled on, so that 40 across against 2 down
    // counts as sideways.
    a->drag_axis = 0;
    gesture("vg_listview_fm", WMT_EV_GESTURE_DRAG, 40, 2, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    EXPECT_GT(list->x, 0) << "moved sideways";
    EXPECT_EQ(screen->x, list->x) << "the screen moves with it";
    // At 40 pixels a drag, nine cover the 360 of the screen; the limit of 20 ends the loop if the
    // list stops moving.
    for (int i = 0; i < 20 && list->x < 360; ++i)
        gesture("vg_listview_fm", WMT_EV_GESTURE_DRAG, 40, 0, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    // One full screen width: the list is wholly out of sight, the state from which the end of the
    // swipe closes the screen.
    EXPECT_EQ(list->x, 360);
    gesture("vg_listview_fm", 100, 0, 0, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    run_scheduled_close();
    EXPECT_EQ(qn_activity_find_view(a, "vg_radio_orlo"), nullptr);
    EXPECT_FALSE(qn_timer_exists(QN_FM_TIMER));
}

}  // namespace
