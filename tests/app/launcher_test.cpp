// The launcher in launcher mode: the dots follow a sideways drag across 180, a drag that starts
// upright moves nothing, the icons (theme notice, player restart with the resume flag, the
// recorder opened once) and both pages as a person sees them.
#include "app/launcher/launcher.h"
#include "quarn/dialog/dialog.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// Builds a launcher view and its page-dot view on one activity, then calls their gesture handlers
// directly instead of going through touch input. Results are read back from scroll_x, the dots'
// focus, the dialog list, the stored settings or the text a handler prints. The two views work as
// a pair: a drag on the launcher's view changes which dot is lit in the other. SetUp puts the
// dialog list, hooks, system context and start mode in place before either view is created, and
// TearDown closes the views first.
class Launcher : public TopbarTest {
protected:
    void SetUp() override {
        TopbarTest::SetUp();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        system.context = qn_context_create();
        qn_system_set(&system);
        a = make_activity();
        qn_context_set(QN_CONTEXT_START_MODE, "launcher");
        ::testing::internal::CaptureStdout();
        launcher = qn_launcher_create(a, "orlo_launcher");
        index = qn_launcher_index_create(a, "orlo_launcher_index");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(launcher, nullptr);
        ASSERT_NE(index, nullptr);
    }
    void TearDown() override {
        close_all();  // the dialogs' views go before their list
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        TopbarTest::TearDown();
        // Unset before the context is freed, so the installed system never points at freed memory.
        qn_system_set(nullptr);
        qn_context_free(system.context);
    }
    // Gives a page number only when exactly one dot has focus; no dot or both give -1. A result of
    // 0 therefore also shows that the second dot is out.
    int32_t lit() {
        int32_t page = -1, count = 0;
        for (int32_t n : {0, 1}) {
            auto* dot = reinterpret_cast<qn_imageview*>(qn_layout_find_view(
                a->layout, ("launcher_index_iv_" + std::to_string(n)).c_str(), "imageview"));
            if (dot && dot->focus) page = n, ++count;
        }
        return count == 1 ? page : -1;
    }
    // dx and dy are movements, not positions: -100 raises scroll_x by 100. The axis is not reset
    // here, so successive calls belong to one gesture until a test sets drag_axis to 0.
    void drag(int32_t dx, int32_t dy) {
        wmt_event e{};
        e.type = WMT_EV_GESTURE_DRAG;
        e.x = dx;
        e.y = dy;
        ::testing::internal::CaptureStdout();
        qn_launcher_on_drag(nullptr, launcher->view, &e);
        ::testing::internal::GetCapturedStdout();
    }
    // Returns what the handler printed. A missing view fails the test, but a view without a click
    // handler only gives an empty string, so callers have to check an effect of the tap.
    std::string click(const char* icon) {
        qn_view* v = qn_layout_find_view(a->layout, icon, "imageview");
        EXPECT_NE(v, nullptr) << icon;
        if (!v || !v->gestures.click) return "";
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->gestures.click(v, launcher->view, &e);
        return ::testing::internal::GetCapturedStdout();
    }
    qn_activity_hooks hooks{};
    qn_launcher* launcher = nullptr;
    qn_launcher_index* index = nullptr;
};

TEST_F(Launcher, TheDotsFollowASidewaysDragAcross180) {
    EXPECT_EQ(lit(), 0);
    a->drag_axis = 0;  // a new gesture
    drag(-100, 5);
    EXPECT_EQ(launcher->view->scroll_x, 100);
    EXPECT_EQ(lit(), 0);
    // The first 100 stops short of 180, half a page; this one brings scroll_x to 200 and the
    // second dot takes over.
    drag(-100, 0);
    EXPECT_EQ(launcher->view->scroll_x, 200);
    EXPECT_EQ(lit(), 1);
    drag(-400, 0);  // the range ends at the second page
    EXPECT_EQ(launcher->view->scroll_x, 360);
    // 360 - 250 leaves 110, under 180, so the first dot lights before the page is fully back.
    drag(250, 0);
    EXPECT_EQ(lit(), 0);
    drag(110, 0);  // right back to the first page
    EXPECT_EQ(launcher->view->scroll_x, 0);
    EXPECT_EQ(lit(), 0);
    // A new launcher starts on the first dot even when the last one was left on the second.
    drag(-300, 0);
    ASSERT_EQ(lit(), 1);
    ::testing::internal::CaptureStdout();
    // Only the dots are rebuilt. Nothing here scrolls the launcher back, so the lit first dot
    // comes from creation alone.
    qn_launcher_index_destroy(index);
    index = qn_launcher_index_create(a, "orlo_launcher_index");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(lit(), 0);
}

TEST_F(Launcher, ADragThatStartsUprightMovesNothing) {
    a->drag_axis = 0;
    drag(10, 40);
    // Purely sideways, but still the same gesture: the axis was settled by the 10 by 40 move
    // before it. Were it chosen anew for each event, scroll_x would reach 200 here.
    drag(-200, 0);
    EXPECT_EQ(launcher->view->scroll_x, 0);
    EXPECT_EQ(lit(), 0);
}

TEST_F(Launcher, TheThemeIconShowsDevelopingForASecond) {
    click("launcher_iv_theme");
    qn_touch_dialog* d = nullptr;
    ASSERT_EQ(qn_touch_dialog_find("developing", &d), 1);
    EXPECT_EQ(d->timeout, 1000);
}

TEST_F(Launcher, ThePlayerIconSetsTheResumeFlagOnlyWithNoSongOpen) {
    for (int32_t open : {1, 0}) {
        SCOPED_TRACE(open ? "a song is open" : "no song is open");
        dev().open = open;
        sys_data_set(SYS_DATA_BREAKPOINT_RESUME, 0);
        // The first pass leaves the mode at "player", so without this reset the second pass would
        // succeed even if its tap changed nothing.
        qn_context_set(QN_CONTEXT_START_MODE, "launcher");
        click("launcher_iv_player");
        EXPECT_EQ(sys_data_get(SYS_DATA_BREAKPOINT_RESUME), open ? 0 : 1);
        char mode[QN_CONTEXT_START_MODE_BYTES] = "";
        qn_context_get(QN_CONTEXT_START_MODE, mode, int32_t(sizeof mode));
        EXPECT_STREQ(mode, "player");
    }
}

TEST_F(Launcher, TwoTapsOnTheRecorderOpenOneScreen) {
    click("launcher_iv_record");
    wmt_view* first = qn_activity_find_view(a, "vg_record_orlo");
    EXPECT_NE(first, nullptr);
    // A look-up by name gives one view, so the second tap's output is checked as well for any sign
    // of another recorder being opened.
    EXPECT_EQ(click("launcher_iv_record").find("orlo_record"), std::string::npos);
    EXPECT_EQ(qn_activity_find_view(a, "vg_record_orlo"), first);
}

TEST_F(Launcher, TheOtherIconsOpenTheirScreens) {
    struct {
        const char* icon;
        const char* call;
    } const rows[] = {
        {"launcher_iv_fm", "create wmtview=vg_radio_orlo"},
        {"launcher_iv_step", "create wmtview=vg_step_orlo"},
        {"launcher_iv_sysset", "qn_sys_set_listview_open"},
        {"launcher_iv_about", "create wmtview=vg_about_dev_orlo"},
        {"launcher_iv_bt", "qn_bt_listview_create"},
    };
    // Screens opened by earlier rows stay open; that does not matter, because click() reaches the
    // icon's handler without hit testing.
    for (const auto& r : rows) EXPECT_NE(click(r.icon).find(r.call), std::string::npos) << r.icon;
}

TEST_F(Launcher, BothPagesWithTheirBlackStatusBar) {
    // The status bar is part of the reference pictures, so the values it draws are fixed first.
    dev().settings = {{SYS_DATA_VOLUME, 30}, {SYS_DATA_CLOCK_24H, 1},
                      {SYS_DATA_BATTERY_PERCENT, 1}};
    dev().battery = 64;
    refresh(launcher->topbar);
    for (int32_t page : {0, 1}) {
        SCOPED_TRACE(page);
        // Writing scroll_x bypasses the drag handler, so the dot has to be set and both views
        // invalidated by hand.
        launcher->view->scroll_x = 360 * page;
        qn_launcher_index_set(a, page);
        const wmt_rect all = {0, 0, 360, 480};
        for (wmt_view* v : {launcher->view, index->view}) qn_view_invalidate_rect(v, &all, 0);
        qn_topbar_update(a);
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        EXPECT_EQ(px[360 * 2 + 2] & 0xFFFFFFu, 0u) << "the bar is black";
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // Alpha is forced to full so that the comparison rests on colour alone.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        EXPECT_TRUE(qn_test::matches_reference("launcher_page" + std::to_string(page + 1),
                                               opaque.data(), 360, 480, 360, 2, 0));
    }
}

}  // namespace
