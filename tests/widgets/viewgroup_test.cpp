// The view group: its child list and the refusals with their messages, the class refusing to
// unload while groups live, and what it draws (background picture over colour, the highlight).
#include <gtest/gtest.h>

#include "widget_fixture.h"

namespace {

using namespace widget_test;

// Runs f with standard output redirected and returns what it printed. Captures can't be nested, so
// f must not call captured itself.
std::string captured(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Starts each test with a group listing iv_0, iv_1 and iv_2 in that order. The fixture owns these
// four views, so a test destroys only the views it makes itself.
class ViewGroup : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        group = make("qn_viewgroup", "vg_list", 0, 0, 100, 100);
        for (int i = 0; i < 3; ++i) {
            kids[i] = make("qn_imageview", ("iv_" + std::to_string(i)).c_str());
            view_add_view(group, kids[i]);
        }
    }
    // Destroys the kids whether or not the group still lists them. This works because removing or
    // clearing only takes a view out of the list and leaves the view alive.
    void TearDown() override {
        for (qn_view* k : kids) destroy(k);
        destroy(group);
    }
    // Copies the child list by asking for index 0, 1, 2 and so on, and relies on a null answer for
    // the index just past the end.
    std::vector<qn_view*> children() {
        std::vector<qn_view*> out;
        for (int i = 0; qn_viewgroup_get_child(group, i); ++i) {
            out.push_back(qn_viewgroup_get_child(group, i));
        }
        return out;
    }
    qn_view* group;
    qn_view* kids[3];
};

TEST_F(ViewGroup, AddingRefusesNullsAndTheGroupItself) {
    std::string log = captured([&] {
        EXPECT_EQ(view_add_view(group, group), -1);
        EXPECT_EQ(view_add_view(group, nullptr), -1);
        EXPECT_EQ(view_add_view(nullptr, kids[0]), -1);
    });
    EXPECT_NE(log.find("view_add_view param error"), std::string::npos);
    EXPECT_EQ(children(), (std::vector<qn_view*>{kids[0], kids[1], kids[2]}));
    EXPECT_EQ(kids[1]->parent, group);
}

TEST_F(ViewGroup, RemovingKeepsTheParentPointerAndToleratesThePastTheEndIndex) {
    std::string log = captured([&] { EXPECT_EQ(view_remove_view(group, -1), -1); });
    EXPECT_NE(log.find("view_remove_view param error"), std::string::npos);
    // Valid indices are 0 to 2 here. Index 3 reports success but removes nothing, while -1 above
    // is refused with a message.
    EXPECT_EQ(view_remove_view(group, 3), 0);
    EXPECT_EQ(children().size(), 3u);

    EXPECT_EQ(view_remove_view(group, 1), 0);
    EXPECT_EQ(children(), (std::vector<qn_view*>{kids[0], kids[2]}));
    EXPECT_EQ(kids[1]->parent, group);

    // kids[1] still names the group as its parent but is no longer listed, and the answer is -1
    // without a message. The parent pointer therefore doesn't prove membership; the list does.
    log = captured([&] { EXPECT_EQ(qn_viewgroup_remove_child(group, kids[1]), -1); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(qn_viewgroup_remove_child(group, kids[2]), 0);
    EXPECT_EQ(children(), (std::vector<qn_view*>{kids[0]}));
}

TEST_F(ViewGroup, InsertSetAndClear) {
    qn_view* extra = make("qn_imageview", "iv_extra");
    EXPECT_EQ(qn_viewgroup_insert_child(group, 99, extra), 0);  // clamped to the end
    EXPECT_EQ(children().back(), extra);
    EXPECT_EQ(qn_viewgroup_set_child(group, 0, extra), 0);
    EXPECT_EQ(children().front(), extra);
    group->changed = 0;
    EXPECT_EQ(qn_viewgroup_clear_view(group), 0);
    EXPECT_TRUE(children().empty());
    EXPECT_EQ(group->changed, 0);
    EXPECT_EQ(qn_viewgroup_clear_view(kids[0]), -6);  // an image view has no list
    destroy(extra);
}

TEST_F(ViewGroup, FindChildLooksAtDirectChildrenOnly) {
    qn_view* inner = make("qn_viewgroup", "vg_inner");
    qn_view* grandchild = make("qn_imageview", "iv_deep");
    view_add_view(group, inner);
    view_add_view(inner, grandchild);
    EXPECT_EQ(qn_viewgroup_find_child(group, "iv_1"), kids[1]);
    EXPECT_EQ(qn_viewgroup_find_child(group, "iv_deep"), nullptr);
    EXPECT_EQ(qn_viewgroup_find_child(inner, "iv_deep"), grandchild);

    std::vector<std::string> walked;
    // The lambda captures nothing so that it converts to a plain function pointer; the result
    // vector travels through the void pointer instead. The walk reports the group itself first
    // and, unlike find_child, goes down into vg_inner.
    qn_viewgroup_walk(group, &walked, [](qn_view* v, void* arg) {
        static_cast<std::vector<std::string>*>(arg)->push_back(v->name);
    });
    EXPECT_EQ(walked,
              (std::vector<std::string>{"vg_list", "iv_0", "iv_1", "iv_2", "vg_inner", "iv_deep"}));
    destroy(grandchild);
    destroy(inner);
}

TEST_F(ViewGroup, UnregisterIsRefusedWhileGroupsLive) {
    // The fixture's group is the single live one, hence the 1 in the message. The image views
    // belong to another class and don't count.
    std::string log = captured([&] { EXPECT_EQ(qn_viewgroup_unregister(), -5); });
    EXPECT_NE(log.find("Can't unload 1."), std::string::npos);
}

TEST(ViewGroupDraw, PictureWinsOverColourAndNothingIsDrawnWithoutEither) {
    register_classes();
    qn_view* g = make("qn_viewgroup", "vg_a", 0, 0, 8, 8);
    bitmap_ptr red = solid(8, 8, 0xFFFF0000);
    canvas_buffer c(8, 8, 0x123456);
    qn_viewgroup_draw_rect(nullptr, g, &c.canvas, &g->rect);
    EXPECT_EQ(c.at(3, 3), 0x123456u);  // neither picture nor colour

    // With both set, the result must be the red of the picture and not this green. The bitmap
    // stays owned by red, which outlives the group.
    g->bg_color = 0xFF00FF00;
    qn_view_set_background(g, red.get());
    qn_viewgroup_draw_rect(nullptr, g, &c.canvas, &g->rect);
    EXPECT_EQ(c.at(3, 3), 0xFF0000u);

    g->background = nullptr;
    g->bg_color = 1;  // stands for black
    // The canvas still holds red from the previous draw, so reading black proves that the colour
    // was painted.
    qn_viewgroup_draw_rect(nullptr, g, &c.canvas, &g->rect);
    EXPECT_EQ(c.at(3, 3), 0x000000u);
    destroy(g);
}

// A panel with a picture background holding a plain coloured group, a highlighted group and a
// highlighted group with its own highlight colour, on a dark screen.
TEST(ViewGroupDraw, Reference) {
    register_classes();
    bitmap_ptr panel = picture("panel");
    qn_view* root = make("qn_viewgroup", "layout_main", 0, 0, 200, 140);
    qn_view* card = make("qn_viewgroup", "vg_card", 20, 22, 160, 96);
    qn_view* plain = make("qn_viewgroup", "vg_plain", 12, 12, 64, 32);
    qn_view* pressed = make("qn_viewgroup", "vg_pressed", 84, 12, 64, 32);
    qn_view* tinted = make("qn_viewgroup", "vg_tinted", 12, 52, 136, 32);
    qn_view_set_bg_color(root, 0x101216);
    qn_view_set_background(card, panel.get());
    qn_view_set_bg_color(plain, 0x4C8DFF);
    qn_view_set_bg_color(pressed, 0x3A3E46);
    pressed->highlight = 1;
    // Same base colour as pressed, so the two differ in the picture only by size, place and
    // highlight colour.
    qn_view_set_bg_color(tinted, 0x3A3E46);
    tinted->highlight = 1;
    qn_view_set_focus_color(tinted, 0x604C8DFF);
    view_add_view(root, card);
    for (qn_view* v : {plain, pressed, tinted}) view_add_view(card, v);

    canvas_buffer c(200, 140);
    draw_tree(root, &c.canvas);
    EXPECT_TRUE(c.matches("widgets_viewgroup"));
    for (qn_view* v : {tinted, pressed, plain, card, root}) destroy(v);
}

}  // namespace
