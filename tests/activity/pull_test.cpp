// Pull-menu tracking: where a touch down arms a pull, how far the finger must move before the
// pull starts, the end of a pull when the menu is back at rest, and the switch that turns it all
// off. (The desktop host keeps the backlight on, so the dark case is not met here.)
#include "tests/activity/activity_fixture.h"

namespace {

using namespace activity_test;

class Pull : public ::testing::Test {
protected:
    void SetUp() override {
        a.scene = wmt_scene_create("pull_scene");
        system_if_open_backlight();
        a.pull.enabled = 1;
        a.pull.menu = QN_PULL_NONE;
        // Both menus at rest: the pull-down above the screen, the pull-up below it.
        down.y = a.pull.rest_y[QN_PULL_DOWN] = -400;
        a.pull.open_y[QN_PULL_DOWN] = 0;
        up.y = a.pull.rest_y[QN_PULL_UP] = 480;
        a.pull.open_y[QN_PULL_UP] = 200;
        a.pull.view[QN_PULL_DOWN] = &down;
        a.pull.view[QN_PULL_UP] = &up;
    }
    void TearDown() override { wmt_scene_destroy(a.scene); }
    void touch(int32_t type, int32_t x, int32_t y) {
        a.raw_x = x;
        a.raw_y = y;
        if (type == WMT_EV_ACTION_DOWN) a.touch_down_y = y;
        qn_activity_track_pull(&a, &layer, type);
    }
    qn_activity a{};
    wmt_view down{}, up{}, layer{};
};

TEST_F(Pull, TouchDownArmsInTheStartBands) {
    struct row {
        const char* what;
        int32_t x, y;
        int32_t state, menu;
    } rows[] = {
        {"top band", 200, 40, QN_PULL_ARMED, QN_PULL_DOWN},
        {"top band left of 80", 50, 40, QN_PULL_IDLE, QN_PULL_NONE},
        {"top band right edge", 320, 52, QN_PULL_ARMED, QN_PULL_DOWN},
        {"below the top band", 200, 53, QN_PULL_IDLE, QN_PULL_NONE},
        {"bottom band", 200, 470, QN_PULL_ARMED, QN_PULL_UP},
        {"bottom band at 464", 10, 464, QN_PULL_ARMED, QN_PULL_UP},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        a.pull.state = QN_PULL_IDLE;
        touch(WMT_EV_ACTION_DOWN, r.x, r.y);
        EXPECT_EQ(a.pull.state, r.state);
        EXPECT_EQ(a.pull.menu, r.menu);
    }
}

TEST_F(Pull, ThreePixelsStayArmedFourPull) {
    touch(WMT_EV_ACTION_DOWN, 200, 40);
    touch(WMT_EV_ACTION_MOVE, 200, 43);
    EXPECT_EQ(a.pull.state, QN_PULL_ARMED);
    touch(WMT_EV_ACTION_MOVE, 200, 44);
    EXPECT_EQ(a.pull.state, QN_PULL_PULLING);
    // While it runs the touches go to the menu: no root handler here, still taken.
    wmt_event e{};
    e.type = WMT_EV_ACTION_MOVE;
    EXPECT_EQ(qn_activity_on_topbar_touch(&a, &e), 1);
    // The menu is dragged back to rest; the scroll end returns to idle.
    touch(WMT_EV_SCROLL_END, 0, 0);
    EXPECT_EQ(a.pull.state, QN_PULL_IDLE);
    EXPECT_EQ(a.pull.menu, QN_PULL_NONE);
    EXPECT_EQ(qn_activity_on_topbar_touch(&a, &e), 0);
}

TEST_F(Pull, AnOpenMenuTakesTheNextTouchDown) {
    down.y = 0;  // the pull-down menu stands open, 400 pixels tall
    touch(WMT_EV_ACTION_DOWN, 200, 300);
    EXPECT_EQ(a.pull.state, QN_PULL_PULLING);
    EXPECT_EQ(a.pull.menu, QN_PULL_DOWN);
    EXPECT_EQ(a.pull.route, 1);  // inside the menu: through its views
    touch(WMT_EV_ACTION_DOWN, 200, 450);
    EXPECT_EQ(a.pull.route, 0);  // below it: to the menu root's handler
    touch(WMT_EV_SCROLL_END, 0, 0);
    EXPECT_EQ(a.pull.state, QN_PULL_PULLING);  // still away from rest
}

TEST_F(Pull, DisabledDoesNothing) {
    a.pull.enabled = 0;
    touch(WMT_EV_ACTION_DOWN, 200, 40);
    touch(WMT_EV_ACTION_MOVE, 200, 60);
    EXPECT_EQ(a.pull.state, QN_PULL_IDLE);
    EXPECT_EQ(a.pull.menu, QN_PULL_NONE);
}

}  // namespace
