// The live views of an activity: instance suffixes, z-orders, the creators' geometry and their
// dialog rule, and the dirty list that leaves one region per loop turn and drops the regions
// of a layer that is detached.
#include <cstring>

#include "tests/activity/activity_fixture.h"

namespace {

using namespace activity_test;

class Views : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        a = make_activity();
    }
    void TearDown() override {
        free_activity(a);
        ActivityTest::TearDown();
    }
    // A live layer of that name and z-order, registered as a screen would.
    wmt_view* live(const char* name, int32_t z = 0) {
        wmt_view_desc d{};
        const size_t size = std::strlen(name) + 1;
        char* copy = static_cast<char*>(qn_malloc(size));
        std::memcpy(copy, name, size);
        d.name = copy;
        d.w = 360;
        d.h = 100;
        d.z = z;
        wmt_view* v = wmt_view_create(&d);
        const qn_live_view entry = {v, 0, nullptr, nullptr};
        ::testing::internal::CaptureStdout();
        qn_activity_register_view(a, &entry);
        ::testing::internal::GetCapturedStdout();
        return v;
    }
    void remove(const char* name) {
        ::testing::internal::CaptureStdout();
        qn_activity_detach_view(a, name);
        qn_activity_remove_view(a, name);
        ::testing::internal::GetCapturedStdout();
    }
    void clear() {
        while (wmt_view* v = qn_activity_newest_view(a)) remove(std::string(v->name).c_str());
    }
    qn_activity* a = nullptr;
};

TEST_F(Views, InstanceSuffixes) {
    struct row {
        const char* what;
        std::vector<const char*> live;
        int32_t base;
        const char* want;
    } rows[] = {
        {"no copy live", {"vg_other"}, 0, ""},
        {"one copy", {"vg_list"}, 0, "##1"},
        {"after the highest number", {"vg_list", "vg_list##4"}, 0, "##5"},
        {"a name containing the prefix counts", {"vg_list_extra"}, 0, "##1"},
        {"the base raises the start", {"vg_list"}, 150, "##151"},
        {"numbers below the base", {"vg_list##2"}, 300, "##301"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const char* name : r.live) live(name);
        char out[16] = "junk";
        qn_activity_next_instance(a, "vg_list", r.base, out);
        EXPECT_STREQ(out, r.want);
        clear();
    }
}

TEST_F(Views, ZOrders) {
    // The newest layer-owning view group of the layout is vg_tall, z-order 10.
    EXPECT_EQ(qn_activity_view_zorder(a, "vg_tall"), 10);
    EXPECT_EQ(qn_activity_view_zorder(a, "vg_tall##12"), 22);

    EXPECT_EQ(qn_activity_top_zorder(a), 0);
    live("vg_topbar", 800);
    live("vg_screensavers_orlo", 900);
    live("dialog_volume", 1000);
    // The status bars and the screensaver are what the application registered as such.
    EXPECT_EQ(qn_activity_top_zorder(a), 900);
    static constexpr qn_activity_layers kLayers = {.status_bar = "vg_topbar",
                                                   .screensaver = "vg_screensavers_orlo"};
    qn_activity_set_layers(&kLayers);
    EXPECT_EQ(qn_activity_top_zorder(a), 0);  // only bars, screensavers and dialogs
    live("vg_page", 120);
    live("vg_menu", 300);
    EXPECT_EQ(qn_activity_top_zorder(a), 300);
    EXPECT_EQ(qn_activity_top_zorder(nullptr), -1);
    qn_activity_set_layers(nullptr);
    clear();
}

TEST_F(Views, CreatorsAndTheDialogRule) {
    int32_t closes = 0;
    static int32_t* counter = nullptr;
    counter = &closes;
    static qn_activity_hooks hooks{};
    hooks.close_all_dialogs = [] { ++*counter; };
    qn_activity_set_hooks(&hooks);

    // Content height 0 under a height of 100: both become the layout's layer height (480).
    qn_view_geometry g = {"vg_tall##1", 5, 0, 0, 360, 100, 0, 77, 360, 0};
    ::testing::internal::CaptureStdout();
    wmt_view* v = qn_activity_create_view_named(a, &g, nullptr, nullptr);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->h, 480);
    EXPECT_EQ(g.scroll_y, 0);  // the element's content_y, written back
    EXPECT_EQ(closes, 1);

    g.name = "vg_dialog_tall";
    ::testing::internal::CaptureStdout();
    ASSERT_NE(qn_activity_create_view_named(a, &g, nullptr, nullptr), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(closes, 1);  // a dialog leaves the open dialogs open
    EXPECT_EQ(qn_activity_find_view(a, "vg_dialog_tall"), qn_activity_newest_view(a));
    EXPECT_EQ(qn_activity_find_view(a, "vg_tall##1"), v);
    remove("vg_missing");  // not live: nothing happens
    clear();
    EXPECT_EQ(qn_activity_find_view(a, "vg_tall##1"), nullptr);
}

TEST_F(Views, OneRegionPerTurnAndNoneOfADetachedLayer) {
    wmt_view* kept = live("vg_kept");
    wmt_view* gone = live("vg_gone");
    qn_activity_attach_all(a);
    const wmt_rect r = {0, 0, 10, 10};
    qn_activity_invalidate_view(a, kept, &r, 0);
    qn_activity_invalidate_view(a, gone, &r, 0);
    qn_activity_invalidate_view(a, kept, &r, 0);
    EXPECT_EQ(qn_list_get_count(a->dirty), 3);
    qn_activity_flush_dirty(a);
    EXPECT_EQ(qn_list_get_count(a->dirty), 2);
    qn_activity_detach_view(a, "vg_gone");
    ASSERT_EQ(qn_list_get_count(a->dirty), 1);
    EXPECT_EQ(static_cast<qn_dirty_region*>(qn_list_get(a->dirty, 0))->view, kept);
    EXPECT_EQ(wmt_screen_has_view(a->screen, gone), -1);  // 0 means present
    EXPECT_EQ(wmt_screen_has_view(a->screen, kept), 0);
    qn_activity_flush_dirty(a);
    qn_activity_flush_dirty(a);  // an empty list answers 0 and does nothing
    EXPECT_EQ(qn_list_get_count(a->dirty), 0);
    clear();
}

TEST_F(Views, ScheduledCloseCallsTheOwnersDestroyWithTheGroupsUser) {
    static std::vector<void*> destroyed;
    destroyed.clear();
    ::testing::internal::CaptureStdout();
    wmt_view* v = qn_activity_create_view(a, [](void* owner) { destroyed.push_back(owner); },
                                          nullptr);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(v, nullptr);
    int32_t owner = 0;
    qn_layout_find_view(a->layout, "vg_tall", "viewgroup")->user_data = &owner;
    qn_activity_run_scheduled_close(a);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_NE(qn_activity_schedule_close(a, "vg_tall"), nullptr);
    qn_activity_run_scheduled_close(a);
    EXPECT_EQ(destroyed, std::vector<void*>{&owner});
    EXPECT_EQ(qn_activity_schedule_close(a, "vg_none"), nullptr);
    clear();
}

}  // namespace

namespace {

using namespace activity_test;

TEST_F(Views, LookupNearAViewAndTheFontOffset) {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(qn_layout_add_file(a->layout, "z:\\layout\\theme1\\touch.view", nullptr), 0);
    ::testing::internal::GetCapturedStdout();
    qn_view* root = qn_layout_find_view(a->layout, "vg_touch", "viewgroup");
    qn_view* play = qn_layout_find_view(a->layout, "iv_play", "imageview");
    auto* title = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(a->layout, "tv_title", "textview"));
    ASSERT_TRUE(root && play && title);
    struct row {
        qn_view* from;
        const char* name;
        qn_view* want;
    } rows[] = {
        {play, "vg_touch", root},           // up the parent chain
        {play, "iv_play", play},            // the view itself
        {root, "tv_title", &title->base},   // down the subtree
        {play, "tv_title", nullptr},        // a sibling is neither above nor below
        {root, "no_such_view", nullptr},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_activity_find_view_by_name(r.from, r.name), r.want) << r.name;
    }
    const int32_t width = title->font_width, height = title->font_height;
    qn_activity_apply_font_offset(root, 4);
    EXPECT_EQ(title->font_width, width + 4);
    EXPECT_EQ(title->font_height, height + 4);
}

}  // namespace
