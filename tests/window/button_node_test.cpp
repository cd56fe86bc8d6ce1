// The button node: push and toggle behaviour as a table of touch sequences, the touch rectangle,
// redraw requests on state changes, pictures loaded from the theme and drawn into a surface.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "quarn/window/window.h"
#include "tests/support/refimage.h"

namespace {

// One touch and its expected outcome. The steps of a sequence share one node, so state is the
// result of the earlier steps and this one together.
struct step {
    int32_t type;
    int32_t x;
    int32_t y;
    int32_t answer;  // 1: an event came out
    int32_t state;   // the node's state afterwards (and the event's second value)
};

struct sequence {
    const char* name;
    int32_t flags;
    std::vector<step> steps;
};

// The node's rectangle is 10, 10, 20, 20 and serves as the touch rectangle too, so presses count
// from 10 to 29 in both directions: 29 hits, 30 and 9 miss. A push button reports the press and
// the release, even a release at 200, 200, or it would stay pressed after the finger slid off. A
// toggle flips on the press alone, 0 to 1 and then 1 to 0, and its releases report nothing.
const sequence kSequences[] = {
    {"push",
     0,
     {{WMT_EV_ACTION_DOWN, 15, 15, 1, 1},
      {WMT_EV_ACTION_UP, 15, 15, 1, 0},
      {WMT_EV_ACTION_UP, 15, 15, 0, 0},  // already released
      {WMT_EV_GESTURE_CLICK, 15, 15, 0, 0}}},
    {"push released outside",
     0,
     {{WMT_EV_ACTION_DOWN, 11, 11, 1, 1}, {WMT_EV_ACTION_UP, 200, 200, 1, 0}}},
    {"toggle",
     QN_BUTTON_TOGGLE,
     {{WMT_EV_ACTION_DOWN, 15, 15, 1, 1},
      {WMT_EV_ACTION_UP, 15, 15, 0, 1},
      {WMT_EV_ACTION_DOWN, 29, 29, 1, 0},
      {WMT_EV_ACTION_UP, 29, 29, 0, 0}}},
    {"outside the touch rectangle",
     0,
     {{WMT_EV_ACTION_DOWN, 30, 15, 0, 0},  // right edge excluded
      {WMT_EV_ACTION_DOWN, 9, 15, 0, 0}}},
};

TEST(ButtonNode, TouchSequences) {
    const wmt_rect rect = {10, 10, 20, 20};
    for (const sequence& seq : kSequences) {
        SCOPED_TRACE(seq.name);
        qn_button_node* node = qn_button_node_create(3, nullptr, &rect, nullptr, seq.flags);
        ASSERT_NE(node, nullptr);
        for (const step& s : seq.steps) {
            wmt_event in{};
            in.type = s.type;
            in.time = 777;
            in.x = s.x;
            in.y = s.y;
            qn_button_event out{};
            EXPECT_EQ(qn_button_node_on_event(node, &out, &in), s.answer);
            EXPECT_EQ(qn_button_node_state(node), s.state);
            if (s.answer) {
                EXPECT_EQ(out.type, QN_BUTTON_EVENT);
                EXPECT_EQ(out.time, 777u);
                // The node was made with id 3, so this 1 is not its id.
                EXPECT_EQ(out.first, 1);
                EXPECT_EQ(out.second, s.state);
            }
        }
        qn_button_node_destroy(node);
    }
}

TEST(ButtonNode, RecordAndTouchRectangle) {
    const wmt_rect rect = {10, 10, 20, 20};
    const wmt_rect touch = {0, 0, 40, 40};
    qn_button_node* node = qn_button_node_create(9, nullptr, &rect, &touch, 0);
    EXPECT_STREQ(node->type, "button");
    EXPECT_EQ(node->id, 9);
    EXPECT_EQ(node->size, int32_t(sizeof(qn_button_node)));
    wmt_event in{};
    in.type = WMT_EV_ACTION_DOWN;
    // The point 2, 2 lies outside rect, which starts at 10, but inside touch, which runs from 0 to
    // 39. The press counts, so a separate touch rectangle replaces rect for input.
    in.x = 2;
    in.y = 2;
    qn_button_event out{};
    EXPECT_EQ(qn_button_node_on_event(node, &out, &in), 1);
    EXPECT_EQ(qn_button_node_image_of(node, 2), nullptr);
    // The pictures are indexed by state, 0 and 1. The source pointer is valid here, so the refusal
    // can only come from index 2.
    EXPECT_EQ(qn_button_node_set_image(node, node->images, 2), -1);
    qn_button_node_destroy(node);
}

TEST(ButtonNode, AStateChangeAsksForTheRedrawOfItsRectangle) {
    wmt_init(0);
    wmt_view_desc d{};
    d.name = "button_owner";
    d.w = 100;
    d.h = 100;
    wmt_view* owner = wmt_view_create(&d);
    wmt_surface_create(&owner->surface, 100, 100, 0);
    const wmt_rect rect = {10, 20, 30, 40};
    qn_button_node* node = qn_button_node_create(1, owner, &rect, nullptr, 0);

    // set_state returns 0 with or without a change, so the dirty list is what tells the two apart.
    EXPECT_EQ(qn_button_node_set_state(node, 0), 0);  // no change, no redraw
    EXPECT_EQ(owner->dirty, nullptr);
    EXPECT_EQ(qn_button_node_set_state(node, 1), 0);
    ASSERT_NE(owner->dirty, nullptr);
    const auto* dirty = static_cast<wmt_rect*>(owner->dirty->item);
    EXPECT_EQ(dirty->x, 10);
    EXPECT_EQ(dirty->y, 20);
    EXPECT_EQ(dirty->w, 30);
    EXPECT_EQ(dirty->h, 40);
    qn_button_node_destroy(node);
    wmt_view_destroy(owner);
}

// A data tree with one theme picture, "z:\quarn\theme1\btn\on.png".
class ThemeTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qn_button_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "res/MIREL/quarn/theme1/btn");
        qn_test::image img;
        img.width = 4;
        img.height = 2;
        // Eight different colours in row order, so that a wrong offset or stride shows up as a
        // wrong colour.
        img.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                      0xFF000000, 0xFF102030, 0xFF405060, 0xFF708090};
        ASSERT_TRUE(qn_test::write_png((root / "res/MIREL/quarn/theme1/btn/on.png").string(), img));
        setenv("QN_DATA_ROOT", root.c_str(), 1);
    }
    void TearDown() override {
        // The variable is process-wide and would otherwise point later tests at a deleted
        // directory.
        unsetenv("QN_DATA_ROOT");
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
};

TEST_F(ThemeTree, LoadsACopyAndDrawsTheCurrentState) {
    const wmt_rect rect = {3, 1, 4, 2};
    qn_button_node* node = qn_button_node_create(1, nullptr, &rect, nullptr, 0);
    EXPECT_EQ(qn_button_node_load_image(node, "btn\\on.png", 1), 0);
    // The failed load leaves slot 0 empty, which the first draw below depends on.
    EXPECT_EQ(qn_button_node_load_image(node, "btn\\missing.png", 0), -2);
    EXPECT_EQ(qn_button_node_load_image(node, "btn\\on.png", 2), -1);
    const qn_button_image* image = qn_button_node_image_of(node, 1);
    ASSERT_NE(image->pixels, nullptr);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    // The stride is in bytes: 4 pixels of 4 bytes each. The surface below likewise has 10 * 4 =
    // 40.
    EXPECT_EQ(image->stride, 16);
    EXPECT_EQ(image->pixels[1] & 0xFFFFFF, 0x00FF00u);
    // Loading again replaces the copy.
    EXPECT_EQ(qn_button_node_load_image(node, "btn\\on.png", 1), 0);

    std::vector<uint32_t> pixels(10 * 4, 0);
    wmt_surface surface{};
    surface.pixels = pixels.data();
    surface.width = 10;
    surface.height = 4;
    surface.stride = 40;
    surface.bits_per_pixel = 32;
    wmt_rect dst = {0, 0, 10, 4}, src = {0, 0, 10, 4}, clip = {0, 0, 10, 4};
    qn_clip_ctx ctx{};
    // The context holds pointers, so dst and src must live as long as ctx is used.
    ctx.destination = &dst;
    ctx.source = &src;
    qn_clip_init(&ctx, &clip, &surface);

    EXPECT_EQ(qn_button_node_draw(node, &ctx), 0);  // state 0 has no picture: nothing drawn
    EXPECT_EQ(pixels[1 * 10 + 3], 0u);
    qn_button_node_set_state(node, 1);
    EXPECT_EQ(qn_button_node_draw(node, &ctx), 0);
    // The node sits at 3, 1, so the picture's first pixel lands in row 1, column 3, and its last,
    // at 3, 1 within the picture, in row 2, column 6.
    EXPECT_EQ(pixels[1 * 10 + 3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[2 * 10 + 6] & 0xFFFFFF, 0x708090u);
    // Written directly to get a state that has no picture slot, which draw must refuse.
    node->state = 5;
    EXPECT_EQ(qn_button_node_draw(node, &ctx), -1);
    qn_button_node_destroy(node);
}

}  // namespace
