// Key and knob messages on an activity with its "layout_main": the pressed states, the 75 ms
// knob gate, the volume steps a knob makes when no view takes it, the notices that stop it,
// and the overlay's show-or-refresh. The modules above are recorded through the hook table.
#include <string>
#include <vector>

#include "quarn/input/input.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/activity/activity_fixture.h"

namespace {

using activity_test::ActivityTest;

int32_t g_output = 0;
int32_t g_locked_notice = 0;  // what the locked-volume check answers next
std::string g_seen;
std::vector<std::string> g_views;

const qn_key_services kFake = {
    .backlight_status = [] { return int32_t(1); },
    .output_device = [] { return g_output; },
    .display_is_flipped = [] { return int32_t(0); },
};

class KeyMessages : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        sys_data_set(SYS_DATA_MAX_VOLUME, 60);
        sys_data_set(SYS_DATA_VOLUME, 30);
        qn_key_services_set(&kFake);
        qn_activity_reset_knob_tick();
        g_output = 0;
        g_locked_notice = 0;
        g_seen.clear();
        g_views.clear();
        hooks.touch_dialog_show = [](qn_activity*, const char* name, int32_t ms, void (*)(void)) {
            g_seen += std::string(name) + ":" + std::to_string(ms) + ";";
        };
        hooks.volume_dialog_show = [](qn_activity*) -> void* {
            g_seen += "show;";
            return &g_seen;
        };
        hooks.volume_dialog_refresh = [](qn_activity*, void*) { g_seen += "refresh;"; };
        hooks.touch_dialog_control = [](void*, int32_t op, int32_t ms) {
            g_seen += "control " + std::to_string(op) + " " + std::to_string(ms) + ";";
            return 0;
        };
        hooks.check_locked_volume = [](qn_activity*) {
            if (g_locked_notice) g_seen += "locked;";
            return g_locked_notice;
        };
        qn_activity_set_hooks(&hooks);
        a = make_activity();
        root = qn_layout_find_view(a->layout, "layout_main", QN_LAYOUT_KIND_VIEWGROUP);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        free_activity(a);
        qn_key_services_set(nullptr);
        ActivityTest::TearDown();
    }
    void knob(int32_t code, uint32_t tick) {
        const qn_gui_msg message{0, code, 0, 0, tick};
        ::testing::internal::CaptureStdout();
        qn_activity_on_knob_message(a, &message);
        ::testing::internal::GetCapturedStdout();
    }
    int32_t key(int32_t code, uint32_t bit) {
        const qn_gui_msg message{0, code, intptr_t(bit), 0, 0};
        return qn_activity_on_key_message(a, &message);
    }
    int32_t volume() const { return int32_t(sys_data_get(SYS_DATA_VOLUME)); }

    qn_activity_hooks hooks{};
    qn_activity* a = nullptr;
    qn_view* root = nullptr;
};

TEST_F(KeyMessages, KnobGateOf75Ms) {
    struct row {
        uint32_t gap;
        int32_t steps;
    } const rows[] = {{74, 1}, {75, 2}, {0, 1}};
    uint32_t tick = 100000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.gap);
        sys_data_set(SYS_DATA_VOLUME, 30);
        tick += 1000;
        knob(QN_MSG_KNOB_UP, tick);
        knob(QN_MSG_KNOB_UP, tick + r.gap);
        EXPECT_EQ(volume(), 30 + r.steps);
    }
    knob(QN_MSG_KNOB_DOWN, tick + 5000);
    EXPECT_EQ(volume(), 30);  // the last row ended at 31
}

TEST_F(KeyMessages, KnobStepsAreLimitedAndShowTheOverlay) {
    sys_data_set(SYS_DATA_VOLUME, 60);
    knob(QN_MSG_KNOB_UP, 1000);
    EXPECT_EQ(volume(), 60);
    EXPECT_EQ(g_seen, "show;");  // nothing open yet: opened, not refreshed
    sys_data_set(SYS_DATA_VOLUME, 0);
    knob(QN_MSG_KNOB_DOWN, 2000);
    EXPECT_EQ(volume(), 0);
}

TEST_F(KeyMessages, NoticesInsteadOfAStep) {
    sys_data_set(SYS_DATA_LINE_OUT, 1);
    g_output = 1;
    knob(QN_MSG_KNOB_UP, 1000);
    EXPECT_EQ(g_seen, "vol_not_adjust:2000;");
    EXPECT_EQ(volume(), 30);

    g_seen.clear();
    g_output = 0;  // line out on another output does not fix the level
    sys_data_set(SYS_DATA_VOLKEY_LOCK, 1);
    knob(QN_MSG_KNOB_UP, 2000);
    EXPECT_EQ(g_seen, "volkey_locked:2000;");
    EXPECT_EQ(volume(), 30);
}

TEST_F(KeyMessages, LockedDigitalVolumeLeavesTheGateOpen) {
    g_locked_notice = 1;
    knob(QN_MSG_KNOB_UP, 1000);
    EXPECT_EQ(g_seen, "locked;");
    EXPECT_EQ(volume(), 30);
    g_locked_notice = 0;
    knob(QN_MSG_KNOB_UP, 1010);  // 10 ms later: still taken
    EXPECT_EQ(volume(), 31);
}

TEST_F(KeyMessages, AViewThatTakesTheKnobStopsTheVolumeStep) {
    root->on_wheel = [](qn_view*, const qn_knob_event* e) {
        g_views.push_back("wheel " + std::to_string(e->code));
        return int32_t(1);
    };
    knob(QN_MSG_KNOB_UP, 1000);
    EXPECT_EQ(g_views, std::vector<std::string>{"wheel 49"});
    EXPECT_EQ(volume(), 30);
    EXPECT_EQ(g_seen, "");
}

TEST_F(KeyMessages, OpenOverlayIsRefreshedAndRestarted) {
    static wmt_view layer{};
    layer.name = "vg_dialog_volume";
    qn_live_view entry{};
    entry.view = &layer;
    ::testing::internal::CaptureStdout();
    qn_activity_register_view(a, &entry);
    ::testing::internal::GetCapturedStdout();
    knob(QN_MSG_KNOB_UP, 1000);
    // Unlinked by hand: the layer is the test's own, not the scene's.
    qn_live_node* n = a->live.prev;
    ASSERT_EQ(n->entry.view, &layer);
    n->prev->next = &a->live;
    a->live.prev = n->prev;
    qn_free(n);
    EXPECT_EQ(g_seen, "show;refresh;control 3 2000;");
}

TEST_F(KeyMessages, KeysReachViewsOnlyAfterADownSeenHere) {
    root->on_key = [](qn_view*, const qn_key_event* e) {
        g_views.push_back(std::to_string(e->code) + ":" + std::to_string(e->key));
        return int32_t(0);
    };
    const int32_t play = QN_KEY_PLAY;
    key(QN_MSG_KEY_REPEAT, play);  // held before the activity started
    key(QN_MSG_KEY_UP, play);
    EXPECT_TRUE(g_views.empty());
    key(QN_MSG_KEY_DOWN, play);
    key(QN_MSG_KEY_LONG, play);
    key(QN_MSG_KEY_UP, play);
    key(QN_MSG_KEY_REPEAT, play);  // after the up: nothing
    const std::string p = std::to_string(play);
    EXPECT_EQ(g_views, (std::vector<std::string>{"1:" + p, "4:" + p, "2:" + p}));
}

TEST_F(KeyMessages, TellsWhetherAViewTookTheKey) {
    // A key no view takes goes on (Back then closes the page on top): the answer says which.
    static int32_t taking = 0;
    root->on_key = [](qn_view*, const qn_key_event*) { return taking; };
    const int32_t back = QN_KEY_BACK;
    for (int32_t takes : {0, 1}) {
        taking = takes;
        EXPECT_EQ(key(QN_MSG_KEY_DOWN, back), takes);
        EXPECT_EQ(key(QN_MSG_KEY_UP, back), takes);
    }
    EXPECT_EQ(key(QN_MSG_KEY_UP, back), 0);  // its down not seen: no view asked
}

}  // namespace
