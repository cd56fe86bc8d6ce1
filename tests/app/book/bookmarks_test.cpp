// The bookmark menu over an open reader (a line marked twice is refused, the list opens, a
// tapped bookmark reopens the reader at its line, removing the only bookmark closes the list,
// the favourite toggles and rebuilds the favourites only on removal) and the book remove
// dialog (the explorer's always deletes the file, the book list's keeps it with the box clear,
// a file that cannot go keeps its row).
#include <filesystem>

#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "quarn/graphics/gesture.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"
#include "tests/app/book/book_fixture.h"

namespace book_test {
namespace {

class Bookmarks : public BookBench {
protected:
    void menu() {
        ::testing::internal::CaptureStdout();
        qn_bookmark_menu_dialog_show(a);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(shown("bookmark_menu"));
    }
    std::u16string book(int32_t lines) { return write_book("marks.txt", encode(numbered_lines(lines), encoding::utf8)); }
};

TEST_F(Bookmarks, MarkListReopenAndRemoveTheOnlyBookmark) {
    const std::u16string path = book(60);
    qn_listview* lv = open_reader(path);
    ASSERT_NE(lv, nullptr);
    draw_screen(lv);

    menu();
    ::testing::internal::CaptureStdout();
    qn_touch_dialog_close_all();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shown("bookmark_menu")) << "the close-all request leaves the menu open";
    click("bookmark_menu", "bookmark_menu_iv_addbookmark", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_TRUE(shown("add_success"));
    settle(false);
    EXPECT_FALSE(shown("bookmark_menu")) << "adding closes the menu";
    menu();
    click("bookmark_menu", "bookmark_menu_iv_addbookmark", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_TRUE(shown("add_repeat")) << "the same top line twice";
    settle();

    // Read on to line 21, then jump back through the list to the bookmark on line 1.
    qn_book_reader_set_scroll_y(lv, qn_book_reader_scroll_y(lv) + 20 * lv->row_height);
    ASSERT_EQ(top_line(lv), 21);
    menu();
    click("bookmark_menu", "bookmark_menu_iv_bookmark", QN_LAYOUT_KIND_IMAGEVIEW);
    qn_listview* marks = list(QN_BOOKMARK_LIST);
    ASSERT_NE(marks, nullptr);
    EXPECT_NE(qn_settings_list_title_bar(marks), nullptr) << "the list has its own title bar";
    ::testing::internal::CaptureStdout();
    qn_bookmark_list_open_row(marks, 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(list(QN_BOOKMARK_LIST), nullptr) << "a tapped bookmark closes the list";
    lv = list(QN_BOOKMARK_LIST) ? nullptr : list(QN_BOOK_READER);
    ASSERT_NE(lv, nullptr);
    ASSERT_TRUE(wait_for([&] { return qn_list_is_ready(lv->root) == 1; }));
    EXPECT_EQ(top_line(lv), 1) << "the bookmark's line, not the one read last";

    // Removing the only bookmark closes the list and leaves the reader.
    ::testing::internal::CaptureStdout();
    qn_bookmark_list_open(a, (u"bookmark=1" + path).c_str());
    ::testing::internal::GetCapturedStdout();
    marks = list(QN_BOOKMARK_LIST);
    ASSERT_NE(marks, nullptr);
    ::testing::internal::CaptureStdout();
    qn_bookmark_row_menu(marks, 0);
    ::testing::internal::GetCapturedStdout();
    click("bookmark_remove", "bookmark_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_TRUE(shown("rm_success"));
    settle();
    EXPECT_EQ(qn_get_table_record_count((u"bookmark=1" + path).c_str()), 0);
    EXPECT_EQ(list(QN_BOOKMARK_LIST), nullptr);
    EXPECT_NE(list(QN_BOOK_READER), nullptr);

    // With no bookmark left the list does not open; the notice says why.
    menu();
    click("bookmark_menu", "bookmark_menu_iv_bookmark", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_TRUE(shown("no_song"));
    EXPECT_EQ(list(QN_BOOKMARK_LIST), nullptr);
}

TEST_F(Bookmarks, FavouriteToggledTwiceRebuildsTheFavouritesOnlyOnRemoval) {
    // Another favourite keeps the favourites list open through the toggles.
    const std::u16string other = write_book("other.txt", "x\r\n");
    qn_media_record r{};
    other.copy(r.path, 259);
    r.id = 1;
    qn_insert_record(30, nullptr, &r, 0);
    qn_listview* lv = open_reader(book(5));
    ASSERT_NE(lv, nullptr);
    ::testing::internal::CaptureStdout();
    qn_listview_create(a, "vg_listview_book_collect", u"book_collect");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(list("vg_listview_book_collect"), nullptr);
    const int32_t rows = list("vg_listview_book_collect")->touch->row_count;
    menu();
    auto* heart = reinterpret_cast<qn_imageview*>(
        view("bookmark_menu_iv_collect", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->get_state(heart), 0);
    click("bookmark_menu", "bookmark_menu_iv_collect", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_EQ(heart->get_state(heart), 1);
    EXPECT_TRUE(shown("bookmark_menu")) << "the favourite action keeps the menu";
    EXPECT_EQ(qn_get_table_record_count(u"book_collect"), 2);
    EXPECT_EQ(list("vg_listview_book_collect")->touch->row_count, rows) << "not rebuilt on adding";
    click("bookmark_menu", "bookmark_menu_iv_collect", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_EQ(heart->get_state(heart), 0);
    EXPECT_EQ(qn_get_table_record_count(u"book_collect"), 1);
    qn_listview* rebuilt = list("vg_listview_book_collect");
    ASSERT_NE(rebuilt, nullptr) << "rebuilt while a favourite is left";
    EXPECT_EQ(rebuilt->touch->row_count, 1);
}

TEST_F(Bookmarks, RemovingABook) {
    struct remove_case {
        const char* what;
        int32_t mode;
        bool clear_box;  // a click on the box before confirming
        bool stuck;      // the file cannot be deleted
        const char* notice;
        bool file_left, row_left;
    };
    const remove_case kCases[] = {
        {"explorer: the box cannot be cleared", 1, true, false, "rm_success", false, false},
        {"book list, box clear: the file stays", 0, false, false, "rm_success", true, false},
        {"book list, box ticked: the file goes", 0, true, false, "rm_success", false, false},
        {"a file that cannot go keeps its row", 1, false, true, "rm_fail", true, true},
    };
    for (const remove_case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.stuck ? "stuck.txt" : "gone.txt";
        std::u16string path;
        if (c.stuck) {
            // A folder that holds a file cannot be removed like a file.
            std::filesystem::create_directories(tree.path("sys/book/" + name));
            std::ofstream(tree.path("sys/book/" + name + "/inner")) << "x";
            path = u"a:\\book\\stuck.txt";
        } else {
            path = write_book(name, "text\r\n");
        }
        add_book(path, u"book");
        const int32_t before = qn_get_table_record_count(u"book");
        qn_media_record r{};
        path.copy(r.path, 259);
        ::testing::internal::CaptureStdout();
        qn_book_remove_dialog_show(a, &r, c.mode);
        ::testing::internal::GetCapturedStdout();
        if (c.clear_box) click("book_remove", "book_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW);
        click("book_remove", "book_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_TRUE(shown(c.notice));
        settle();
        EXPECT_EQ(std::filesystem::exists(tree.path("sys/book/" + name)), c.file_left);
        EXPECT_EQ(qn_get_table_record_count(u"book"), c.row_left ? before : before - 1);
        std::filesystem::remove_all(tree.path("sys/book/" + name));
        qn_delete_music_db(u"book", &r);
    }
}

}  // namespace
}  // namespace book_test
