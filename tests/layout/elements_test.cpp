// Element creation: every kind built with the properties its keys give, the tree the attach
// step makes, unknown kinds and keys of the wrong type ignored, the scratch record that nested
// elements of one kind share, and suffixed instances of one file kept apart.
#include <string>

#include "tests/layout/layout_fixture.h"

namespace {

using namespace layout_test;

// Each test starts from a built main layout and adds files to it. Standard output is captured from
// SetUp to TearDown, and gtest allows one capture at a time, so a test that reads the log must end
// this capture and leave a new one running.
class LayoutElements : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        tree.copy_layouts();
        make_theme_files(tree);
        int32_t result = -1;
        ::testing::internal::CaptureStdout();
        layout = make_layout(0, &result);
        ASSERT_EQ(result, 0);
        // The root element is of kind "layout", yet its widget is found as a view group.
        root = qn_layout_find_view(layout.get(), "layout_main", "viewgroup");
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override { ::testing::internal::GetCapturedStdout(); }

    void add(const char* file, const char* suffix = nullptr) {
        const std::string path = std::string("z:\\layout\\theme1\\") + file;
        // A failed ASSERT leaves only this helper, not the test, so the tests check what they find
        // before they use it.
        ASSERT_EQ(qn_layout_add_file(layout.get(), path.c_str(), suffix), 0) << file;
    }
    void add_text(const std::string& text) {
        // Each call overwrites the same file. That is fine because the text is read by the add
        // that follows at once.
        tree.write("layout/theme1/inline.view", text);
        add("inline.view");
    }
    template <typename T>
    T* find(const char* name, const char* kind) {
        // Answers the layout's record of an element, which holds the parsed keys; view() below
        // answers the widget built from it. The two can differ: a record may have no widget.
        return node<T>(layout.get(), name, kind);
    }
    qn_view* view(const char* name, const char* kind) {
        return qn_layout_find_view(layout.get(), name, kind);
    }

    // Declared before layout, so it is destroyed after it and the files outlive the layout that
    // was read from them.
    data_tree tree;
    layout_ptr layout;
    // Belongs to layout; nothing here frees it.
    qn_view* root = nullptr;
};

TEST_F(LayoutElements, ViewGroupsCarryEveryKey) {
    add("elements.view");
    auto* r = find<qn_layout_viewgroup_node>("vg_all", "viewgroup");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->zorder, 4);
    // Names joined by "|" are combined into one set of bits, here 2 + 8 = 10.
    EXPECT_EQ(r->layer_flags, 2u | 8u);  // "v_scroll|range"
    EXPECT_EQ(r->dither, 1);
    EXPECT_EQ(r->color_mode, 2);
    EXPECT_EQ(r->color, 0x102030u);
    EXPECT_EQ(r->focus_color, 0x405060u);  // without "0x"
    EXPECT_EQ(r->part, 1);                 // 0 means one row
    EXPECT_EQ(r->rect, (wmt_rect{1, 2, 300, 400}));
    EXPECT_EQ(r->layer_rect, (wmt_rect{5, 6, 7, 8}));
    EXPECT_EQ(r->content_rect, (wmt_rect{9, 10, 11, 12}));
    EXPECT_EQ(r->touch_rect, (wmt_rect{19, 20, 21, 22}));
    EXPECT_EQ(r->scroll_min_x, -13);
    EXPECT_EQ(r->scroll_max_x, 14);
    EXPECT_EQ(r->scroll_min_y, -15);
    EXPECT_EQ(r->scroll_max_y, 16);
    EXPECT_EQ(r->bd_max_x, 17);
    EXPECT_EQ(r->bd_min_x, 18);
    EXPECT_STREQ(r->type, "wmt_view");
    EXPECT_STREQ(r->image_paths[0], "z:\\quarn\\theme1\\page\\cover.png");
    EXPECT_STREQ(r->background_path, "z:\\quarn\\theme1\\page\\knob.png");
    ASSERT_NE(r->images[0], nullptr);
    EXPECT_EQ(r->images[0]->format, QN_FORMAT_RGB565);  // "color_565"
    ASSERT_NE(r->background_image, nullptr);

    qn_view* v = r->view;
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->head.name, "qn_viewgroup");
    EXPECT_STREQ(v->type, "wmt_view");
    // The widget points at the record's own picture instead of loading a second one, so the record
    // has to outlive this use.
    EXPECT_EQ(v->background, r->images[0]);
    EXPECT_EQ(v->bg_color, 0u);  // a background picture wins over the colour
    EXPECT_EQ(v->focus_color, 0x405060u);
    EXPECT_EQ(v->rect, r->rect);
    EXPECT_EQ(v->content_rect, r->content_rect);
    // The same rectangle is kept twice in the widget, and both copies start from the record.
    EXPECT_EQ(v->layout_content_rect, r->content_rect);
    EXPECT_EQ(v->touch_rect, r->touch_rect);
    EXPECT_EQ(v->hidden, 0);
    EXPECT_EQ(child_names(v), (std::vector<std::string>{"iv_inner"}));

    auto* hidden = find<qn_layout_viewgroup_node>("vg_hidden", "viewgroup");
    ASSERT_TRUE(hidden && hidden->view);
    EXPECT_EQ(hidden->view->hidden, 1);
    EXPECT_EQ(hidden->part, 4);
    EXPECT_EQ(hidden->view->bg_color, 0x0A0B0Cu);
    EXPECT_STREQ(hidden->view->type, "qn_view");

    // "not_create": a record without a widget; its children find it but join nothing.
    auto* none = find<qn_layout_viewgroup_node>("vg_none", "viewgroup");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->view, nullptr);
    auto* orphan = find<qn_layout_textview_node>("tv_orphan", "textview");
    ASSERT_TRUE(orphan && orphan->view);
    // The name of the enclosing element is recorded even though it has no widget to join.
    EXPECT_STREQ(orphan->parent_name, "vg_none");
    EXPECT_EQ(orphan->view->parent, nullptr);
}

TEST_F(LayoutElements, ImageViewsTakeTheirSizeFromTheFirstPictureUnlessGivenOne) {
    add("elements.view");
    auto* sized = find<qn_layout_imageview_node>("iv_sized_by_image", "imageview");
    ASSERT_TRUE(sized && sized->view);
    auto* v = reinterpret_cast<qn_imageview*>(sized->view);
    // Only the position comes from the file's keys; 24 by 24 is the picture's size.
    EXPECT_EQ(v->base.rect, (wmt_rect{50, 60, 24, 24}));
    // Reaches 10 pixels past the picture on every side: 50 - 10 = 40 and 24 + 2 * 10 = 44.
    EXPECT_EQ(v->base.touch_rect, (wmt_rect{40, 50, 44, 44}));
    EXPECT_EQ(v->image, sized->images[0]);
    // One array holds both sets of pictures: plain ones from index 0, focus ones from
    // QN_LAYOUT_IMAGES, so the focus partner of picture i is at QN_LAYOUT_IMAGES + i.
    EXPECT_EQ(v->focus_image, sized->images[QN_LAYOUT_IMAGES]);
    EXPECT_NE(sized->images[1], nullptr);
    EXPECT_EQ(v->pictures[1], sized->images[1]);  // the screens select pictures by index
    ASSERT_EQ(v->select(v, 1), 0);
    EXPECT_EQ(v->image, sized->images[1]);

    auto* given = find<qn_layout_imageview_node>("iv_inner", "imageview");
    ASSERT_TRUE(given && given->view);
    // With "w" and "h" given, the size is theirs whatever picture is loaded.
    EXPECT_EQ(given->view->rect, (wmt_rect{3, 4, 30, 40}));
    auto* bare = find<qn_layout_imageview_node>("iv_bare", "imageview");
    ASSERT_TRUE(bare && bare->view);
    EXPECT_EQ(bare->view->rect, (wmt_rect{0, 0, 0, 0}));  // no picture, no "w": nothing at all
}

TEST_F(LayoutElements, TextViewsGetTypeColoursSizeAndTheirText) {
    add("elements.view");
    // The type joins flags for movement, horizontal and vertical placing. A null text and an empty
    // text are different results, so the table keeps them apart.
    struct row {
        const char* name;
        uint32_t type;
        int32_t size;
        const char16_t* text;  // null: no text set
    } rows[] = {
        {"tv_roll", QN_TEXT_ROLL | QN_TEXT_CENTER | QN_TEXT_TOP, 18, u"Blue in Green"},
        {"tv_right", QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_VCENTER, 0, nullptr},
        {"tv_plain", 0, 0, u""},  // no "type": draws nothing; a missing key: an empty text
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* v = reinterpret_cast<qn_textview*>(view(r.name, "textview"));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, r.type);
        // One size key sets both the width and the height of the font.
        EXPECT_EQ(v->font_width, r.size);
        EXPECT_EQ(v->font_height, r.size);
        if (r.text) {
            ASSERT_NE(v->text, nullptr);
            // Wrapped in a string so that the characters are compared and not the two pointers.
            EXPECT_EQ(std::u16string(v->text), r.text);
        } else {
            EXPECT_EQ(v->text, nullptr);
        }
    }
    auto* rec = find<qn_layout_textview_node>("tv_roll", "textview");
    auto* v = reinterpret_cast<qn_textview*>(rec->view);
    EXPECT_EQ(v->color, 0xABCDEFu);
    EXPECT_EQ(rec->focus_color, 0x111111u);
    EXPECT_EQ(v->base.focus_color, 0x222222u);  // "bg_focus_color" is the view's highlight
    EXPECT_EQ(v->base.bg_color, 0x333333u);
    EXPECT_EQ(v->multi_line, 1);
    EXPECT_STREQ(rec->text_file, "page.ini");
    EXPECT_STREQ(rec->text_keys[1], "artist");
    EXPECT_EQ(v->base.rect, (wmt_rect{10, 20, 200, 30}));
    // Taken over as the keys give it; the parts that were not given stay 0 and are not filled in
    // from the view's own rectangle.
    EXPECT_EQ(v->base.touch_rect, (wmt_rect{0, 0, 5, 0}));
    EXPECT_EQ(v->base.hidden, 0);  // only "hide" hides
    EXPECT_EQ(v->base.background, rec->images[0]);
    // Needed beside the check above, which would also hold if both pointers were null.
    EXPECT_NE(rec->images[0], nullptr);
}

TEST_F(LayoutElements, ProgressBarsAndNumberViews) {
    add("elements.view");
    auto* ring = find<qn_layout_progress_node>("pb_ring", "progress_bar");
    ASSERT_TRUE(ring && ring->view);
    auto* bar = reinterpret_cast<qn_progress_bar*>(ring->view);
    EXPECT_EQ(bar->style, QN_PROGRESS_CIRCLE);
    // The bar's five pictures are spread over the two halves of the array: track, cursor and
    // overlay in plain slots 0, 1 and 2, the progress picture in focus slot 0 and the focused
    // cursor in focus slot 1.
    EXPECT_EQ(bar->track_image, ring->images[0]);
    EXPECT_EQ(bar->progress_image, ring->images[QN_LAYOUT_IMAGES]);
    EXPECT_EQ(bar->cursor_image, ring->images[1]);
    EXPECT_EQ(bar->cursor_focus_image, ring->images[QN_LAYOUT_IMAGES + 1]);
    EXPECT_EQ(bar->overlay_image, ring->images[2]);
    // The five comparisons above would pass with null on both sides, so each slot is checked for a
    // picture as well.
    for (int32_t i : {0, 1, 2, int32_t(QN_LAYOUT_IMAGES), QN_LAYOUT_IMAGES + 1})
        EXPECT_NE(ring->images[i], nullptr);
    EXPECT_EQ(bar->move_cb, 7);
    EXPECT_EQ(bar->label_color, 0u);  // "1" stands for black
    EXPECT_EQ(bar->base.rect, (wmt_rect{1, 2, 110, 110}));

    struct row {
        const char* name;
        int32_t style;
        uint32_t label_color;
        uint8_t hidden;
    } rows[] = {
        {"pb_horizon", QN_PROGRESS_HORIZON, 0x445566, 0},  // "bar_style" matches by part
        {"pb_other", QN_PROGRESS_VERTICAL, 0xFFFFFF, 1},   // any other style; default colour
    };
    for (const row& r : rows) {
        auto* b = reinterpret_cast<qn_progress_bar*>(view(r.name, "progress_bar"));
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->style, r.style) << r.name;
        EXPECT_EQ(b->label_color, r.label_color) << r.name;
        EXPECT_EQ(b->base.hidden, r.hidden) << r.name;
    }

    auto* nv = reinterpret_cast<qn_numview*>(view("nv_clock", "numview"));
    ASSERT_NE(nv, nullptr);
    EXPECT_EQ(nv->align, QN_TEXT_RIGHT | QN_TEXT_BOTTOM);
    EXPECT_EQ(nv->source, QN_NUMVIEW_OWN);
    EXPECT_NE(nv->images[0], nullptr);  // "z:\quarn\theme1\digits\0.png"
    EXPECT_EQ(nv->base.rect, (wmt_rect{5, 6, 70, 20}));
}

// A number view's path may be a prefix of its digits' names ("digit_" for "digit_0.png"): the
// theme that has the digits keeps them, and nothing is reported missing.
TEST_F(LayoutElements, NumberViewPrefixKeepsItsOwnThemesDigits) {
    // The ten pictures must exist before the file is added, since the digits are loaded while its
    // elements are built.
    for (char d : std::string("0123456789"))
        tree.save_picture(std::string("quarn/theme1/clock/digit_") + d + ".png", digit_picture(d));
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    add_text(R"({"numview": {"name": "nv_prefix", "img_path": "clock\\digit_", "w": 70, "h": 20,
                             "numview": true}, "add_layout": true})");
    // Holds only what adding this one file printed. The capture started right after it is the one
    // TearDown ends.
    const std::string log = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    auto* r = find<qn_layout_numview_node>("nv_prefix", "numview");
    ASSERT_NE(r, nullptr);
    // The prefix names no picture file itself, yet the path keeps theme 1 and is not rewritten to
    // theme 2.
    EXPECT_STREQ(r->image_paths[0], "z:\\quarn\\theme1\\clock\\digit_");
    auto* nv = reinterpret_cast<qn_numview*>(view("nv_prefix", "numview"));
    ASSERT_NE(nv, nullptr);
    EXPECT_NE(nv->images[0], nullptr);
    EXPECT_EQ(log.find("no find theme"), std::string::npos) << log;
}

TEST_F(LayoutElements, AddLayoutHangsWidgetsIntoTheirGroupsInCommitOrder) {
    add("elements.view");
    // The main file's two groups come first. iv_inner is left out because it hangs in vg_all, and
    // tv_orphan because its group has no widget.
    EXPECT_EQ(child_names(root), (std::vector<std::string>{
                                     "vg_home", "vg_status", "vg_all", "vg_hidden",
                                     "iv_sized_by_image", "iv_bare", "tv_roll", "tv_right",
                                     "tv_plain", "pb_ring", "pb_horizon", "pb_other", "nv_clock"}));
    auto* all = find<qn_layout_viewgroup_node>("vg_all", "viewgroup");
    EXPECT_STREQ(all->parent_name, "layout_main");
    EXPECT_EQ(all->parent_depth, 0);
    EXPECT_EQ(all->parent_id, 0);
    // A frame left behind by a file would become the parent of elements in the next one.
    EXPECT_EQ(qn_list_get_count(layout->frame_stack), 1);  // only the "layout" element's frame
}

TEST_F(LayoutElements, UnknownKindsAndWronglyTypedKeysAreIgnored) {
    add("unknown.view");
    qn_view* outer = view("vg_outer", "viewgroup");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->parent, root);
    EXPECT_EQ(child_names(outer), (std::vector<std::string>{"tv_typed"}));

    auto* typed = find<qn_layout_textview_node>("tv_typed", "textview");
    ASSERT_NE(typed, nullptr);
    // Only the wrongly typed key is dropped; the width and height beside it still count.
    EXPECT_EQ(typed->rect, (wmt_rect{0, 0, 100, 20}));  // "x": "10" is not a number
    EXPECT_EQ(typed->size, 0);
    EXPECT_EQ(typed->color, 0u);
    EXPECT_EQ(typed->type, 0u);

    // An element inside an array joins the element around the array (here the root).
    qn_view* in_array = view("iv_in_array", "imageview");
    ASSERT_NE(in_array, nullptr);
    EXPECT_EQ(in_array->parent, root);
    // A lookup needs name and kind together, so all five kinds are tried to show that the unknown
    // element left no record under any of them.
    for (const char* kind : {"viewgroup", "imageview", "textview", "progress_bar", "numview"}) {
        EXPECT_EQ(qn_layout_find_node(layout.get(), "sp_busy", kind), nullptr) << kind;
    }
    EXPECT_EQ(qn_list_get_count(layout->frame_stack), 1);
}

TEST_F(LayoutElements, NestedElementsOfOneKindShareTheirScratchRecord) {
    // The outer group's keys written before its inner group are cleared by the inner commit.
    add_text(R"({"viewgroup": {"x": 5, "color": "0xFF0000",
                               "viewgroup": {"name": "vg_inner", "w": 20, "viewgroup": true},
                               "name": "vg_outer", "h": 40, "viewgroup": true},
                 "add_layout": true})");
    // In file order: x = 5 and the colour go into the shared record, the inner group opens and
    // adds w = 20, and its commit takes everything so far, giving {5, 0, 20, 0}. The record is
    // then empty, so the outer group keeps only what follows, its name and h = 40.
    auto* outer = find<qn_layout_viewgroup_node>("vg_outer", "viewgroup");
    auto* inner = find<qn_layout_viewgroup_node>("vg_inner", "viewgroup");
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->rect, (wmt_rect{0, 0, 0, 40}));
    EXPECT_EQ(outer->color, 0u);
    EXPECT_EQ(inner->rect, (wmt_rect{5, 0, 20, 0}));
    // The nesting is still right although the keys were mixed: the parent does not depend on the
    // shared record.
    EXPECT_EQ(inner->view->parent, outer->view);
}

TEST_F(LayoutElements, ABrokenFileDoesNotMisplaceTheElementsOfLaterFiles) {
    // A commit of an element that was never opened, and elements that are never committed.
    add_text(R"({"imageview": true, "viewgroup": {"name": "vg_open", "textview": true},
                 "imageview": {"w": 33}})");
    // cJSON keeps repeated keys in file order, which is why the text before this one may hold two
    // "imageview" members. It left vg_open and a 33 pixel wide picture uncommitted, and neither
    // may reach this file.
    add_text(R"({"imageview": {"name": "iv_next", "imageview": true}, "add_layout": true})");
    auto* next = find<qn_layout_imageview_node>("iv_next", "imageview");
    ASSERT_TRUE(next && next->view);
    EXPECT_EQ(next->rect.w, 0);  // the uncommitted element's keys stayed in their file
    // Not vg_open, which was still open when its file ended.
    EXPECT_EQ(next->view->parent, root);
    // A complete file with nested groups shows that the tree is sound again, not just a single
    // element.
    add("page.view");
    qn_view* page = view("vg_page", "viewgroup");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parent, root);
    EXPECT_EQ(view("tv_song", "textview")->parent, page);
    EXPECT_EQ(qn_list_get_count(layout->frame_stack), 1);
}

TEST_F(LayoutElements, OneFileAddedTwiceWithSuffixesGivesTwoSeparateInstances) {
    // Both adds read the same file, so without the suffixes the names of the second would equal
    // those of the first.
    add("page.view", "##1");
    add("page.view", "##2");
    qn_view* page1 = view("vg_page##1", "viewgroup");
    qn_view* page2 = view("vg_page##2", "viewgroup");
    ASSERT_TRUE(page1 && page2);
    EXPECT_NE(page1, page2);
    EXPECT_EQ(page1->parent, root);
    EXPECT_EQ(page2->parent, root);
    qn_view* title1 = view("tv_title##1", "textview");
    qn_view* title2 = view("tv_title##2", "textview");
    ASSERT_TRUE(title1 && title2);
    // The suffix is added to the names of parents too, so each title finds the header of its own
    // instance and not the first one of that name.
    EXPECT_STREQ(title1->parent->name, "vg_header##1");
    EXPECT_STREQ(title2->parent->name, "vg_header##2");
    EXPECT_EQ(view("vg_page", "viewgroup"), nullptr);  // the suffix is part of every name
    EXPECT_EQ(layout->name_suffix[0], '\0');           // and only while its file is read

    // The page's outermost group is committed last: the activity takes it as the page's root.
    auto* last =
        static_cast<qn_layout_viewgroup_node*>(qn_layout_last_node(layout.get(), "viewgroup"));
    EXPECT_EQ(last->view, page2);

    // Takes the records below the group with it, here the header and the title. The checks look
    // the names up again instead of using the pointers fetched before the removal.
    ASSERT_EQ(qn_layout_remove_viewgroup(layout.get(), "vg_page##1"), 0);
    EXPECT_EQ(view("tv_title##1", "textview"), nullptr);
    EXPECT_EQ(view("vg_header##1", "viewgroup"), nullptr);
    // The same widget as before, so the other instance was not rebuilt.
    EXPECT_EQ(view("tv_title##2", "textview"), title2);
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"vg_home", "vg_status", "vg_page##2"}));
}

}  // namespace
