// The load view: hidden from construction, its eight frames loaded as theme images 33..40, the
// frame step wrapping after eight calls, and a reference picture of all eight frames.
#include <gtest/gtest.h>

#include "quarn/guiservices/guiservices.h"
#include "widget_fixture.h"

namespace {

using namespace widget_test;

// Stages eight spinner pictures in a temporary data tree under the paths the theme table names, so
// that each test can construct a view that loads them as its frames. The tests then step, draw or
// compare that view. Pictures must be in place, or removed, before make, because loading happens
// during construction.
class LoadView : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        // Theme images 33..40 of theme 1 are the spinner's frames here.
        for (int i = 0; i < QN_LOADVIEW_FRAMES; ++i) {
            std::string path = qn_theme_image[QN_LOADVIEW_FIRST_IMAGE + i];
            // The table's paths may hold backslashes, which a POSIX file system takes as part of a
            // file name, not as separators.
            std::replace(path.begin(), path.end(), '\\', '/');
            tree.put("spinner" + std::to_string(i), "res/MIREL/quarn/theme1/" + path);
        }
    }
    data_tree tree;
};

TEST_F(LoadView, HiddenWithItsFramesLoaded) {
    auto* v = make<qn_loadview>("qn_loadview", "lv", 0, 0, 40, 40);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->base.hidden, 1);
    for (qn_bitmap* f : v->frames) ASSERT_NE(f, nullptr);
    EXPECT_EQ(v->frames[0]->width, 40);
    destroy(v);
}

TEST_F(LoadView, EightStepsComeBackToTheStart) {
    auto* v = make<qn_loadview>("qn_loadview", "lv", 0, 0, 40, 40);
    v->next_frame(0, v);
    v->next_frame(0, v);
    const int32_t start = v->frame;
    // Cleared after the two warm-up steps, so the 1 expected below can come only from the eight
    // steps of the loop.
    v->base.changed = 0;
    for (int i = 0; i < 8; ++i) v->next_frame(0, v);
    EXPECT_EQ(v->frame, start);
    EXPECT_EQ(v->base.changed, 1);
    destroy(v);
}

TEST_F(LoadView, MissingFramesAreLoggedAndDrawNothing) {
    std::filesystem::remove(tree.root() / "res/MIREL/quarn/theme1/genre/rock.png");  // frame 3
    testing::internal::CaptureStdout();
    auto* v = make<qn_loadview>("qn_loadview", "lv", 0, 0, 40, 40);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("i=3"), std::string::npos);
    EXPECT_EQ(v->frames[3], nullptr);
    // Selects the frame that failed to load; the pixel checked after drawing must keep the canvas
    // colour.
    v->frame = 3;
    canvas_buffer c(40, 40, 0x222222);
    v->base.on_draw(nullptr, &v->base, &c.canvas);
    EXPECT_EQ(c.at(20, 7), 0x222222u);
    destroy(v);
}

TEST_F(LoadView, ReferenceOfTheEightFrames) {
    qn_view* root = make("qn_viewgroup", "layout_main", 0, 0, 8 * 48 + 8, 56);
    qn_view_set_bg_color(root, 0x101216);
    std::vector<qn_loadview*> views;
    for (int i = 0; i < 8; ++i) {
        auto* v = make<qn_loadview>("qn_loadview", "lv", 8 + i * 48, 8, 40, 40);
        // View i is stepped i times, so the row shows eight successive frames. The last view
        // starts at 8 + 7 * 48 = 344 and ends at 384, leaving an 8 pixel margin in the 392 wide
        // root.
        for (int k = 0; k < i; ++k) v->next_frame(0, v);
        qn_view_set_hidden(&v->base, 0);  // shown by its owner
        view_add_view(root, &v->base);
        views.push_back(v);
    }
    canvas_buffer c(8 * 48 + 8, 56);
    draw_tree(root, &c.canvas);
    EXPECT_TRUE(c.matches("widgets_loadview"));
    for (qn_loadview* v : views) destroy(v);
    destroy(root);
}

}  // namespace
