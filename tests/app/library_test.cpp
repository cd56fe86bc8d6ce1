// The library pages, the empty-list notices and the sort order dialog over the staged theme:
// the music tabs open both pages side by side, a sideways drag moves both with the underline,
// a row opens its list and closes the pages, nothing answers while a snap runs; the notices'
// texts, pictures and update row; the sort order kept per category and the dialog's confirm,
// restore and reopen rules.
#include <filesystem>
#include <string>

#include "app/labels/labels.h"
#include "app/library/library.h"
#include "app/tabbar/tabbar.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/app/topbar_fixture.h"
#include "tests/listview/list_slots.h"
#include "tests/support/wait.h"

namespace {

using namespace topbar_test;

// Runs the tab bar, library pages, notices and sort dialog against a list registry owned by the
// tests. g_head is the shared state: the head of a ring linking the open list views, handed out by
// kRegistry, emptied by the bar service and read by the tests to see which lists remain.
// LibraryTest installs the hooks, opens the bar and offers helpers that find views by layout name
// and call their gesture handlers directly. OrderByTest adds the steps for the sort dialog, where
// closing and freeing are separate and reap() has to follow a close.
qn_listview_entry g_head;
// Each activity gets the same head, and lock and unlock merely report 0, so the ring is meant for
// use from one thread.
const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

qn_bar_services make_services() {
    qn_bar_services s{};
    // The loop ends because destroying a list view takes its entry out of the ring. Reading
    // g_head.next afresh each time avoids holding a pointer into an entry that has just been
    // destroyed.
    s.listview_destroy_current = [](qn_activity*) {
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
    };
    s.library_pages_open = qn_library_pages_open;
    return s;
}
const qn_bar_services kServices = make_services();

// Null gives an empty string, which lets a null key be used in a failure message.
std::string narrow(const char16_t* text) {
    char out[520] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

class LibraryTest : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        qn_touch_listview_register();
        // An empty ring is a head pointing to itself. Static storage starts with null links, and
        // the loops that compare next with &g_head would follow them, so this comes before the
        // hooks are installed.
        g_head.next = g_head.prev = &g_head;
        qn_listview_registry_set_hooks(&kRegistry);
        qn_bar_set_services(&kServices);
        qn_label_reset_groups();
        open_page();
        ::testing::internal::CaptureStdout();
        bar = qn_module_label_create(a, "orlo_module_label");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override {
        close_all();
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_bar_set_services(nullptr);
        // The hooks go only after the remaining lists are destroyed, because those lists are
        // linked through the head the hooks supply.
        qn_listview_registry_set_hooks(nullptr);
        qn_label_reset_groups();
        qn_touch_listview_unregister();
        TopbarTest::TearDown();
        // The fonts outlast the base fixture's views and are freed before the two font modules are
        // unregistered, the reverse of the order in SetUp.
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    qn_view* find(const char* name, const char* kind) {
        return qn_layout_find_view(a->layout, name, kind);
    }
    // Climbs from the view through its parents until a name matches one of the activity's open
    // views. The nearest match wins, and null comes back when no ancestor is an open view.
    wmt_view* layer_of(qn_view* v) {
        wmt_view* layer = nullptr;
        for (qn_view* up = v; up && !layer; up = up->parent) layer = qn_activity_find_view(a, up->name);
        return layer;
    }
    // Any type other than click or down runs the up handler. The result is -1 both for a missing
    // view and for a missing handler, but only the missing view fails the test. There is no hit
    // testing, so a view that is off the screen can still be reached.
    int32_t gesture(const char* name, const char* kind, int32_t type) {
        qn_view* v = find(name, kind);
        EXPECT_NE(v, nullptr) << name;
        if (!v) return -1;
        wmt_event e{};
        e.type = type;
        e.time = 1000;
        qn_view_gesture_fn fn = type == WMT_EV_GESTURE_CLICK ? v->gestures.click
                                : type == WMT_EV_ACTION_DOWN ? v->gestures.down
                                                             : v->gestures.up;
        ::testing::internal::CaptureStdout();
        const int32_t r = fn ? fn(v, layer_of(v), &e) : -1;
        ::testing::internal::GetCapturedStdout();
        return r;
    }
    void tap_tab(const char* tab) {
        gesture((std::string("module_label_iv_") + tab).c_str(), QN_LAYOUT_KIND_IMAGEVIEW,
                WMT_EV_GESTURE_CLICK);
    }
    void tap_row(const char* row) { gesture(row, QN_LAYOUT_KIND_IMAGEVIEW, WMT_EV_GESTURE_CLICK); }
    // The page has to be open, since its name is read at once to find the root view that holds the
    // drag handler. dx and dy are movements since the last event, and the caller starts a new
    // gesture by clearing drag_axis.
    void drag(wmt_view* page, int32_t dx, int32_t dy) {
        qn_view* root = find(page->name, QN_LAYOUT_KIND_VIEWGROUP);
        wmt_event e{};
        e.type = WMT_EV_GESTURE_DRAG;
        e.x = dx;
        e.y = dy;
        root->gestures.drag(root, page, &e);
    }
    // Looked up anew on each call, so null is how a test sees that the page has been closed.
    wmt_view* category() { return qn_activity_find_view(a, "vg_main_category_orlo"); }
    wmt_view* songs() { return qn_activity_find_view(a, "vg_main_songlist_orlo"); }
    qn_imageview* line() {
        return reinterpret_cast<qn_imageview*>(find("module_label_iv_line", QN_LAYOUT_KIND_IMAGEVIEW));
    }
    // Pages that are closed are null and skipped; the others are invalidated over the whole
    // screen, so the picture does not depend on what earlier steps had redrawn. Alpha is set to
    // full before comparing.
    void expect_picture(const std::string& name) {
        const wmt_rect all = {0, 0, 360, 480};
        for (wmt_view* v : {page, bar->view, category(), songs()})
            if (v) qn_view_invalidate_rect(v, &all, 0);
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        EXPECT_TRUE(qn_test::matches_reference(name, opaque.data(), 360, 480, 360));
    }
    qn_listview* listview(const char* name) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, name, &lv);
        return lv;
    }
    qn_activity_hooks hooks{};
    qn_module_label* bar = nullptr;
    listview_test::one_row_lists lists_;
};

TEST_F(LibraryTest, TheMusicTabShowsBothPagesAndADragMovesBothWithTheUnderline) {
    tap_tab("local_music");
    ASSERT_NE(category(), nullptr);
    ASSERT_NE(songs(), nullptr);
    EXPECT_EQ(category()->x, 0);
    EXPECT_EQ(songs()->x, 360);
    // The underline stands under the icon of the page in place, and halfway while both slide.
    const int32_t music_x = find("module_label_iv_local_music", QN_LAYOUT_KIND_IMAGEVIEW)->rect.x;
    // Both icon positions come from the layout, so the checks on the underline hold wherever the
    // theme places the tabs.
    const int32_t lists_x = find("module_label_iv_songs_list", QN_LAYOUT_KIND_IMAGEVIEW)->rect.x;
    EXPECT_EQ(line()->base.rect.x, music_x);
    EXPECT_EQ(a->pull.enabled, 0) << "the category page turns the pull menus off";
    expect_picture("library_category_page");

    a->drag_axis = 0;
    // The 4 upward or downward is outweighed by 180 sideways, so the axis is horizontal. Both
    // pages shift by -180, from 0 and 360 to -180 and 180, and the underline stands at the mean of
    // the two icon positions.
    drag(category(), -180, 4);
    EXPECT_EQ(category()->x, -180);
    EXPECT_EQ(songs()->x, 180);
    EXPECT_EQ(line()->base.rect.x, (music_x + lists_x) / 2);
    // Unclamped this would be -180 - 500 = -680. The pages stop at -360 and 0, keeping one screen
    // width between them.
    drag(category(), -500, 0);
    EXPECT_EQ(category()->x, -360) << "clamped to the page's range";
    EXPECT_EQ(songs()->x, 0);
    EXPECT_EQ(line()->base.rect.x, lists_x);
    expect_picture("library_songlist_page");

    // Upright on the page in place: the page moves up within its range, not sideways.
    a->drag_axis = 0;
    drag(songs(), 5, -30);
    EXPECT_EQ(songs()->x, 0);
    EXPECT_EQ(songs()->y, 80 - 30);
    // Same gesture, opposite way: y returns from 50 to 80, the value checked again after the next
    // drags.
    drag(songs(), 0, 30);
    // A drag that starts upright on a page pushed halfway sideways moves the pages sideways.
    a->drag_axis = 0;
    // Sets up the halfway state: the song-list page goes from 0 to 180 and the category page from
    // -360 to -180.
    drag(songs(), 180, 0);
    a->drag_axis = 0;
    // 90 outweighs 20, which would normally pick the upright axis. With the pages between two
    // places the 20 is applied sideways instead, giving 200 and -160, and y stays at 80.
    drag(songs(), 20, 90);
    EXPECT_EQ(songs()->x, 200);
    EXPECT_EQ(category()->x, -160);
    EXPECT_EQ(songs()->y, 80);
    // Equal distances choose no axis and move nothing.
    a->drag_axis = 0;
    drag(songs(), 30, 30);
    EXPECT_EQ(songs()->x, 200);

    // The songs-list tab brings the song-list page in place.
    tap_tab("songs_list");
    // Checked straight after the tap, with no wait: the pages stood at 200 and -160, and the tab
    // puts them in place at once.
    EXPECT_EQ(songs()->x, 0);
    EXPECT_EQ(category()->x, -360);
}

TEST_F(LibraryTest, ARowOpensItsListAndClosesBothPages) {
    struct row {
        const char* tab;
        const char* view;
        const char* list;
        const char* key;
        const char* label_bar;
    } const rows[] = {
        {"local_music", "main_category_iv_all", "vg_listview_all", "all", "vg_category_label_orlo"},
        {"local_music", "main_category_iv_album", "vg_listview_album", "album", "vg_category_label_orlo"},
        {"songs_list", "main_songlist_iv_recent", "vg_listview_history", "history",
         "vg_songlist_label_orlo"},
        {"songs_list", "main_songlist_iv_playlist", "vg_listview_m3u", "m3u", "vg_songlist_label_orlo"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.view);
        // The row tapped in the previous pass closed both pages, so each pass opens them again
        // through its tab.
        tap_tab(r.tab);
        ASSERT_NE(category(), nullptr);
        tap_row(r.view);
        EXPECT_EQ(category(), nullptr);
        EXPECT_EQ(songs(), nullptr);
        qn_listview* lv = listview(r.list);
        ASSERT_NE(lv, nullptr);
        EXPECT_EQ(narrow(lv->key), r.key);
        // Head to entry and back to head means exactly one list is open. From the second pass on,
        // this shows that the list of the pass before was destroyed.
        EXPECT_EQ(g_head.next->next, &g_head) << "every other list was closed";
        EXPECT_NE(qn_activity_find_view(a, r.label_bar), nullptr);
        EXPECT_EQ(a->pull.enabled, 1);
        EXPECT_EQ(line()->base.hidden, 1) << "the underline goes with the pages";
    }
}

TEST_F(LibraryTest, FormatsOnAnEmptyLibraryAndTapsDuringASnapDoNothing) {
    tap_tab("local_music");
    // With no formats to list, the tap raises a notice asking for an update instead of opening a
    // list, and the pages are not closed as they are for other rows.
    tap_row("main_category_iv_format");
    qn_touch_dialog* d = nullptr;
    EXPECT_EQ(qn_touch_dialog_find("update_please", &d), 1);
    EXPECT_EQ(listview("vg_listview_main_format"), nullptr);
    EXPECT_NE(category(), nullptr) << "both pages stay";

    ASSERT_EQ(wmt_scene_scroll_start(a->scene, category(), 1000, -100, 0, 360), 0);
    // The checks below mean something only while the scroll is still running.
    ASSERT_FALSE(wmt_scene_scroll_finished(a->scene));
    gesture("main_category_iv_all", QN_LAYOUT_KIND_IMAGEVIEW, WMT_EV_ACTION_DOWN);
    EXPECT_EQ(find("main_category_iv_all", QN_LAYOUT_KIND_IMAGEVIEW)->highlight, 0);
    tap_row("main_category_iv_all");
    EXPECT_EQ(listview("vg_listview_all"), nullptr);
    EXPECT_NE(category(), nullptr);
    wmt_scene_scroll_abort(a->scene);
    // The same press as before, now with the scroll aborted, lights the row. That shows the
    // running snap was what held it back, not a missing handler.
    gesture("main_category_iv_all", QN_LAYOUT_KIND_IMAGEVIEW, WMT_EV_ACTION_DOWN);
    EXPECT_EQ(find("main_category_iv_all", QN_LAYOUT_KIND_IMAGEVIEW)->highlight, 1);
}

TEST(LibraryKeys, SortCategoryOfAKey) {
    const struct {
        const char16_t* key;
        int32_t category;
    } rows[] = {{u"all", 0},     {u"artist", 1},           {u"album", 2},    {u"genre", 3},
                {u"a:\\music\\*", 4}, {u"b:\\*", 4},       {u"c:\\x\\*", 4}, {u"A:\\music\\*", 13},
                {u"search", 13}, {u"collect", 13},         {u"d:\\*", 13},   {nullptr, 13}};
    // 0 to 4 are the categories that keep an order, and 13 is the answer for a key without one.
    // Folder keys match by a lower-case drive letter from a to c, so "a:\music\*" gives 4 while
    // "A:\music\*" and "d:\*" give 13. A null key is accepted and also gives 13.
    for (const auto& r : rows) EXPECT_EQ(qn_sort_category_of_key(r.key), r.category) << narrow(r.key);
}

TEST_F(LibraryTest, NoticesTextsPicturesAndTheWhereSongsRow) {
    // The last argument picks both text and picture: "noradio" uses pictures[1], "nomusic" further
    // down uses pictures[0].
    qn_library_notice* radio = qn_exception_create(a, "orlo_exception", "noradio");
    ASSERT_NE(radio, nullptr);
    auto* text = reinterpret_cast<qn_textview*>(find("exception_tv_no_music", QN_LAYOUT_KIND_TEXTVIEW));
    auto* image = reinterpret_cast<qn_imageview*>(find("exception_iv_no_music", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(narrow(text->text), "No radio stations");
    EXPECT_EQ(image->image, image->pictures[1]);
    qn_exception_set_text(a, "");
    EXPECT_EQ(narrow(text->text), "");
    qn_activity_close_view(a, "vg_exception_orlo");

    // A view name other than the notice's own creates nothing and returns null.
    EXPECT_EQ(qn_exception_create(a, "orlo_nothing", "nomusic"), nullptr);
    qn_library_notice* music = qn_exception_create(a, "orlo_exception", "nomusic");
    ASSERT_NE(music, nullptr);
    text = reinterpret_cast<qn_textview*>(find("exception_tv_no_music", QN_LAYOUT_KIND_TEXTVIEW));
    // The earlier pointers belonged to the notice that was closed, so the views are looked up
    // again in the new one.
    image = reinterpret_cast<qn_imageview*>(find("exception_iv_no_music", QN_LAYOUT_KIND_IMAGEVIEW));
    EXPECT_EQ(image->image, image->pictures[0]);
    // The notice stands over a list; here over nothing but the tab bar.
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_backdrop");
    ::testing::internal::GetCapturedStdout();
    const wmt_rect all = {0, 0, 360, 480};
    qn_view_invalidate_rect(music->view, &all, 0);
    render();
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    EXPECT_TRUE(qn_test::matches_reference("library_no_music", opaque.data(), 360, 480, 360));
    qn_activity_close_view(a, "vg_exception_orlo");

    qn_listview* lv = qn_listview_create(a, "vg_listview_all", u"all");
    ASSERT_NE(lv, nullptr);
    // Called directly, the where-songs view needs a list to belong to and returns null without
    // one.
    EXPECT_EQ(qn_where_songs_create(a, "orlo_where_songs", nullptr), nullptr);
    qn_library_notice* where = qn_where_songs_create(a, "orlo_where_songs", lv);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(qn_where_songs_create(a, "orlo_where_songs", lv), nullptr) << "one at a time";
    // Without a memory card the update row only says so.
    std::filesystem::remove_all(tree.path("sys"));
    gesture("where_songs_vg_update", QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_GESTURE_CLICK);
    qn_touch_dialog* d = nullptr;
    EXPECT_EQ(qn_touch_dialog_find("no_tf", &d), 1);
    // The missing card has to stop the update before its own dialog appears, so the absence of
    // "music_update" matters as much as the notice.
    EXPECT_EQ(qn_touch_dialog_find("music_update", &d), 0);
    qn_activity_close_view(a, "vg_where_songs_orlo");
    EXPECT_EQ(qn_activity_find_view(a, "vg_where_songs_orlo"), nullptr);

    // Through the list framework's hook, for a list that could not fill and is being freed:
    // the view stands where its layout puts it.
    ::testing::internal::CaptureStdout();
    // The list goes first, so the notice has none to refer to. The direct call with a null list
    // was refused above, while this road opens the view all the same.
    qn_listview_destroy(lv);
    qn_view* opened = qn_library_open_notice(a, "orlo_where_songs", "");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(opened, nullptr);
    wmt_view* shown = qn_activity_find_view(a, "vg_where_songs_orlo");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->y, 120);
    qn_activity_close_view(a, "vg_where_songs_orlo");
}

// The dialog's rows as a finger reaches them.
class OrderByTest : public LibraryTest {
protected:
    void click(const char* row) {
        gesture(row, QN_LAYOUT_KIND_VIEWGROUP, WMT_EV_GESTURE_CLICK);
    }
    // Leaves the dialog without its back row, which is the cancelling way out. It only starts the
    // closing; reap() sees the dialog freed. Does nothing when no dialog is open.
    void close_dialog() {
        qn_touch_dialog* d = nullptr;
        if (qn_touch_dialog_find("order_by", &d) != 1) return;
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE, 0);
        ::testing::internal::GetCapturedStdout();
    }
    // Closing takes a while, so a single reap may come too early. Each round looks the dialog up
    // first and reaps only while it is still listed, until the look-up fails or the wait runs out.
    void reap() {
        ::testing::internal::CaptureStdout();
        const bool gone = qn_test::eventually([] {
            qn_touch_dialog* d = nullptr;
            if (qn_touch_dialog_find("order_by", &d) != 1) return true;
            qn_touch_dialog_reap();
            return false;
        });
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(gone) << "the closing dialog was never freed";
    }
    // -1 means the mark's view does not exist, so a 0 shows a mark that is there but unlit.
    int32_t marked(const char* mark) {
        auto* iv = reinterpret_cast<qn_imageview*>(find(mark, QN_LAYOUT_KIND_IMAGEVIEW));
        return iv ? iv->focus : -1;
    }
    qn_touch_dialog* show(const char16_t* key) {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog* d = qn_order_by_show(a, key);
        ::testing::internal::GetCapturedStdout();
        return d;
    }
};

TEST_F(OrderByTest, ConfirmKeepsAndReopensOtherClosesRestore) {
    // The order outlives a dialog, so the test starts from a known one, 0, the order by name.
    qn_sort_order_set(u"album", 0);
    ASSERT_NE(qn_listview_create(a, "vg_listview_album", u"album"), nullptr);
    qn_listview* before = listview("vg_listview_album");
    ASSERT_NE(show(u"album"), nullptr);
    EXPECT_EQ(show(u"album"), show(u"album")) << "the open dialog is answered";
    EXPECT_EQ(marked("order_by_name_iv_select"), 1);
    click("order_by_ctime_desc_vg");
    EXPECT_EQ(qn_sort_order_get(u"album"), 4) << "the order changes at once";
    EXPECT_EQ(marked("order_by_ctime_desc_iv_select"), 1);
    EXPECT_EQ(marked("order_by_name_iv_select"), 0);
    click("order_by_vg_back");
    reap();
    // The same order read by category number: "album" is category 2, and newest first is stored as
    // 4.
    EXPECT_EQ(qn_listview_get_sort_mode(2), 4);
    qn_listview* after = listview("vg_listview_album");
    ASSERT_NE(after, nullptr);
    // The first list view has been destroyed by now, so its address may be compared but not
    // followed.
    EXPECT_NE(after, before) << "closed and created again";

    // Left any other way: the order at opening comes back and nothing is reopened.
    ASSERT_NE(show(u"album"), nullptr);
    click("order_by_name_vg");
    EXPECT_EQ(qn_sort_order_get(u"album"), 0);
    // The tap on the name row has already changed the stored order from 4 to 0. Closing without
    // the back row has to bring back 4, the order held when the dialog opened, not the 0 the test
    // began with.
    close_dialog();
    reap();
    EXPECT_EQ(qn_sort_order_get(u"album"), 4);
    EXPECT_EQ(listview("vg_listview_album"), after);

    // Confirm without a change reopens nothing.
    ASSERT_NE(show(u"album"), nullptr);
    // The order at opening and at confirming are both 4, so the list view has to be the very same
    // object afterwards.
    click("order_by_vg_back");
    reap();
    EXPECT_EQ(listview("vg_listview_album"), after);
}

TEST_F(OrderByTest, FolderKeysStoredMarksAndNoCreationTimes) {
    // A folder list: stored, never reopened.
    ASSERT_NE(show(u"a:\\music\\*"), nullptr);
    click("order_by_ctime_asc_vg");
    click("order_by_vg_back");
    reap();
    // Folder keys share category 4, whatever the path; oldest first is stored as 3.
    EXPECT_EQ(qn_listview_get_sort_mode(4), 3);
    EXPECT_EQ(listview("vg_listview_all"), nullptr);

    // A stored value without a row of its own marks nothing.
    qn_listview_set_sort_mode(1, 5);
    ASSERT_NE(show(u"artist"), nullptr);
    for (const char* mark : {"order_by_name_iv_select", "order_by_ctime_asc_iv_select",
                             "order_by_ctime_desc_iv_select"})
        EXPECT_EQ(marked(mark), 0) << mark;
    close_dialog();
    reap();

    // A key without a category: rows do nothing.
    ASSERT_NE(show(u"collect"), nullptr);
    click("order_by_ctime_asc_vg");
    // The dialog opens for such a key, but there is nowhere to keep an order: reading it gives -1
    // and the tapped row's mark stays unlit.
    EXPECT_EQ(qn_sort_order_get(u"collect"), -1);
    EXPECT_EQ(marked("order_by_ctime_asc_iv_select"), 0);
    close_dialog();
    reap();

    // All songs without creation times: "update_please" and nothing changes.
    qn_sort_order_set(u"all", 0);
    ASSERT_NE(show(u"all"), nullptr);
    click("order_by_ctime_desc_vg");
    // No close comes before this reap, because the tap itself has to start closing the dialog when
    // it is refused.
    reap();
    qn_touch_dialog* d = nullptr;
    EXPECT_EQ(qn_touch_dialog_find("order_by", &d), 0);
    EXPECT_EQ(qn_touch_dialog_find("update_please", &d), 1);
    EXPECT_EQ(qn_sort_order_get(u"all"), 0);
}

}  // namespace
