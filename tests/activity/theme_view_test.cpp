// Theme views: a page layout of the current theme opened as a layer with its handlers, and
// closed by name with everything the open made (layer, live view, canvas, layout subtree).
#include <cstring>

#include "tests/activity/activity_fixture.h"

namespace {

using namespace activity_test;

int32_t g_clicks = 0;
// Serves as a recognisable address: the test checks that this pointer was stored in the group and
// does not fire a click.
int32_t on_click(qn_view*, wmt_view*, wmt_event*) { return ++g_clicks; }

// A one-group layout file whose root is marked as a layer.
std::string layer_file(const std::string& group) {
    return R"({"viewgroup": {"name": ")" + group +
           R"(", "type": "wmt_view", "wmtview_w": 360, "wmtview_h": 56, "x": 0, "y": 0,
             "w": 360, "h": 56, "viewgroup": true}, "add_layout": true})";
}

class ThemeView : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        const std::string src = layout_test::source_dir() + "/data/res/MIREL/layout/theme1/";
        std::filesystem::copy_file(src + "language_topbar.view",
                                   tree.path("res/MIREL/layout/theme1/language_topbar.view"));
        // The two probe files share a name and differ in their group name, so the name of the
        // opened layer tells which theme directory was read.
        tree.write("layout/theme1/probe.view", layer_file("vg_probe_theme1"));
        tree.write("layout/theme2/probe.view", layer_file("vg_probe_theme2"));
        tree.write("layout/theme1/no_group.view", R"({"add_layout": true})");
        a = make_activity();
    }
    void TearDown() override {
        free_activity(a);
        ActivityTest::TearDown();
    }
    // Compares pointers without reading through v, so it can also be asked about a layer that has
    // already been closed.
    bool on_screen(wmt_view* v) const {
        for (wmt_list* n = a->screen->views; n; n = n->next) {
            if (n->item == v) return true;
        }
        return false;
    }
    qn_activity* a = nullptr;
};

TEST_F(ThemeView, LanguageTopBarOpensWithItsHandlerAndClosesByName) {
    // The entry is matched to a view group by its name, which must equal the group name in the
    // layout file. The other gestures stay zero from the initialiser.
    qn_view_handler handlers[1] = {};
    std::strcpy(handlers[0].name, "vg_language_topbar");
    handlers[0].handlers.click = on_click;

    ::testing::internal::CaptureStdout();
    qn_theme_view* record = qn_theme_open_view(a, "language_topbar.view", handlers, 1);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->view, nullptr);
    EXPECT_STREQ(record->view->name, "vg_language_topbar");
    // From here on each thing the open made is looked up on its own: the layer by name and on the
    // screen, the group with its click handler, and the canvas, whose key is canvas_ followed by
    // the group name.
    EXPECT_EQ(qn_activity_find_view(a, "vg_language_topbar"), record->view);
    EXPECT_TRUE(on_screen(record->view));
    EXPECT_EQ(record->view->w, 360);
    EXPECT_EQ(record->view->h, 56);
    qn_view* group = qn_layout_find_view(a->layout, "vg_language_topbar",
                                         QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->gestures.click, handlers[0].handlers.click);
    qn_canvas* canvas = nullptr;
    qn_canvas_get(&a->canvases, "canvas_vg_language_topbar", 0, &canvas);
    EXPECT_NE(canvas, nullptr);

    // Kept aside because the record belongs to the open view and is not used again after the
    // close; the pointer is just compared from then on.
    wmt_view* layer = record->view;
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_language_topbar");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_language_topbar"), nullptr);
    EXPECT_FALSE(on_screen(layer));
    EXPECT_EQ(qn_layout_find_view(a->layout, "vg_language_topbar", QN_LAYOUT_KIND_VIEWGROUP),
              nullptr);
    // Cleared first, otherwise the pointer from the earlier look-up could remain if a miss leaves
    // the output untouched.
    canvas = nullptr;
    qn_canvas_get(&a->canvases, "canvas_vg_language_topbar", 0, &canvas);
    EXPECT_EQ(canvas, nullptr);
    // The activity's own layout keeps its view groups.
    EXPECT_NE(qn_layout_find_view(a->layout, "vg_tall", QN_LAYOUT_KIND_VIEWGROUP), nullptr);
}

TEST_F(ThemeView, TheCurrentThemeChoosesTheFileAndBadFilesOpenNothing) {
    struct {
        const char* what;
        int32_t theme;  // the theme setting: 0 theme1, 1 theme2
        const char* file;
        const char* layer;  // null: nothing opens
    } const cases[] = {
        {"theme1", 0, "probe.view", "vg_probe_theme1"},
        {"theme2", 1, "probe.view", "vg_probe_theme2"},
        {"missing file", 0, "none.view", nullptr},
        {"file without a view group", 0, "no_group.view", nullptr},
        {"no file name", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set after the activity was made in SetUp, so the cases also show that the theme is
        // looked up when a view is opened. With setting 1, probe.view must give vg_probe_theme2.
        tree.set_theme(c.theme);
        // A failed open must leave this newest view unchanged, which shows that no half-made layer
        // stays behind when null is returned.
        wmt_view* before = qn_activity_newest_view(a);
        ::testing::internal::CaptureStdout();
        qn_theme_view* record = qn_theme_open_view(a, c.file, nullptr, 0);
        ::testing::internal::GetCapturedStdout();
        if (!c.layer) {
            EXPECT_EQ(record, nullptr);
            EXPECT_EQ(qn_activity_newest_view(a), before);
            continue;
        }
        // Stops the test here on null, since the next line reads through the record.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->view->name, c.layer);
        ::testing::internal::CaptureStdout();
        // Closes the layer within its own case, so the next one does not start with a probe view
        // left open.
        qn_activity_close_view(a, c.layer);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(qn_activity_find_view(a, c.layer), nullptr);
    }
    // Closing a null record is reported as -1 and needs no activity.
    EXPECT_EQ(qn_theme_close_view(nullptr), -1);
}

}  // namespace
