// The list-view registry of the main activity and the horizontal sliding of its library
// screens: what the registry finds, which views a slide moves (read from the stand-ins' log and
// from the now-playing page's position), how drags are limited and flings coast or snap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/labels/labels.h"
#include "app/main/main_activity.h"
#include "app/tabbar/tabbar.h"
#include "app/playing_plane/playing_plane.h"
#include "app/tidal_search/tidal_search.h"
#include "quarn/graphics/gesture.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "tests/activity/activity_fixture.h"

namespace {

// Checks two parts of the main activity: the registry of list views, and the sideways slide that
// brings the now-playing plane in beside the library. RegistryTest uses a bare qn_activity_main
// with list views mostly filled in by hand, so order, lookup and removal need no screen. SlideTest
// opens the plane from a small layout, then calls the slide functions and the scroll and fling
// handlers directly. It reads the outcome from view positions, the scene's scroller and the
// captured log.
qn_listview make(const char* name, const char16_t* key, wmt_view* view) {
    qn_listview lv{};
    std::strncpy(lv.name, name, sizeof lv.name - 1);
    // Copies the characters without an end mark. The struct was zeroed above, so the key ends
    // correctly as long as it is shorter than the field.
    std::char_traits<char16_t>::copy(lv.key, key, std::char_traits<char16_t>::length(key));
    lv.view = view;
    return lv;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No activity is created through the fixture here; constructing the struct and then
        // setting up its registry is all that the lookups need.
        qn_activity_main_construct(&main);
        qn_activity_main_init_registry(&main);
    }
    void TearDown() override {
        while (main.registry_head.next != &main.registry_head)
            qn_activity_remove_listview(&main, main.registry_head.next->listview->name);
        qn_mutex_destroy(main.registry_lock);
    }
    // Collects the names in the order the registry walks them. The callback cannot capture, so the
    // vector travels through the user pointer and is cast back inside.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        qn_activity_foreach_listview(
            &main, [](qn_listview* lv, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(lv->name); },
            &out);
        return out;
    }
    qn_activity_main main{};
};

TEST_F(RegistryTest, FindsTheFirstRegisteredAndTheTopByZOrder) {
    wmt_view low{}, high{}, high_too{};
    // Two views share z-order 300 on purpose, so that the top lookup has to settle a tie.
    low.z = 10, high.z = 300, high_too.z = 300;
    qn_listview a = make("vg_listview_all", u"all", &low);
    qn_listview b = make("vg_listview_album", u"album", &high);
    qn_listview c = make("vg_listview_all", u"all2", &high_too);

    // The result starts out as a valid pointer, so reading null afterwards shows that the call
    // wrote it and did not just leave it alone.
    qn_listview* out = &a;
    qn_activity_current_listview(&main, &out);
    EXPECT_EQ(out, nullptr) << "nothing registered";

    qn_activity_add_listview(&main, &a);
    // Adding null must leave no entry behind; the list of names below has three, not four.
    qn_activity_add_listview(&main, nullptr);
    qn_activity_add_listview(&main, &b);
    qn_activity_add_listview(&main, &c);
    EXPECT_EQ(names(), (std::vector<std::string>{"vg_listview_all", "vg_listview_album", "vg_listview_all"}));

    // Both a and c carry this name. The lookup returns a, the one registered first, while c can
    // still be reached by its own key.
    EXPECT_EQ(qn_activity_find_listview(&main, "vg_listview_all", &out), 0);
    EXPECT_EQ(out, &a);
    qn_activity_find_listview_by_key(&main, u"all2", &out);
    EXPECT_EQ(out, &c);
    // The text al begins both all and album, so a match on the beginning alone would return
    // something here.
    qn_activity_find_listview_by_key(&main, u"al", &out);
    EXPECT_EQ(out, nullptr) << "a key matches whole";
    qn_activity_top_listview(&main, &out);
    EXPECT_EQ(out, &c) << "the newest among equal z-orders is on top";
    EXPECT_EQ(qn_activity_has_listview(&main, "vg_listview_genre"), 0);
    EXPECT_EQ(qn_activity_has_listview(&main, "vg_listview_album"), 1);

    // Removing by a shared name removes the first one only.
    EXPECT_EQ(qn_activity_remove_listview(&main, "vg_listview_all"), 0);
    // With a gone, the same name now leads to c, which shows that its entry was not removed along
    // with the first.
    qn_activity_find_listview(&main, "vg_listview_all", &out);
    EXPECT_EQ(out, &c);
    EXPECT_EQ(names(), (std::vector<std::string>{"vg_listview_album", "vg_listview_all"}));

    EXPECT_EQ(qn_activity_remove_listview(&main, nullptr), -1);
    EXPECT_EQ(qn_activity_has_listview(&main, nullptr), -1);
    EXPECT_EQ(qn_activity_find_listview(&main, nullptr, &out), -1);
    EXPECT_EQ(qn_activity_find_listview_by_key(&main, nullptr, &out), -1);
}

TEST_F(RegistryTest, ListCreationRegistersAndTheLockIsNotNested) {
    ::testing::internal::CaptureStdout();
    // Creating a list view also registers it, so the lookup below must return this very pointer.
    // The log is kept because a nested lock is reported only there.
    qn_listview* lv = qn_listview_create(&main, "vg_listview_history", u"history");
    const std::string log = ::testing::internal::GetCapturedStdout();
    qn_listview* out = nullptr;
    qn_activity_find_listview(&main, "vg_listview_history", &out);
    EXPECT_EQ(out, lv);
    EXPECT_EQ(log.find("lock!!"), std::string::npos) << log;
    // A depth of 0 shows that creation and lookup have each released the registry lock again.
    EXPECT_EQ(main.lock_depth, 0);
}

using activity_test::ActivityTest;

// The main activity's page with the now-playing plane one screen to the right, as shipped.
class SlideTest : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        const char* plane = R"({"viewgroup": {"name": "vg_playing_plane_orlo", "type": "wmt_view",
            "x": 0, "y": 0, "w": 360, "h": 480, "wmtview_x": 360, "wmtview_w": 360,
            "wmtview_h": 480, "content_w": 360, "content_h": 480, "scroll_min_x": 0,
            "scroll_max_x": 360, "zorder": 100, "viewgroup": true}, "add_layout": true})";
        // The layout has to be in the tree before the plane is created from it. It places the
        // plane at x 360 with a scroll range of 0 to 360.
        tree.write("layout/theme1/orlo_playing_plane.view", plane);
        a = make_activity();
        ::testing::internal::CaptureStdout();
        view = qn_playing_plane_get_view(qn_playing_plane_view_create(a, "orlo_playing_plane"));
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        // A fling may still be moving the plane, so the scroll is stopped before the plane is
        // closed and the activity freed.
        wmt_scene_scroll_abort(system.scene);
        ::testing::internal::CaptureStdout();
        qn_activity_close_view(a, "vg_playing_plane_orlo");
        ::testing::internal::GetCapturedStdout();
        free_activity(a);
        ActivityTest::TearDown();
    }
    // Hands the scroll handler a sideways distance, as a drag event would, and returns what was
    // logged. The handler must answer 0 even when the range leaves no room to move.
    std::string drag(int32_t dx) {
        wmt_event e{};
        e.x = dx;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_module_label_on_scroll(nullptr, view, &e), 0);
        return ::testing::internal::GetCapturedStdout();
    }
    qn_activity* a = nullptr;
    wmt_view* view = nullptr;
};

TEST_F(SlideTest, ShowingThePlaneSlidesEveryViewByItsRange) {
    // The module tab bar, a label bar and the search view, as small as their screens accept.
    const std::pair<const char*, const char*> kScreens[] = {
        {"vg_module_label_orlo", "orlo_module_label.view"},
        {"vg_category_label_orlo", "orlo_category_label.view"},
        {"vg_tidal_search_orlo", "orlo_tidal_search.view"}};
    for (const auto& [bar, file] : kScreens) {
        // The three screens differ only in file and group name. Each starts at x 0, so its later
        // position is also the distance it has moved.
        tree.write(std::string("layout/theme1/") + file,
                   std::string(R"({"viewgroup": {"name": ")") + bar +
                       R"(", "type": "wmt_view", "wmtview_y": 32, "wmtview_w": 360,
                       "wmtview_h": 40, "w": 360, "h": 40, "zorder": 500, "viewgroup": true},
                       "add_layout": true})");
    }
    qn_label_reset_groups();
    ::testing::internal::CaptureStdout();
    qn_module_label* module_bar = qn_module_label_create(a, "orlo_module_label");
    qn_label_bar* label_bar = qn_label_create(a, "orlo_category_label");
    qn_tidal_search* search = qn_tidal_search_create(a, "orlo_tidal_search", 0, "tidal_record");
    // The cast holds only because the fixture's activity is a qn_activity_main underneath; a plain
    // qn_activity would not do here.
    qn_activity_main_show_playing_plane(static_cast<qn_activity_main*>(a));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(view->x, 0);
    // Without a current list view the module bar, the search view and the label bar slide too.
    ASSERT_NE(module_bar, nullptr);
    ASSERT_NE(label_bar, nullptr);
    ASSERT_NE(search, nullptr);
    // The plane went from 360 to 0, and these three went from 0 to -360: the same distance, so
    // they leave the screen as the plane comes in.
    EXPECT_EQ(module_bar->view->x, -360);
    EXPECT_EQ(label_bar->view->x, -360);
    EXPECT_EQ(search->view->x, -360);
    // The side menu is not open in this test, so the log is the only sign that the slide asked it
    // to follow.
    EXPECT_NE(log.find("qn_settings_set_geometry 1"), std::string::npos) << log;
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_category_label_orlo");
    qn_activity_close_view(a, "vg_tidal_search_orlo");
    qn_activity_close_view(a, "vg_module_label_orlo");
    ::testing::internal::GetCapturedStdout();
}

// The plane rests one page right of the pane whatever put it elsewhere in between: a settings
// page that closes over the open side menu puts it at the x it has beside the lists at home, and
// the menu's closing slide then brought it 40 px into the screen over the lists.
TEST_F(SlideTest, EveryStepPutsThePlaneBesideThePane) {
    tree.write("layout/theme1/orlo_module_label.view",
               R"({"viewgroup": {"name": "vg_module_label_orlo", "type": "wmt_view",
                   "wmtview_y": 32, "wmtview_w": 360, "wmtview_h": 40, "w": 360, "h": 40,
                   "zorder": 500, "viewgroup": true}, "add_layout": true})");
    ::testing::internal::CaptureStdout();
    qn_module_label* bar = qn_module_label_create(a, "orlo_module_label");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(bar, nullptr);
    struct row {
        const char* what;
        int32_t pane;     // where the pane stands
        int32_t knocked;  // where another road put the plane
        int32_t to;       // where the pane slides, in steps of 20 px
    } const rows[] = {
        {"side menu closes", 320, 360, 0},
        {"side menu opens", 0, 20, 320},
        {"now playing comes", 0, 380, -360},
        {"now playing leaves", -360, 40, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::pair<int32_t, int32_t>> steps;  // the pane's x, the plane's x
        ::testing::internal::CaptureStdout();
        // The offset is a distance, so the wanted place less the present one is passed: from 0 to
        // 320 that is 320.
        qn_module_label_set_offset(a, r.pane - bar->view->x);
        const wmt_rect knocked = {r.knocked, 0, 0, 0};
        // Puts the plane out of place on purpose. From here on each step has to set it from the
        // pane's position; adding the step to the plane's old x would carry the error along.
        qn_playing_plane_move(a, &knocked, 0, WMT_GEOM_X);
        while (bar->view->x != r.to) {
            // Clamping gives steps of at most 20 px and a shorter last one if needed, so the pane
            // lands exactly on its goal and the loop ends. From 320 to 0 takes 16 steps.
            qn_module_label_set_offset(a, std::clamp(r.to - bar->view->x, -20, 20));
            steps.emplace_back(bar->view->x, view->x);
        }
        ::testing::internal::GetCapturedStdout();
        for (const auto& [pane, plane] : steps) {
            // The rule for each step: with the pane at 300 the plane must be at 660. Only the
            // first wrong step of a row is reported, as the later ones would mostly repeat it.
            if (plane == pane + 360) continue;
            ADD_FAILURE() << "the plane at " << plane << " beside the pane at " << pane;
            break;
        }
    }
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_module_label_orlo");
    ::testing::internal::GetCapturedStdout();
}

TEST_F(SlideTest, DragsStayInsideTheRange) {
    drag(100);
    EXPECT_EQ(view->x, 360) << "already at the right end";
    drag(-500);
    // From 360 a drag of -500 would reach -140; it is held at 0, the lower end of the range.
    EXPECT_EQ(view->x, 0);
    // The activity's limits match the scroll_min_x and scroll_max_x given in the plane's layout.
    EXPECT_EQ(a->scroll_min_x, 0);
    EXPECT_EQ(a->scroll_max_x, 360);
    EXPECT_EQ(qn_module_label_on_scroll(nullptr, nullptr, nullptr), -1);
}

TEST_F(SlideTest, SlowFlingsCoastFastOnesSnap) {
    // The limit is a speed of 200 in either direction: 199 still coasts, while exactly 200 already
    // snaps.
    struct row {
        float vx;
        int32_t mode;  // of the scene's scroller: 1 a fling, 0 a timed snap
    } const rows[] = {{-199.0f, 1}, {-200.0f, 0}, {199.0f, 1}, {-1500.0f, 0}};
    for (const row& r : rows) {
        // Each row starts from the same place between the two ends, so the plane has room to move
        // either way and only the speed differs.
        view->x = 200;
        wmt_event e{};
        e.time = 1000;
        e.v[0] = wmt_event_word(r.vx);
        qn_module_label_on_fling(nullptr, view, &e);
        // Checked first because the mode below means something only if the scroller is really
        // moving this view.
        ASSERT_EQ(wmt_scene_scroll_target(system.scene), view) << r.vx;
        EXPECT_EQ(system.scene->state->scroller->mode, r.mode) << r.vx;
        // Stops the movement so that the next row starts with a scroller at rest.
        wmt_scene_scroll_abort(system.scene);
    }
}

}  // namespace
