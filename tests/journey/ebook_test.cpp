// The e-book reader: the side menu's Books, the book update and the list of all books; a book
// opened, paged forward by a tap and a swipe and back by a tap, closed by Back and opened again
// at the page it was left on; the bookmark menu of a long press against its reference, a
// bookmark added and the bookmark list; the book list left by Back and by its swipe; a book of
// the book folder opened over the folder. A book whose words stand apart by runs of spaces
// shows no line starting with a space.
#include <algorithm>
#include <fstream>

#include "tests/journey/journey.h"

namespace {

constexpr int kBooksEntryY = 380;  // the side menu at its end
constexpr int kBookMenuRowY[] = {108, 172, 236, 300, 364};
constexpr int kFirstBookY = 120;
constexpr int kBackKey = 27;
constexpr const char* kSwipeRight = "drag 40 300 330 300 300 8";
// The text of the page, below the title bars.
constexpr int kPage[] = {0, 88, 360, 392};
constexpr int kTitle[] = {40, 40, 200, 40};
constexpr int kProgress[] = {240, 40, 80, 40};
// The bookmark menu, a dialog in the middle of the screen, and its first two buttons.
constexpr int kMenu[] = {24, 168, 312, 144};
constexpr int kAddMark[] = {76, 240};
constexpr int kMarkList[] = {180, 240};

int differs(const qn_test::image& a, const qn_test::image& b, const int (&r)[4]) {
    return qn_journey::changed_pixels(a, b, r[0], r[1], r[2], r[3]);
}

int page_change(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, kPage[0], kPage[1], kPage[2], kPage[3]);
}

bool open_reader(qn_journey::player& p) {
    p.tap(150, kFirstBookY);
    return p.wait_log("qn_listview_create vg_listview_book a:\\book\\Harbour Tales.txt");
}

}  // namespace

TEST(Journey, EbookReader) {
    qn_journey::tree tree("ebook");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));

    qn_journey::open_side_menu_at_end(p);
    p.tap(150, kBooksEntryY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_main_book"));
    p.shot("book_menu");
    // The books of the card are found by the menu's own update.
    p.tap(150, kBookMenuRowY[0]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_music_update"));
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_music_update"));
    p.tap(150, kBookMenuRowY[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_book_list"));
    const qn_test::image books = p.shot("book_list");

    ASSERT_TRUE(open_reader(p));
    const qn_test::image first = p.shot("reader");
    EXPECT_GT(qn_journey::drawn_pixels(first, kPage[0], kPage[1], kPage[2], kPage[3]), 2000);
    p.tap(320, 300);  // the right of the page: forward
    const qn_test::image second = p.shot("reader_tap_forward");
    EXPECT_GT(page_change(first, second), 2000);
    // The reader's own title bar is in view, over the book list's: the book's name, and the
    // progress that follows the page.
    EXPECT_GT(differs(books, first, kTitle), 500) << "the book list's title bar covers the reader's";
    EXPECT_GT(differs(first, second, kProgress), 20);
    p.send("drag 250 300 200 300 100 3");  // a short swipe to the left: forward
    const qn_test::image third = p.shot("reader_swipe_forward");
    EXPECT_GT(page_change(second, third), 2000);
    p.tap(40, 300);  // the left of the page: back
    const qn_test::image back = p.shot("reader_tap_back");
    EXPECT_EQ(page_change(second, back), 0);

    // Closed by Back, opened again: the same page.
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("back closes vg_set_sub_back_orlo"));
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_book\n"));
    EXPECT_LT(page_change(books, p.shot("reader_closed")), 300);
    ASSERT_TRUE(open_reader(p));
    EXPECT_EQ(page_change(second, p.shot("reader_reopened")), 0);

    // A long press brings the bookmark menu.
    p.send("tap 180 300 1200");
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_bookmark_menu"));
    const qn_test::image menu = p.shot("bookmark_menu");
    std::vector<uint32_t> part;
    for (int y = kMenu[1]; y < kMenu[1] + kMenu[3]; ++y)
        for (int x = kMenu[0]; x < kMenu[0] + kMenu[2]; ++x) part.push_back(menu.pixels[y * 360 + x]);
    EXPECT_TRUE(qn_test::matches_reference("journey_bookmark_menu", part.data(), kMenu[2],
                                           kMenu[3], kMenu[2]));
    p.tap(kAddMark[0], kAddMark[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_add_success"));
    p.shot("bookmark_added");
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_add_success"));
    p.send("tap 180 300 1200");
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_bookmark_menu"));
    p.tap(kMarkList[0], kMarkList[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_bookmark"));
    p.shot("bookmark_list");
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_bookmark"));
    p.shot("bookmark_list_closed");

    // The reader, then the book list by Back; the book list again, left by its swipe.
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_book\n"));
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_book_list"));
    const qn_test::image menu_again = p.shot("book_list_back");
    p.tap(150, kBookMenuRowY[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_book_list"));
    p.shot("book_list_again");
    p.send(kSwipeRight);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_book_list"));
    EXPECT_LT(qn_journey::screen_change(menu_again, p.shot("book_list_swiped")), 300);

    // The book folder lists the card's books; a book tapped there opens the reader over it, and
    // Back shows the folder again. Neither the folder's rows nor the book ask the music player
    // about the book.
    const size_t folder_from = p.log().size();
    p.tap(150, kBookMenuRowY[3]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer a:\\book\\*"));
    const qn_test::image folder = p.shot("book_folder");
    p.tap(150, kFirstBookY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_book a:\\book\\Harbour Tales.txt"));
    const qn_test::image from_folder = p.shot("book_folder_reader");
    EXPECT_EQ(page_change(second, from_folder), 0) << "the reader at the page it was left on";
    EXPECT_GT(page_change(folder, from_folder), 2000) << "the folder's list covers the reader";
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_book\n"));
    EXPECT_LT(page_change(folder, p.shot("book_folder_back")), 300);
    EXPECT_EQ(p.quit(), 0);
    EXPECT_EQ(p.log().find("sa_get_info", folder_from), std::string::npos)
        << "the book went to the music player";
}

// Every line of the page starts with the same word ("wave"): where a line starts with a space,
// its first ink stands right of the others'.
TEST(Journey, EbookStartsNoLineWithASpace) {
    qn_journey::tree tree("ebook_spaces");
    ASSERT_TRUE(tree.staged());
    {
        qn_journey::fs::create_directories(tree.data("sys/book"));
        std::ofstream book(tree.data("sys/book/Waves.txt"), std::ios::binary);
        for (int i = 0; i < 400; ++i) book << "wave" << std::string(size_t(1 + i * 5 % 7), ' ');
        book << "\n";
    }
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    qn_journey::open_side_menu_at_end(p);
    p.tap(150, kBooksEntryY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_main_book"));
    p.tap(150, kBookMenuRowY[3]);  // the book folder
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer a:\\book\\*"));
    p.tap(150, kFirstBookY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_book a:\\book\\Waves.txt"));
    const qn_test::image page = p.shot("spaced_reader");
    ASSERT_FALSE(page.pixels.empty());

    const uint32_t paper = page.pixels[size_t(kPage[1]) * 360 + 2] & 0xFFFFFFu;
    auto first_ink = [&](int y) {
        for (int x = 0; x < 360; ++x)
            if ((page.pixels[size_t(y) * 360 + x] & 0xFFFFFFu) != paper) return x;
        return -1;
    };
    std::vector<int> starts;  // the first ink of each text line, top down
    int line_start = -1;
    for (int y = kPage[1]; y <= kPage[1] + kPage[3]; ++y) {
        const int x = y < kPage[1] + kPage[3] ? first_ink(y) : -1;
        if (x >= 0) {
            line_start = line_start < 0 ? x : std::min(line_start, x);
        } else if (line_start >= 0) {
            starts.push_back(line_start);
            line_start = -1;
        }
    }
    ASSERT_GE(starts.size(), 8u);
    const auto [left, right] = std::minmax_element(starts.begin(), starts.end());
    EXPECT_LE(*right - *left, 1) << "a line starts " << *right - *left << " px further right";
    EXPECT_EQ(p.quit(), 0);
}
