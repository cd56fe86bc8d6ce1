// The play settings under the null host, opened from the side menu over the staged theme, with
// a fake device layer (the output device, the track's MQA flag, balance, volume and gain calls,
// the player's messages): the lock rule per output device and its colours and refused taps,
// the switches (line out only through its confirmation, gapless and fade never both on), the
// value texts, the slider and choice dialogs, the line-out warning picture per language, and
// what the stored values ask of the audio engine.
#include <map>
#include <string>
#include <vector>

#include "app/play_settings/play_settings.h"
#include "app/settings/settings.h"
#include "audio/audio.h"
#include "audio/recorder.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/sysdata/sys_data_hooks.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"
#include "tests/app/page_fixture.h"
#include "tests/support/refimage.h"

namespace {

using namespace page_test;

// One name serves three lookups: the list view in the registry, the view group in the layout and
// the layer in the activity.
constexpr const char* kList = "vg_listview_play_set";

// The device layer and the player as the screen reaches them.
struct fake_device {
    // Both are read afresh on every service call, so a test changes the device or the track by
    // plain assignment, without reinstalling anything.
    int32_t output = 0, mqa = 0;
    std::vector<std::string> calls;
};
// The services capture nothing, so this global is the only way for them to reach a test's state.
fake_device g_dev;

// Each call that changes something is logged as one line of text, in call order, so a test can
// compare the whole list exactly. The two queries leave no line: asking for the output device
// never disturbs such a comparison.
const qn_play_settings_services kFake = {
    .output_device = [] { return g_dev.output; },
    .track_is_mqa = [] { return g_dev.mqa; },
    .set_balance = [](int32_t b) { g_dev.calls.push_back("balance " + std::to_string(b)); },
    .set_volume =
        [](int32_t l, int32_t r) {
            // Both channels go into one line: setting 40 on each side gives "volume 40 40".
            g_dev.calls.push_back("volume " + std::to_string(l) + " " + std::to_string(r));
            return 0;
        },
    .set_volume_mode = [](int32_t m) { g_dev.calls.push_back("gain " + std::to_string(m)); },
    .player_post =
        [](int32_t code, intptr_t value) {
            g_dev.calls.push_back("post " + std::to_string(code) + " " + std::to_string(value));
            return 0;
        },
    .topbar_update = [](qn_activity*) {
        g_dev.calls.push_back("topbar");
        return 0;
    },
};

// What the rows' text views were asked to draw: text -> colour.
std::map<std::string, uint32_t> g_drawn;
// The draw function that record_text stands in for. draw_rows() saves it before the swap; one
// pointer serves every text template, so they have to share one draw function.
void (*g_draw_text)(wmt_view*, qn_view*, qn_canvas*) = nullptr;
// Notes the text and colour, then passes the call on so the row is still painted. The map is keyed
// by text, so two rows showing the same value, such as "0", share one entry and the later colour
// wins; lookups by title are unambiguous because the titles all differ.
void record_text(wmt_view* layer, qn_view* view, qn_canvas* canvas) {
    auto* tv = reinterpret_cast<qn_textview*>(view);
    g_drawn[narrow(tv->text)] = tv->color;
    if (g_draw_text) g_draw_text(layer, view, canvas);
}

// Each test opens what it needs itself. The row helpers (tap_row, draw_rows) work on the list and
// need open_from_side_menu() first; the dialog helpers also work without the list, as
// SliderDialogs does.
class PlaySettingsTest : public PageTest {
protected:
    // The titles and value texts the tests expect are English, and the language has to be set
    // before the fonts load and the page opens.
    void settings() override { sys_data_set(SYS_DATA_LANGUAGE, 2); }  // English
    // Runs before the page opens, so the screen never meets the null host without its fakes.
    void install() override {
        qn_play_settings_install();
        // The global outlives each test; without this reset, calls logged by one test would break
        // the exact comparisons of the next.
        g_dev = {};
        qn_play_settings_set_services(&kFake);
    }
    // By now TearDown has closed the dialogs and destroyed the list views, so no row or dialog is
    // left that could ask for a service.
    void release() override { qn_play_settings_set_services(nullptr); }
    // The way a person gets there: the side menu's "play settings" entry.
    qn_listview* open_from_side_menu() {
        // Opens the side menu and clicks its entry. If the entry is not there, click() records the
        // failure, and the caller's check for null then ends the test.
        side_menu_entry("settings_vg_play_set");
        return listview();
    }
    // Looks the list up again on each call instead of keeping a pointer. Null means the page is
    // not open, so callers check before use.
    qn_listview* listview() {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, kList, &lv);
        return lv;
    }
    // A tap on row n of the list.
    void tap_row(int32_t n) {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the failure recorded.
        qn_listview* lv = listview();
        ASSERT_NE(lv, nullptr);
        qn_view* group = qn_layout_find_view(a->layout, kList, QN_LAYOUT_KIND_VIEWGROUP);
        ASSERT_NE(group, nullptr);
        ASSERT_NE(group->gestures.click, nullptr);
        // The event below carries no position, so the row has to be chosen by hand here. This also
        // lets a test tap rows that are scrolled out of sight.
        lv->touch->selected_row = n;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        // The handler gets the list's own layer, as it would from a real tap. A locked row still
        // receives the click; refusing it is the page's job.
        group->gestures.click(group, qn_activity_find_view(a, kList), &e);
        ::testing::internal::GetCapturedStdout();
    }
    // Every row drawn once: title and value texts with their colours.
    void draw_rows() {
        qn_listview* lv = listview();
        ASSERT_NE(lv, nullptr);
        // Only this drawing may count: a colour left from an earlier device would hide a row that
        // was not drawn.
        g_drawn.clear();
        for (qn_row_template& t : lv->row_templates)
            if (t.view && std::string(t.kind) == "textview" && t.view->on_draw != record_text) {
                // The test against record_text above matters on a second call: saving the hook as
                // the original would make record_text call itself without end.
                g_draw_text = t.view->on_draw;
                t.view->on_draw = record_text;
            }
        // Room for 16 full rows, one per title, so the list is drawn at its whole height and not
        // just the part a screen would show.
        std::vector<uint32_t> px(size_t(360) * 16 * lv->row_height);
        qn_canvas canvas{};
        canvas.pixels = px.data();
        canvas.stride = canvas.width = 360;
        canvas.height = 16 * lv->row_height;
        const wmt_rect all = {0, 0, 360, canvas.height};
        // Draws the inner view straight into the private canvas; the window's buffers are not
        // touched.
        lv->touch->inner->on_draw_rect(nullptr, lv->touch->inner, &canvas, &all);
    }
    // The row must be 0 to 15, as the table is not range-checked. The order is the list's own: row
    // 1 is line out, 10 high gain, 12 balance, 13 the digital filter.
    std::string title(int32_t row) {
        static const char* const kTitles[] = {
            "Play mode", "Line out", "DSD output", "DSD gain", "Resume playback", "Gapless playback",
            "Fixed digital volume", "Maximum volume", "Start volume", "Fade in and out", "High gain",
            "ReplayGain", "Balance", "Digital filter", "Skip unplayable files", "Skip to next album"};
        return kTitles[row];
    }
    // The buffer starts zeroed, so a row that writes no text reads as "", which is what the switch
    // rows are expected to give.
    std::string value(int32_t row) {
        char16_t out[64] = {};
        qn_play_settings_row_value(row, out, 64);
        return narrow(out);
    }
    // Calls the opener directly, without a tap on the row, so the row's lock plays no part. The
    // log is held back and the opener's answer returned as it is, null included.
    qn_touch_dialog* open(qn_touch_dialog* (*opener)(void*, qn_activity*)) {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog* d = opener(nullptr, a);
        ::testing::internal::GetCapturedStdout();
        return d;
    }
    // Closes a dialog through its back area and lets the loop free it.
    void back(qn_touch_dialog* d, const char* base) {
        // The element name is built from the dialog's: "settings_balance" gives
        // "settings_balance_vg_back".
        touch(d, (std::string(base) + "_vg_back").c_str(), QN_LAYOUT_KIND_VIEWGROUP);
        close_dialogs();
    }
    qn_progress_bar* bar(const char* name) {
        return reinterpret_cast<qn_progress_bar*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_PROGRESS_BAR));
    }
    std::string text_of(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        return tv ? narrow(tv->text) : "<none>";
    }
    qn_imageview* image(const char* name) {
        return reinterpret_cast<qn_imageview*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
    }
    // The screen as a person sees it, compared with its reference picture.
    ::testing::AssertionResult shot(const std::string& name) {
        // The one-argument form hides the base's shot(), so the base has to be named here. Both
        // layers are redrawn whole: the list and the title bar above it.
        return PageTest::shot(name, {kList, "vg_set_sub_back_orlo"});
    }
};

// Draws the rows for each pairing of device and track and reads the lock from the title's colour,
// then checks that taps obey the same rule.
TEST_F(PlaySettingsTest, LockedRowsByOutputDeviceAndTrack) {
    ASSERT_NE(open_from_side_menu(), nullptr);
    EXPECT_NE(qn_activity_find_view(a, "vg_set_sub_back_orlo"), nullptr) << "under its title bar";
    const qn_row_template* title_template = nullptr;
    // The pointer goes into the list's own templates, so it is good only while this list is open.
    for (const qn_row_template& t : listview()->row_templates)
        if (std::string(t.name) == "listview_play_set_tv_title") title_template = &t;
    ASSERT_NE(title_template, nullptr);
    // If the two colours were equal, every colour check below would pass whatever the lock said.
    ASSERT_NE(title_template->color, title_template->focus_color);
    // Output device, MQA flag and the rows that must be locked. Device 1 locks only high gain (10)
    // and device 2 only line out (1); on device 0 an MQA track locks just the digital filter (13).
    const struct {
        int32_t output, mqa;
        std::vector<int32_t> locked;  // of rows 1, 10, 12, 13
    } cases[] = {
        {0, 0, {}},         {1, 0, {10}},         {2, 0, {1}},          {3, 0, {1, 10, 12, 13}},
        {4, 0, {1, 10, 12, 13}}, {5, 0, {1, 10, 12, 13}}, {0, 1, {13}}, {6, 0, {}},
    };
    for (const auto& c : cases) {
        // Set before drawing, since the title colours are worked out from the device while the
        // rows are drawn.
        g_dev.output = c.output;
        g_dev.mqa = c.mqa;
        draw_rows();
        for (int32_t row = 0; row < QN_PLAY_SET_ROWS; ++row) {
            const bool locked = std::find(c.locked.begin(), c.locked.end(), row) != c.locked.end();
            // Checked first because reading a missing key with [] would insert it with colour 0.
            ASSERT_TRUE(g_drawn.count(title(row))) << title(row);
            EXPECT_EQ(g_drawn[title(row)], locked ? title_template->focus_color : title_template->color)
                << "device " << c.output << " mqa " << c.mqa << " row " << row;
        }
    }
    // The comma expression puts the device and track in place before the question is asked. The
    // lock is asked by setting, not by row, and an MQA track answers 2 rather than 1.
    EXPECT_EQ((g_dev.output = 0, g_dev.mqa = 1, qn_play_settings_item_locked(SYS_DATA_DIGITAL_FILTER)), 2);
    EXPECT_EQ(qn_play_settings_item_locked(SYS_DATA_PLAY_MODE), 0);
    // An item that is no setting counts as unlocked.
    EXPECT_EQ(qn_play_settings_item_locked(-1), 0);

    // Device 3: the four rows ignore taps; device 0 frees them.
    sys_data_set(SYS_DATA_GAIN, 0);
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    // Replaces the whole state, so the list of calls starts empty as well.
    g_dev = {3, 0, {}};
    for (int32_t row : {1, 10, 12, 13}) tap_row(row);
    EXPECT_EQ(sys_data_get(SYS_DATA_GAIN), 0);
    // Starts at -1 so that a 0 can only come from the count itself.
    int32_t open = -1;
    qn_touch_dialog_count(&open);
    EXPECT_EQ(open, 0) << "no dialog opened";
    EXPECT_TRUE(g_dev.calls.empty());
    // Only the device changes; the calls stay, so the comparison below also proves that the
    // refused taps sent nothing.
    g_dev.output = 0;
    tap_row(10);
    EXPECT_EQ(sys_data_get(SYS_DATA_GAIN), 1);
    EXPECT_EQ(g_dev.calls, std::vector<std::string>{"gain 1"});
    tap_row(12);
    EXPECT_NE(find_dialog("settings_balance"), nullptr);
    // Closed before the next tap, so that the next dialog is found on its own.
    close_dialogs();
    tap_row(13);
    EXPECT_NE(find_dialog("settings_digital_filter"), nullptr);
}

// Follows each switch from tap to stored value, then checks the text and picture each row gives
// for a stored value.
TEST_F(PlaySettingsTest, SwitchesAndValueTexts) {
    ASSERT_NE(open_from_side_menu(), nullptr);
    // Line out stays off until "output_select" is confirmed; cancel leaves it off.
    sys_data_set(SYS_DATA_LINE_OUT, 0);
    tap_row(1);
    qn_touch_dialog* d = find_dialog("output_select");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    // A switch row has two picture numbers, off and on: 4 and 5 for line out, 2 and 3 for high
    // gain, 0 and 1 for the skip rows.
    EXPECT_EQ(qn_play_settings_row_picture(1), 4) << "the switch still shows off";
    touch(d, "output_select_vg_cancel", QN_LAYOUT_KIND_VIEWGROUP);
    close_dialogs();
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    tap_row(1);
    touch(find_dialog("output_select"), "output_select_vg_sure", QN_LAYOUT_KIND_VIEWGROUP);
    close_dialogs();
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 1);
    EXPECT_EQ(qn_play_settings_row_picture(1), 5);
    // Nothing has cleared the calls since install(), so the cancel and the confirmation each
    // account for one.
    EXPECT_EQ(std::count(g_dev.calls.begin(), g_dev.calls.end(), "topbar"), 2) << "both answers redraw the bars";
    tap_row(1);
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0) << "turning it off needs no confirmation";
    EXPECT_EQ(find_dialog("output_select"), nullptr);

    // Gapless and fade: turning one on turns the other off in the same tap.
    const struct {
        // The first case starts with fade on and taps gapless (row 5): gapless ends on, fade off.
        // The third turns gapless off, which must not bring fade back. Row 14 is an unrelated
        // switch and leaves both as they were.
        int32_t row, gapless, fade, gapless_after, fade_after;
    } flips[] = {{5, 0, 1, 1, 0}, {9, 1, 0, 0, 1}, {5, 1, 0, 0, 0}, {9, 0, 0, 0, 1}, {14, 0, 1, 0, 1}};
    for (const auto& f : flips) {
        // Stored directly, not tapped, so each case starts from its own pair whatever the one
        // before left behind.
        sys_data_set(SYS_DATA_GAPLESS, f.gapless);
        sys_data_set(SYS_DATA_FADE, f.fade);
        tap_row(f.row);
        EXPECT_EQ(sys_data_get(SYS_DATA_GAPLESS), f.gapless_after) << f.row;
        EXPECT_EQ(sys_data_get(SYS_DATA_FADE), f.fade_after) << f.row;
    }

    struct setting {
        uint32_t item;
        intptr_t value;
    };
    // Settings to store, the row, its text and its picture. Picture -1 means the row has none, and
    // switches have an empty text; row 13 has neither. Start volume needs two settings, because
    // its number shows only while its switch is on: 30 reads "Last used" with the switch off and
    // "30" with it on.
    const struct {
        std::vector<setting> set;
        int32_t row;
        const char* shown;
        int32_t picture;
    } rows[] = {
        {{{SYS_DATA_PLAY_MODE, 7}}, 0, "Repeat one", -1},
        {{{SYS_DATA_PLAY_MODE, 3}}, 0, "Repeat all", -1},
        {{{SYS_DATA_DSD_OUTPUT, 5}}, 2, "Native", -1},
        {{{SYS_DATA_DSD_OUTPUT, 1}}, 2, "DoP", -1},
        {{{SYS_DATA_DSD_GAIN, 4}}, 3, "4", -1},
        {{{SYS_DATA_BREAKPOINT_PLAY, 2}}, 4, "Track and position", -1},
        {{{SYS_DATA_DEFAULT_VOLUME_ON, 0}, {SYS_DATA_DEFAULT_VOLUME, 30}}, 8, "Last used", -1},
        {{{SYS_DATA_DEFAULT_VOLUME_ON, 1}, {SYS_DATA_DEFAULT_VOLUME, 30}}, 8, "30", -1},
        {{{SYS_DATA_REPLAYGAIN, 2}}, 11, "Album gain", -1},
        {{{SYS_DATA_BALANCE, -3}}, 12, "L3", -1},
        {{{SYS_DATA_BALANCE, 0}}, 12, "0", -1},
        {{{SYS_DATA_BALANCE, 4}}, 12, "R4", -1},
        {{{SYS_DATA_DIGITAL_FILTER, 3}}, 13, "", -1},
        {{{SYS_DATA_GAIN, 1}}, 10, "", 3},
        {{{SYS_DATA_GAIN, 0}}, 10, "", 2},
        {{{SYS_DATA_FILE_SKIP, 1}}, 14, "", 1},
        {{{SYS_DATA_ALBUM_SKIP, 0}}, 15, "", 0},
    };
    for (const auto& r : rows) {
        for (const setting& s : r.set) sys_data_set(s.item, s.value);
        EXPECT_EQ(value(r.row), r.shown) << r.row;
        EXPECT_EQ(qn_play_settings_row_picture(r.row), r.picture) << r.row;
    }
    // The reload after a dialog shows the new value in the row.
    draw_rows();
    // The last balance stored by the table is 4, so the drawn list has to show it.
    EXPECT_TRUE(g_drawn.count("R4"));
}

// Drives the sliders through on_change with a position from 0 to 1; each dialog turns that into
// its own range of values.
TEST_F(PlaySettingsTest, SliderDialogs) {
    // Balance end to end: L10 .. L1, 0, R1 .. R10, each stored and handed to the device.
    qn_touch_dialog* d = open(qn_settings_balance_dialog_show);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(open(qn_settings_balance_dialog_show), d) << "an open dialog is answered";
    qn_progress_bar* pb = bar("settings_balance_pb");
    ASSERT_NE(pb, nullptr);
    EXPECT_FLOAT_EQ(pb->range, 20.0f);
    std::vector<std::string> shown;
    // 401 positions over 21 values, so no value is skipped, and the first and last hit the ends
    // exactly. Repeats are dropped, which leaves the texts in the order they appeared.
    for (int32_t step = 0; step <= 400; ++step) {
        pb->on_change(pb, float(step) / 400.0f);
        const std::string t = text_of("settings_balance_tv_val");
        if (shown.empty() || shown.back() != t) shown.push_back(t);
    }
    std::vector<std::string> expected;
    for (int32_t b = -10; b <= 10; ++b) expected.push_back(b < 0 ? "L" + std::to_string(-b) : b == 0 ? "0" : "R" + std::to_string(b));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(g_dev.calls.back(), "balance 10");
    // 0.499 of 20 is 9.98, and less 10 that is -0.02, which has to be stored as 0. Cutting 9.98 to
    // 9 before taking off the 10 would give -1, or L1.
    pb->on_change(pb, 0.499f);
    EXPECT_EQ(sys_data_get(SYS_DATA_BALANCE), 0) << "just left of the middle is still 0";
    back(d, "settings_balance");
    EXPECT_EQ(find_dialog("settings_balance"), nullptr);

    // Lowering the maximum below the volume lowers it at once; raising it again does not.
    sys_data_set(SYS_DATA_MAX_VOLUME, 100);
    sys_data_set(SYS_DATA_VOLUME, 60);
    // The volume (60) and the start volume (50) both begin above the new maximum of 40, so both
    // have to come down.
    sys_data_set(SYS_DATA_DEFAULT_VOLUME, 50);
    // Drops the balance calls, so the one volume call can be compared exactly.
    g_dev.calls.clear();
    d = open(qn_settings_max_vol_dialog_show);
    pb = bar("settings_max_vol_pb");
    ASSERT_NE(pb, nullptr);
    pb->on_change(pb, 0.4f);
    EXPECT_EQ(sys_data_get(SYS_DATA_MAX_VOLUME), 40);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 40);
    EXPECT_EQ(sys_data_get(SYS_DATA_DEFAULT_VOLUME), 40);
    EXPECT_EQ(g_dev.calls, std::vector<std::string>{"volume 40 40"});
    // 0.9 raises the maximum to 90, and both volumes stay at 40: the old values are not
    // remembered.
    pb->on_change(pb, 0.9f);
    EXPECT_EQ(sys_data_get(SYS_DATA_MAX_VOLUME), 90);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 40);
    EXPECT_EQ(sys_data_get(SYS_DATA_DEFAULT_VOLUME), 40);
    EXPECT_EQ(text_of("settings_max_vol_tv_val"), "90");
    back(d, "settings_max_vol");

    // The default-volume slider is still while its switch is off, and takes touches again when
    // the switch is turned on.
    sys_data_set(SYS_DATA_DEFAULT_VOLUME_ON, 0);
    d = open(qn_settings_default_vol_dialog_show);
    pb = bar("settings_default_vol_pb");
    ASSERT_NE(pb, nullptr);
    // The slider ends at the maximum volume, left at 90 by the part above; that is also why half
    // way gives 45 further down.
    EXPECT_FLOAT_EQ(pb->range, 90.0f);
    EXPECT_EQ(pb->touch_enabled, 0);
    // Kept to compare by pointer: the slider must change its picture once the switch is on.
    qn_bitmap* resting = pb->progress_image;
    EXPECT_EQ(image("settings_default_vol_iv_type")->state, 1);
    wmt_event e{};
    e.type = WMT_EV_ACTION_DOWN;
    // Four pixels from the right end, at half height: a touch that got through would store a value
    // near 90, far from the 40 expected.
    e.x = pb->base.rect.x + pb->base.rect.w - 4;
    e.y = pb->base.rect.y + pb->base.rect.h / 2;
    // Goes through the view's touch handler, as the switch has to stop the finger there; calling
    // on_change directly would skip that path.
    pb->progress_view->base.on_touch(d->scene_view, &pb->progress_view->base, &e);
    EXPECT_EQ(sys_data_get(SYS_DATA_DEFAULT_VOLUME), 40) << "a touch does not move it";
    touch(d, "settings_default_vol_tv_type", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_EQ(sys_data_get(SYS_DATA_DEFAULT_VOLUME_ON), 1);
    EXPECT_EQ(pb->touch_enabled, 1);
    EXPECT_NE(pb->progress_image, resting) << "its own pictures again";
    EXPECT_EQ(image("settings_default_vol_iv_type")->state, 0);
    pb->on_change(pb, 0.5f);
    EXPECT_EQ(sys_data_get(SYS_DATA_DEFAULT_VOLUME), 45);
    back(d, "settings_default_vol");

    // DSD gain: 0..6; its labels sit elsewhere under the second theme than under the first.
    wmt_rect left[2];
    for (int32_t theme : {0, 1}) {
        // Stored before the dialog opens, and the dialog is closed at the end of each round, so
        // each theme gets a freshly built layout.
        sys_data_set(SYS_DATA_THEME, theme);
        d = open(qn_settings_dsd_gain_dialog_show);
        pb = bar("settings_dsd_gain_pb");
        ASSERT_NE(pb, nullptr);
        // Copied by value, because the label goes away with its dialog.
        left[theme] = pb->left_label->base.rect;
        pb->on_change(pb, 1.0f);
        EXPECT_EQ(sys_data_get(SYS_DATA_DSD_GAIN), 6);
        // 0.99 of 6 is 5.94 and must give 5: the value is cut, not rounded, so 6 is reached only
        // at the very end.
        pb->on_change(pb, 0.99f);
        EXPECT_EQ(sys_data_get(SYS_DATA_DSD_GAIN), 5);
        back(d, "settings_dsd_gain");
    }
    EXPECT_NE(left[0].x, left[1].x);
    EXPECT_NE(left[0].y, left[1].y);
}

// Opens the list first, because the check after the first dialog reads the rows drawn on it.
TEST_F(PlaySettingsTest, ChoiceDialogsAndTheWarningPicture) {
    ASSERT_NE(open_from_side_menu(), nullptr);
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY, 0);
    qn_touch_dialog* d = open(qn_settings_break_play_dialog_show);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(image("settings_break_play_iv_off_select")->state, 1);
    // The second round picks the choice already made, which must neither clear it nor close the
    // dialog.
    for (int32_t twice = 0; twice < 2; ++twice) {
        touch(d, "settings_break_play_vg_track", QN_LAYOUT_KIND_VIEWGROUP);
        EXPECT_EQ(sys_data_get(SYS_DATA_BREAKPOINT_PLAY), 1);
        EXPECT_EQ(image("settings_break_play_iv_off_select")->state, 0);
        EXPECT_EQ(image("settings_break_play_iv_track_select")->state, 1);
        EXPECT_EQ(find_dialog("settings_break_play"), d) << "a choice keeps the dialog open";
    }
    back(d, "settings_break_play");
    draw_rows();
    EXPECT_TRUE(g_drawn.count("Track")) << "the list reloaded when the dialog closed";

    // ReplayGain asks the player to apply the new mode to the playing track.
    d = open(qn_settings_replaygain_dialog_show);
    touch(d, "settings_replaygain_vg_album", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(sys_data_get(SYS_DATA_REPLAYGAIN), 2);
    // The only call since install(): the choices in the dialog before this one sent nothing to the
    // device or the player.
    EXPECT_EQ(g_dev.calls, std::vector<std::string>{"post 7 0"});
    back(d, "settings_replaygain");

    // The chosen filter's text scrolls; choosing another stops it.
    sys_data_set(SYS_DATA_DIGITAL_FILTER, 0);
    d = open(qn_settings_digital_filter_dialog_show);
    // The text type of one filter's label: 134 for the chosen one, 133 for the others. A missing
    // label gives 0, which matches neither.
    auto mode = [&](const char* word) {
        auto* tv = reinterpret_cast<qn_textview*>(qn_layout_find_view(
            a->layout, (std::string("settings_digital_filter_tv_") + word).c_str(), QN_LAYOUT_KIND_TEXTVIEW));
        return tv ? tv->type : 0u;
    };
    EXPECT_EQ(mode("sharp"), 134u);
    EXPECT_EQ(mode("mp_slow"), 133u);
    touch(d, "settings_digital_filter_vg_mp_slow", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(sys_data_get(SYS_DATA_DIGITAL_FILTER), 3);
    EXPECT_EQ(mode("sharp"), 133u);
    EXPECT_EQ(mode("mp_slow"), 134u);
    // Only the four filters the device layer takes are offered.
    for (const char* word : {"apodizing_sharp", "apodizing_slow", "corrected_mp_sharp", "brick_wall"})
        EXPECT_EQ(qn_layout_find_view(a->layout, (std::string("settings_digital_filter_vg_") + word).c_str(),
                                      QN_LAYOUT_KIND_VIEWGROUP),
                  nullptr)
            << word;
    back(d, "settings_digital_filter");

    // The warning picture by the language's place in the list; an unlisted language shows 0.
    for (const auto& [language, picture] : {std::pair{0, 0}, {6, 3}, {4, 11}, {3, 0}}) {
        // The picture is chosen for the language stored when the dialog opens, so this comes
        // first.
        sys_data_set(SYS_DATA_LANGUAGE, language);
        d = open(qn_output_select_dialog_show);
        qn_imageview* warning = image("output_select_iv_warning");
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->state, picture) << language;
        // The pictures lie in two tables, 0 to 7 in the first and the rest in the second: picture
        // 11 is entry 3 of focus_pictures.
        EXPECT_EQ(warning->image, picture < 8 ? warning->pictures[picture] : warning->focus_pictures[picture - 8]);
        // Needed beside the comparison above, which would also hold if both sides were null.
        EXPECT_NE(warning->image, nullptr);
        touch(d, "output_select_vg_cancel", QN_LAYOUT_KIND_VIEWGROUP);
        close_dialogs();
    }
}

// Stores each value that the pictures depend on before taking them.
TEST_F(PlaySettingsTest, Pictures) {
    ASSERT_NE(open_from_side_menu(), nullptr);
    // The side menu's layers would otherwise stay open around the page and show up in the
    // pictures.
    close_side_menu();
    sys_data_set(SYS_DATA_GAIN, 1);
    sys_data_set(SYS_DATA_BALANCE, -2);
    sys_data_set(SYS_DATA_GAPLESS, 1);
    sys_data_set(SYS_DATA_FADE, 0);
    // The top of the list: line out is locked on device 3 (the lock colours of every row are
    // checked above).
    for (int32_t output : {0, 3}) {
        g_dev.output = output;
        // Changing the fake device tells the list nothing, so it has to be refreshed before its
        // picture is taken.
        qn_listview_refresh(a, kList);
        EXPECT_TRUE(shot("play_settings_list_device" + std::to_string(output)));
    }
    // Device 3 is still set, under which a tap on the balance row is refused; opening the dialog
    // directly gets past that.
    qn_touch_dialog* d = open(qn_settings_balance_dialog_show);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(shot("play_settings_balance"));
    close_dialogs();
    sys_data_set(SYS_DATA_DIGITAL_FILTER, 2);
    d = open(qn_settings_digital_filter_dialog_show);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(shot("play_settings_digital_filter"));
}

// The recording engine sees what the stored values ask of the sound.
std::vector<std::string> g_engine;
// Joins the stored settings to the audio calls and records what reaches the engine, one line per
// call.
TEST_F(PlaySettingsTest, GaplessAndFadeReachTheEngine) {
    qn_audio_recorder_install();
    // The callback captures nothing, hence the global list it writes to.
    qn_audio_set_recorder([](const char* line) { g_engine.push_back(line); });
    sys_data_hooks sound{};
    sound.av_set_gapless = [](int32_t on) { av_set_gapless(on); };
    sound.av_set_fade = [](int32_t seek, int32_t track) { av_set_fade(seek, track); };
    sys_data_install_hooks(&sound);
    ASSERT_NE(open_from_side_menu(), nullptr);
    // The hooks are already in place, so storing these starting values may itself reach the
    // engine; the list is cleared afterwards for that reason.
    sys_data_set(SYS_DATA_GAPLESS, 0);
    sys_data_set(SYS_DATA_FADE, 0);
    g_engine.clear();
    tap_row(5);
    // Fade is already off, so turning gapless on sends its own call and nothing for fade.
    EXPECT_EQ(g_engine, std::vector<std::string>{"sa_control(524, 1, null)"});
    g_engine.clear();
    // Gapless is on from the tap before, so this tap has to send both the fades and the end of
    // gapless.
    tap_row(9);
    // Fades on (track, seek, seek cut), then gapless off.
    ASSERT_EQ(g_engine.size(), 4u);
    EXPECT_EQ(g_engine[0], "sa_control(529, 3000, null)");
    EXPECT_EQ(g_engine[1], "sa_control(530, 3000, null)");
    // Only the start of the line is compared: the length of the seek cut is left open but must not
    // be 0.
    EXPECT_EQ(g_engine[2].rfind("sa_control(531, ", 0), 0u) << g_engine[2];
    EXPECT_NE(g_engine[2], "sa_control(531, 0, null)");
    EXPECT_EQ(g_engine[3], "sa_control(524, 0, null)");
    // Undone so that later tests neither write to this list nor send their settings to the engine.
    qn_audio_set_recorder(nullptr);
    sys_data_clear_hooks();
    qn_audio_recorder_remove();
}

}  // namespace
