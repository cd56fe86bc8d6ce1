// Finding elements by name and kind, and removing a page's subtree: records, widgets, frames
// and element records go; the widget passed is the one destroyed even when names repeat;
// widgets that code made are left to their owner; the list locks keep other threads out.
#include <atomic>
#include <string>
#include <thread>

#include "quarn/activity/activity.h"
#include "tests/layout/layout_fixture.h"

namespace {

using namespace layout_test;

// These tests build a real layout in a scratch tree, add view files to it, then look up or remove
// elements and check what is left. A lookup takes a name and a kind and gives the widget or its
// record, while a removal must undo the widgets, the records, the frames and the element list
// together. The tests therefore compare list lengths and totals taken before and after a change,
// besides asking for names. Most of the state sits in the shared layout, and root is the group
// under which the added pages hang.
class LayoutLookup : public ::testing::Test {
protected:
    // A failed assertion here makes the test framework skip the test body but still run TearDown,
    // so the capture started below is ended in either case.
    void SetUp() override {
        register_classes();
        tree.copy_layouts();
        make_theme_files(tree);
        ::testing::internal::CaptureStdout();
        layout = make_layout();
        root = qn_layout_find_view(layout.get(), "layout_main", "viewgroup");
        ASSERT_NE(root, nullptr);
    }
    // Ends the capture that SetUp began. The framework allows one stdout capture at a time, so
    // without this the next test's SetUp would abort.
    void TearDown() override { ::testing::internal::GetCapturedStdout(); }

    // The assertion returns from this helper only: after a failed load the calling test goes on
    // and reports its own failures too.
    void add(const char* file, const char* suffix = nullptr) {
        const std::string path = std::string("z:\\layout\\theme1\\") + file;
        ASSERT_EQ(qn_layout_add_file(layout.get(), path.c_str(), suffix), 0) << file;
    }
    qn_view* view(const char* name, const char* kind) {
        return qn_layout_find_view(layout.get(), name, kind);
    }
    // The lists are circular and the head is not an entry. An empty list has a head whose next is
    // itself, which gives 0.
    int32_t count(int32_t list) {
        int32_t n = 0;
        for (qn_dlist* d = layout->lists[list].next; d != &layout->lists[list]; d = d->next) ++n;
        return n;
    }
    // Walks the element list directly instead of using a lookup, so a record left behind there is
    // noticed even when the widget is gone. The cast needs the link to be the first member of
    // qn_layout_element.
    bool has_element(const char* name) {
        qn_dlist* head = &layout->lists[QN_LAYOUT_LIST_ELEMENT];
        for (qn_dlist* d = head->next; d != head; d = d->next) {
            if (std::string(reinterpret_cast<qn_layout_element*>(d)->name) == name) return true;
        }
        return false;
    }
    // Draws the whole tree: a dangling child would be caught by the sanitizer here.
    void draw_all() {
        std::vector<uint32_t> pixels(360 * 480);
        qn_canvas c{};
        c.pixels = pixels.data();
        c.width = c.stride = 360;
        c.height = 480;
        // The last two numbers are the first and last row, both inclusive: 480 rows are 0 to 479.
        qn_draw_piece piece = {1, 0, 0, 360, 480, 0, 0, 0, 479};
        qn_activity_draw_tree(nullptr, &piece, nullptr, root, &c);
    }

    // Members are destroyed in reverse order, so the layout goes before the tree that holds its
    // files.
    data_tree tree;
    layout_ptr layout;
    // Borrowed from the layout, which destroys it.
    qn_view* root = nullptr;
};

// The misses matter as much as the hits: "vg_pag" shows that a prefix is not enough, and
// "qn_viewgroup" that the class name is not accepted as a kind.
TEST_F(LayoutLookup, LookupsMatchNameAndKindExactly) {
    add("page.view");
    struct row {
        const char* name;
        const char* kind;
        bool found;
    } rows[] = {
        {"vg_page", "viewgroup", true},     {"vg_page", "imageview", false},
        {"iv_cover", "imageview", true},    {"tv_song", "textview", true},
        {"pb_ring", "progress_bar", true},  {"nv_time", "numview", true},
        {"vg_pag", "viewgroup", false},     {"vg_page", "layout", false},
        {"vg_page", "qn_viewgroup", false}, {"layout_main", "viewgroup", true},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_layout_find_view(layout.get(), r.name, r.kind) != nullptr, r.found)
            << r.name << " " << r.kind;
    }
    EXPECT_EQ(qn_layout_find_view(nullptr, "vg_page", "viewgroup"), nullptr);
    EXPECT_EQ(qn_layout_find_view(layout.get(), "layout_main", "layout"), nullptr);  // no widget
    // The same name and kind that gave no widget above do give a record, so a null from the widget
    // lookup does not prove that the name is unused.
    auto* main = node<qn_layout_record>(layout.get(), "layout_main", "layout");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->screen, layout->screen);

    // The result is untyped, so the cast is right only while it agrees with the kind string in the
    // call.
    auto* newest =
        static_cast<qn_layout_progress_node*>(qn_layout_last_node(layout.get(), "progress_bar"));
    EXPECT_STREQ(newest->name, "pb_volume");
    auto* like = static_cast<qn_layout_textview_node*>(
        qn_layout_find_node_like(layout.get(), "tv_", "textview"));
    EXPECT_STREQ(like->name, "tv_note");  // the newest whose name contains the text
    EXPECT_EQ(qn_layout_find_node_like(layout.get(), "zz", "textview"), nullptr);
    EXPECT_EQ(qn_layout_last_node(layout.get(), "spinner"), nullptr);
}

TEST_F(LayoutLookup, RemovingAPageRemovesItsWholeSubtree) {
    // The totals are taken before the page is added. Removing the page has to bring each of them
    // back to exactly this value.
    const int32_t records = layout->records;
    const int32_t frames = qn_list_get_count(layout->frame_registry);
    const int32_t lists[] = {QN_LAYOUT_LIST_VIEWGROUP, QN_LAYOUT_LIST_IMAGEVIEW,
                             QN_LAYOUT_LIST_TEXTVIEW,  QN_LAYOUT_LIST_PROGRESS_BAR,
                             QN_LAYOUT_LIST_NUMVIEW,   QN_LAYOUT_LIST_ELEMENT};
    std::vector<int32_t> before;
    for (int32_t l : lists) before.push_back(count(l));

    add("page.view");
    auto* header = node<qn_layout_viewgroup_node>(layout.get(), "vg_header", "viewgroup");
    // The id is copied because the removal below destroys the record that header points to.
    const int32_t header_id = header->id;
    ASSERT_EQ(qn_layout_remove_viewgroup(layout.get(), "vg_page"), 0);

    for (const char* name : {"vg_page", "vg_header", "vg_note"}) {
        EXPECT_EQ(view(name, "viewgroup"), nullptr) << name;
        EXPECT_FALSE(has_element(name)) << name;
    }
    for (const char* name : {"tv_title", "tv_song", "tv_artist", "tv_note"}) {
        EXPECT_EQ(view(name, "textview"), nullptr) << name;
    }
    EXPECT_EQ(view("iv_cover", "imageview"), nullptr);
    EXPECT_EQ(view("pb_track", "progress_bar"), nullptr);
    EXPECT_EQ(view("nv_time", "numview"), nullptr);
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"vg_home", "vg_status"}));
    EXPECT_EQ(layout->records, records);
    EXPECT_EQ(qn_list_get_count(layout->frame_registry), frames);
    for (size_t i = 0; i < std::size(lists); ++i) EXPECT_EQ(count(lists[i]), before[i]) << i;
    draw_all();

    // The names are free again, and the ids of the removed elements are given out again.
    add("page.view");
    auto* again = node<qn_layout_viewgroup_node>(layout.get(), "vg_header", "viewgroup");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, header_id);
    // The title must hang under the header made by the second load, not under a widget of the
    // first.
    EXPECT_EQ(view("tv_title", "textview")->parent, again->view);
}

// A name that is not found counts as success with nothing done, while a null name or layout is an
// error. None of the three may change the record total.
TEST_F(LayoutLookup, RemovalOfWhatIsNotThere) {
    const int32_t records = layout->records;
    EXPECT_EQ(qn_layout_remove_viewgroup(layout.get(), "vg_nowhere"), 0);
    EXPECT_EQ(qn_layout_remove_viewgroup(layout.get(), nullptr), -1);
    EXPECT_EQ(qn_layout_remove_viewgroup(nullptr, "vg_home"), -1);
    EXPECT_EQ(layout->records, records);

    add("elements.view");
    // A "not_create" group has nothing to remove: its record stays.
    EXPECT_EQ(qn_layout_remove_viewgroup(layout.get(), "vg_none"), 0);
    EXPECT_NE(qn_layout_find_node(layout.get(), "vg_none", "viewgroup"), nullptr);
}

TEST_F(LayoutLookup, TheWidgetPassedIsTheOneRemovedWhenNamesRepeat) {
    add("page.view");
    add("page.view");  // the same names again, without a suffix
    // With repeated names the lookup by name gives the older record, so the newer one has to be
    // fetched as the last of its kind.
    auto* older = node<qn_layout_viewgroup_node>(layout.get(), "vg_page", "viewgroup");
    auto* newer =
        static_cast<qn_layout_viewgroup_node*>(qn_layout_last_node(layout.get(), "viewgroup"));
    ASSERT_NE(older, newer);
    // Both widget pointers are saved now, since the newer record can't be read once its tree is
    // removed.
    qn_view* kept = older->view;
    qn_view* gone = newer->view;
    qn_view* kept_song = view("tv_song", "textview");
    ASSERT_EQ(kept_song->parent, kept);

    // The widget is detached first, while its parent pointer can still be read. Otherwise the
    // parent would keep a child that the next call destroys.
    ASSERT_EQ(qn_viewgroup_remove_child(gone->parent, gone), 0);
    qn_layout_remove_tree(layout.get(), gone);

    EXPECT_EQ(view("vg_page", "viewgroup"), kept);
    EXPECT_EQ(view("tv_song", "textview"), kept_song);
    EXPECT_EQ(kept_song->parent, kept);
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"vg_home", "vg_status", "vg_page"}));
    EXPECT_EQ(child(root, 2), kept);
    draw_all();
}

TEST_F(LayoutLookup, WidgetsMadeByCodeAreLeftToTheirOwner) {
    add("page.view");
    auto* bar = reinterpret_cast<qn_progress_bar*>(view("pb_track", "progress_bar"));
    ASSERT_NE(bar, nullptr);
    const int32_t records = layout->records;
    // The bar's own image views have no records of their own.
    EXPECT_EQ(qn_layout_remove_view(layout.get(), &bar->cursor_view->base), -1);
    EXPECT_EQ(qn_layout_remove_view(layout.get(), &bar->left_label->base), -1);
    EXPECT_EQ(layout->records, records);
    qn_view* made = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_viewgroup"));
    std::snprintf(made->name, sizeof made->name, "vg_page");  // even under a layout name
    // The match is by widget pointer: a name shared with a layout element doesn't make this widget
    // the layout's, and the real "vg_page" must survive the call.
    EXPECT_EQ(qn_layout_remove_view(layout.get(), made), -1);
    EXPECT_NE(view("vg_page", "viewgroup"), nullptr);
    // The refused removal left the widget alive, so the test that created it destroys it.
    qn_class_destroy_object(made);

    // Removing the bar's subtree removes its record; the bar takes its children with it.
    ASSERT_EQ(qn_viewgroup_remove_child(bar->base.parent, &bar->base), 0);
    qn_layout_remove_tree(layout.get(), &bar->base);
    EXPECT_EQ(view("pb_track", "progress_bar"), nullptr);
    // Exactly one record goes, because the bar's inner views never had any.
    EXPECT_EQ(layout->records, records - 1);
}

TEST_F(LayoutLookup, ListLocksKeepOtherThreadsOut) {
    // An unknown kind is reported as success by both calls.
    EXPECT_EQ(qn_layout_lock(layout.get(), "bogus", __FILE__, __LINE__), 0);  // takes nothing
    EXPECT_EQ(qn_layout_unlock(layout.get(), "bogus"), 0);

    ASSERT_EQ(layout->lock(layout.get(), "viewgroup", __FILE__, __LINE__), 0);
    // Atomic because the reader thread writes it while this thread reads it.
    std::atomic<bool> found{false};
    std::thread reader(
        [&] { found = qn_layout_find_view(layout.get(), "vg_home", "viewgroup") != nullptr; });
    // A textview lookup does not wait for the view-group lock.
    EXPECT_NE(qn_layout_find_view(layout.get(), "tv_status_clock", "textview"), nullptr);
    // Gives the reader time to reach the lock. A reader that starts late also leaves found false,
    // so slow scheduling can't fail the check below.
    qn_sleep(50);
    // This must not be an ASSERT: returning here would destroy a std::thread that is still
    // joinable, which ends the whole program.
    EXPECT_FALSE(found);
    layout->unlock(layout.get(), "viewgroup");
    // The unlock has to come before the join, or this thread would wait for a reader that is
    // waiting for the lock.
    reader.join();
    EXPECT_TRUE(found);
}

}  // namespace
