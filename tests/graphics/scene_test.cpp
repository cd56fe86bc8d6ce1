// The scene's life: creation with its translator and scroller, options, the display handle and
// the current screen.
#include <gtest/gtest.h>

#include "quarn/graphics/graphics.h"

namespace {

// Exercises a scene without a window, views or events, checking return values and reading the
// scene's state directly. Each test calls wmt_init before it creates its scene, because the
// scroller made along with the scene relies on tables set up there.
TEST(Scene, CreateStartsIdle) {
    ASSERT_EQ(wmt_init(0), 0);
    wmt_scene* scene = wmt_scene_create("main_scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->name, "main_scene");
    EXPECT_EQ(scene->display, 0);
    EXPECT_EQ(scene->screen, nullptr);
    ASSERT_NE(scene->translator, nullptr);
    ASSERT_EQ(static_cast<void*>(scene->state), static_cast<void*>(scene + 1));  // one block
    EXPECT_NE(scene->state->scroller, nullptr);
    // An idle scene looks like one whose last scroll has already ended.
    EXPECT_EQ(scene->state->scroll_ended, 1);
    EXPECT_EQ(scene->state->scrolling, 0);
    EXPECT_EQ(scene->state->touch_target, nullptr);
    // The scroller was made after the easing tables: its model is live.
    EXPECT_GT(scene->state->scroller->deceleration, 0.0f);
    EXPECT_EQ(wmt_scene_destroy(scene), 0);
    EXPECT_EQ(wmt_scene_destroy(nullptr), -1);
    EXPECT_EQ(wmt_deinit(0), 0);
}

TEST(Scene, OptionsAndDisplay) {
    wmt_init(0);
    wmt_scene* scene = wmt_scene_create("main_scene");
    EXPECT_EQ(wmt_scene_set_option(scene, "render_all", 1), 0);
    EXPECT_EQ(wmt_scene_get_option(scene, "render_all"), 1);
    EXPECT_EQ(wmt_scene_set_option(scene, "render_fps", 25), 0);
    // The rate is stored as a period: 1000 / 25 = 40 ms, which reads back as 25.
    EXPECT_EQ(scene->state->frame_period, 40);
    EXPECT_EQ(wmt_scene_get_option(scene, "render_fps"), 25);
    // Zero is accepted and stored as a period of 0.
    EXPECT_EQ(wmt_scene_set_option(scene, "render_fps", 0), 0);
    EXPECT_EQ(scene->state->frame_period, 0);
    // The return value doesn't reveal an unknown name; only a null scene gives -1.
    EXPECT_EQ(wmt_scene_set_option(scene, "render_speed", 9), 0);  // unknown: nothing changes
    EXPECT_EQ(wmt_scene_get_option(scene, "render_speed"), 0);
    EXPECT_EQ(wmt_scene_set_option(nullptr, "render_all", 1), -1);
    EXPECT_EQ(wmt_scene_get_option(nullptr, "render_all"), 0);

    EXPECT_EQ(wmt_scene_set_display(scene, 5), 0);
    // Returns the handle being replaced, here the 5 set just before.
    EXPECT_EQ(wmt_scene_set_display(scene, 0), 5);
    EXPECT_EQ(wmt_scene_get_display(scene), 0);
    // A null scene gives 0, the same answer as a previous handle of 0.
    EXPECT_EQ(wmt_scene_set_display(nullptr, 3), 0);
    wmt_scene_destroy(scene);
}

TEST(Scene, SetScreenKeepsOrClearsTheTargets) {
    wmt_init(0);
    wmt_scene* scene = wmt_scene_create("main_scene");
    const wmt_rect r{0, 0, 360, 480};
    wmt_screen* a = wmt_screen_create(nullptr, &r);
    wmt_screen* b = wmt_screen_create(nullptr, &r);
    // Borrows the screen's address as a recognisable non-null value, so it must be cleared from
    // the targets before anything could follow it as a view.
    wmt_view* marker = reinterpret_cast<wmt_view*>(a);  // only compared, never used
    EXPECT_EQ(wmt_scene_set_screen(scene, a), nullptr);
    EXPECT_EQ(a->scene, scene);
    scene->state->touch_target = marker;
    scene->state->scroll_target = marker;
    EXPECT_EQ(wmt_scene_set_screen(scene, b), a);  // a non-null screen leaves the targets
    EXPECT_EQ(scene->state->touch_target, marker);
    EXPECT_EQ(wmt_scene_get_screen(scene), b);
    // Detaching returns the old screen and clears both targets, and it also frees both screens to
    // be destroyed before the scene.
    EXPECT_EQ(wmt_scene_set_screen(scene, nullptr), b);
    EXPECT_EQ(scene->state->touch_target, nullptr);
    EXPECT_EQ(scene->state->scroll_target, nullptr);
    EXPECT_EQ(wmt_scene_set_screen(nullptr, a), nullptr);
    wmt_screen_destroy(a);
    wmt_screen_destroy(b);
    wmt_scene_destroy(scene);
}

}  // namespace
