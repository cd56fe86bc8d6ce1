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
#include "quarn/listview/gestures.h"
#include "quarn/listview/operations.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/registry.h"
#include "quarn/listview/touch_listview.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/app/topbar_fixture.h"
#include "tests/support/refimage.h"

namespace {

using namespace topbar_test;

constexpr int32_t kDialTop = 150;

std::string narrow(const char16_t* text) {
    char out[520] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

qn_listview_entry g_head;
const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

class FmScreen : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        sys_data_set(SYS_DATA_LANGUAGE, 2);  // English
        sys_data_set(SYS_DATA_FM_FREQUENCY, 87500);
        sys_data_set(SYS_DATA_FM_SENSITIVITY, 1);
        system_if_set_headset_status(1);
        system_if_fm_set_freq(76000);
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        system.gui_queue = qn_gui_queue_create();
        qn_system_set(&system);
        qn_touch_listview_register();
        g_head.next = g_head.prev = &g_head;
        qn_listview_registry_set_hooks(&kRegistry);
        static qn_listview_hooks list{};
        list.activity_layout = [](qn_activity* activity) { return activity ? activity->layout : nullptr; };
        list.shows_lists = [](qn_activity* activity) { return activity ? 1 : 0; };
        qn_listview_set_hooks(&list);
        qn_fm_install();
        open_page();
    }
    void TearDown() override {
        close_dialogs();
        TopbarTest::TearDown();
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_listview_set_hooks(nullptr);
        qn_listview_set_touch_hooks(nullptr);
        qn_listview_registry_set_hooks(nullptr);
        qn_touch_listview_unregister();
        qn_system_set(nullptr);
        qn_gui_queue_destroy();
        qn_timer_clear();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        system_if_set_headset_status(1);
    }

    qn_fm_radio* open() {
        ::testing::internal::CaptureStdout();
        auto* s = static_cast<qn_fm_radio*>(qn_fm_radio_create(a, "orlo_radio"));
        ::testing::internal::GetCapturedStdout();
        return s;
    }
    qn_view* view(const char* name, const char* kind = QN_LAYOUT_KIND_IMAGEVIEW) {
        return qn_layout_find_view(a->layout, name, kind);
    }
    std::string shown() {
        auto* tv = reinterpret_cast<qn_textview*>(view("radio_tv_frequency", QN_LAYOUT_KIND_TEXTVIEW));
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
        e.x = x;
        e.y = y;
        qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK        ? v->gestures.click
                                : type == WMT_EV_ACTION_DOWN        ? v->gestures.down
                                : type == WMT_EV_ACTION_UP          ? v->gestures.up
                                : type == WMT_EV_GESTURE_DRAG       ? v->gestures.drag
                                : type == WMT_EV_GESTURE_LONG_PRESS ? v->gestures.long_press
                                                                    : v->gestures.scroll_end;
        EXPECT_NE(fn, nullptr) << name << " " << type;
        ::testing::internal::CaptureStdout();
        const int32_t r = fn ? fn(v, qn_activity_find_view(a, layer), &e) : 0;
        ::testing::internal::GetCapturedStdout();
        return r;
    }
    void click(const char* name, const char* kind = QN_LAYOUT_KIND_IMAGEVIEW) {
        gesture(name, WMT_EV_GESTURE_CLICK, 0, 0, kind);
    }
    void tick() {
        ::testing::internal::CaptureStdout();
        qn_fm_radio_timer(QN_FM_TIMER, qn_fm_radio_current());
        ::testing::internal::GetCapturedStdout();
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        fm_station s{};
        for (int32_t i = 0; qn_fm_list_row(i, &s); ++i) out.push_back(narrow(s.text));
        return out;
    }
    qn_touch_dialog* dialog(const char* name) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(name, &d) == 1 ? d : nullptr;
    }
    void touch_dialog(qn_touch_dialog* d, const char* name) {
        qn_view* v = qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        ASSERT_NE(v, nullptr) << name;
        ::testing::internal::CaptureStdout();
        for (int32_t type : {WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}) {
            wmt_event e{};
            e.type = type;
            qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK ? v->gestures.click
                                    : type == WMT_EV_ACTION_DOWN ? v->gestures.down
                                                                 : v->gestures.up;
            if (fn) fn(v, d->scene_view, &e);
        }
        ::testing::internal::GetCapturedStdout();
    }
    void pump() {
        ::testing::internal::CaptureStdout();
        // In the order they were posted, one at a time as the loop takes them.
        std::vector<qn_gui_msg> queued;
        qn_gui_msg m{};
        while (qn_messager_read(system.gui_queue, &m, sizeof m) == 0) queued.push_back(m);
        for (const qn_gui_msg& q : queued) {
            qn_messager_write(system.gui_queue, &q, sizeof q);
            qn_gui_message_dispatch(a);
        }
        ::testing::internal::GetCapturedStdout();
    }
    void close_dialogs() {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_close_all();
        reap();
        ::testing::internal::GetCapturedStdout();
    }
    void reap() {
        for (int i = 0; i < 200; ++i) {
            qn_touch_dialog_reap();
            bool closing = false;
            qn_list* l = qn_touch_dialog_list_get();
            for (int32_t k = 0; l && k < qn_list_get_count(l); ++k) {
                auto* d = *static_cast<qn_touch_dialog**>(qn_list_get(l, k));
                if (d && d->thread.quit) closing = true;
            }
            if (!closing) break;
            qn_sleep(5);
        }
    }
    void run_closes() {
        ::testing::internal::CaptureStdout();
        qn_activity_run_scheduled_close(a);
        ::testing::internal::GetCapturedStdout();
    }
    void render_all() {
        const wmt_rect all = {0, 0, 360, 480};
        for (const char* v : {"vg_radio_orlo", "vg_listview_fm"})
            if (wmt_view* layer = qn_activity_find_view(a, v)) qn_view_invalidate_rect(layer, &all, 0);
        render();
    }
    ::testing::AssertionResult shot(const std::string& name, std::initializer_list<const char*> views) {
        const wmt_rect all = {0, 0, 360, 480};
        for (const char* v : views)
            if (wmt_view* layer = qn_activity_find_view(a, v)) qn_view_invalidate_rect(layer, &all, 0);
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 40);
    }
    qn_activity_hooks hooks{};
};

TEST_F(FmScreen, OpensOnTheStoredFrequencyUnderTheNeedle) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(shown(), " 87.50MHz");
    EXPECT_EQ(system_if_fm_get_freq(), 87500) << "the receiver is tuned to the stored frequency";
    EXPECT_TRUE(qn_timer_exists(QN_FM_TIMER));
    render_all();
    const uint32_t* px = qn_window_get_front_buffer();
    // The red needle in the middle of the dial, the 87.5 MHz half-step line right under it.
    EXPECT_EQ(px[360 * (kDialTop + 105) + 180] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(px[360 * (kDialTop + 50) + 170] & 0xFFFFFFu, 0xFFFFFFu) << "87.4 MHz short line";
    EXPECT_NE(px[360 * (kDialTop + 50) + 175] & 0xFFFFFFu, 0xFFFFFFu) << "nothing between steps";
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    EXPECT_TRUE(qn_test::matches_reference("fm_radio", opaque.data(), 360, 480, 360, 2, 40));
    close_all();
    EXPECT_FALSE(qn_timer_exists(QN_FM_TIMER)) << "the timer goes with the screen";
    EXPECT_EQ(qn_fm_radio_current(), nullptr);
}

TEST_F(FmScreen, StepButtonsStopAtTheBandEnds) {
    qn_fm_radio* s = open();
    ASSERT_NE(s, nullptr);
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
        qn_fm_radio_tune(s, r.from);
        gesture(r.button, WMT_EV_ACTION_DOWN);
        EXPECT_EQ(reinterpret_cast<qn_imageview*>(view(r.button))->focus, 1) << "pressed";
        gesture(r.button, WMT_EV_ACTION_UP);
        EXPECT_EQ(reinterpret_cast<qn_imageview*>(view(r.button))->focus, 0);
        click(r.button);
        EXPECT_EQ(qn_fm_radio_frequency(s), r.to);
        EXPECT_EQ(system_if_fm_get_freq(), r.to);
        EXPECT_EQ(sys_data_get(SYS_DATA_FM_FREQUENCY), r.to);
    }
}

TEST_F(FmScreen, DraggingTheDialShowsAndReleasingTunes) {
    qn_fm_radio* s = open();
    ASSERT_NE(s, nullptr);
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
    EXPECT_NE(dialog("add_success"), nullptr);
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"});
    close_dialogs();
    click("radio_iv_add");
    EXPECT_NE(dialog("add_repeat"), nullptr);
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"});
    close_dialogs();
    qn_fm_radio_tune(s, 101700);
    click("radio_iv_add");
    EXPECT_EQ(rows(), (std::vector<std::string>{" 101.70", " 87.50"}));
    close_dialogs();
    EXPECT_TRUE(shot("fm_radio_stations", {"vg_radio_orlo", "vg_listview_fm"}));
    // A tap on a row tunes the receiver; the screen follows at the next check.
    qn_fm_tune_row(nullptr, 1);
    EXPECT_EQ(system_if_fm_get_freq(), 87500);
    tick();
    EXPECT_EQ(shown(), " 87.50MHz");
    // The row menu removes one, the long press all.
    qn_listview* lv = nullptr;
    ASSERT_EQ(qn_activity_find_listview(a, "vg_listview_fm", &lv), 0);
    close_dialogs();
    qn_fm_item_remove(lv, 0);
    qn_touch_dialog* d = dialog("fm_remove");
    ASSERT_NE(d, nullptr);
    touch_dialog(d, "fm_remove_tv_yes");
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"});
    close_dialogs();
    gesture("vg_listview_fm", WMT_EV_GESTURE_LONG_PRESS, 0, 0, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    d = dialog("fm_remove");
    ASSERT_NE(d, nullptr);
    auto* title = reinterpret_cast<qn_textview*>(view("fm_remove_tv_title", QN_LAYOUT_KIND_TEXTVIEW));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(narrow(title->text), "Remove all saved stations?");
    touch_dialog(d, "fm_remove_tv_no");
    EXPECT_EQ(rows(), std::vector<std::string>{" 87.50"}) << "no keeps them";
    close_dialogs();
    qn_fm_remove_all(a);
    touch_dialog(dialog("fm_remove"), "fm_remove_tv_yes");
    EXPECT_TRUE(rows().empty());
    std::ifstream in(tree.path("res/MIREL/fm_record"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4, '\0'));
}

TEST_F(FmScreen, TheHeadsetPulledOutStopsTheReceiverUntilItIsBack) {
    ASSERT_NE(open(), nullptr);
    system_if_set_headset_status(0);
    tick();
    EXPECT_NE(dialog("headset_insert"), nullptr) << "at the first check after the plug went";
    // While it waits nothing tunes; plugged in again the receiver starts on the stored frequency.
    sys_data_set(SYS_DATA_FM_FREQUENCY, 90000);
    tick();
    EXPECT_NE(dialog("headset_insert"), nullptr);
    EXPECT_EQ(system_if_fm_get_freq(), 87500);
    system_if_set_headset_status(1);
    tick();
    reap();
    EXPECT_EQ(dialog("headset_insert"), nullptr);
    EXPECT_EQ(system_if_fm_get_freq(), 90000) << "started again";
    // Its exit closes the screen and its timer.
    system_if_set_headset_status(0);
    tick();
    qn_touch_dialog* d = dialog("headset_insert");
    ASSERT_NE(d, nullptr);
    touch_dialog(d, "headset_insert_tv_exit");
    run_closes();
    EXPECT_FALSE(qn_timer_exists(QN_FM_TIMER));
    EXPECT_EQ(qn_activity_find_view(a, "vg_radio_orlo"), nullptr);
}

TEST_F(FmScreen, OpeningWithoutAHeadsetWaitsForOne) {
    system_if_set_headset_status(0);
    ASSERT_NE(open(), nullptr);
    EXPECT_NE(dialog("headset_insert"), nullptr);
    EXPECT_EQ(shown(), " 87.50MHz") << "the stored frequency";
    EXPECT_EQ(system_if_fm_get_freq(), 76000) << "the receiver was not started";
}

TEST_F(FmScreen, SensitivityTogglesBackWithItsPicture) {
    ASSERT_NE(open(), nullptr);
    click("radio_iv_set");
    ASSERT_NE(qn_activity_find_view(a, "vg_radio_settings_orlo"), nullptr);
    auto* image = reinterpret_cast<qn_imageview*>(view("radio_settings_iv_sensitivity"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->state, 1);
    EXPECT_TRUE(shot("fm_radio_settings", {"vg_radio_orlo", "vg_radio_settings_orlo", "vg_set_sub_back_orlo"}));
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
    run_closes();
    EXPECT_EQ(qn_activity_find_view(a, "vg_radio_settings_orlo"), nullptr) << "the page closed";
    ASSERT_NE(dialog("bt_scan"), nullptr);
    // The receiver reports from its own thread.
    for (int32_t tens : {9510, 10390, 9510}) {
        qn_fm_event e{};
        e.found = 1;
        e.tens = tens;
        qn_fm_on_event(qn_fm_radio_current(), &e);
    }
    qn_fm_event done{};
    done.finished = 1;
    qn_fm_on_event(qn_fm_radio_current(), &done);
    pump();
    reap();
    EXPECT_EQ(dialog("bt_scan"), nullptr);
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
    a->drag_axis = 0;
    gesture("vg_listview_fm", WMT_EV_GESTURE_DRAG, 40, 2, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    EXPECT_GT(list->x, 0) << "moved sideways";
    EXPECT_EQ(screen->x, list->x) << "the screen moves with it";
    for (int i = 0; i < 20 && list->x < 360; ++i)
        gesture("vg_listview_fm", WMT_EV_GESTURE_DRAG, 40, 0, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    EXPECT_EQ(list->x, 360);
    gesture("vg_listview_fm", 100, 0, 0, QN_LAYOUT_KIND_VIEWGROUP, "vg_listview_fm");
    run_closes();
    EXPECT_EQ(qn_activity_find_view(a, "vg_radio_orlo"), nullptr);
    EXPECT_FALSE(qn_timer_exists(QN_FM_TIMER));
}

}  // namespace
