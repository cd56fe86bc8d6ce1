// A book from the book folder: the side menu's Books, its "Book folder" row lists the card's book
// folder, and a tapped book opens the reader at its first page; Back closes the reader and then
// the folder.
#include "tests/journey/journey.h"

namespace {

constexpr int kBooksEntryY = 380;  // the side menu at its end
constexpr int kBookFolderRowY = 300;
constexpr int kFirstRowY = 120;
constexpr int kBackKey = 27;
constexpr int kPage[] = {0, 88, 360, 392};

}  // namespace

TEST(Journey, BookFromTheBookFolder) {
    qn_journey::tree tree("book_folder");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));

    qn_journey::open_side_menu_at_end(p);
    p.tap(150, kBooksEntryY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_main_book"));
    p.shot("book_menu");
    p.tap(150, kBookFolderRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer a:\\book\\*"));
    const qn_test::image folder = p.shot("book_folder");

    p.mark();
    p.tap(150, kFirstRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_book a:\\book\\Harbour Tales.txt"));
    const qn_test::image reader = p.shot("book_folder_reader");
    EXPECT_GT(qn_journey::drawn_pixels(reader, kPage[0], kPage[1], kPage[2], kPage[3]), 2000);
    EXPECT_GT(qn_journey::changed_pixels(folder, reader, kPage[0], kPage[1], kPage[2], kPage[3]), 2000);
    EXPECT_EQ(p.count_since_mark("sa_get_info"), 0u) << "the book was handed to the music player";

    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_book"));
    EXPECT_LT(qn_journey::changed_pixels(folder, p.shot("book_folder_back"), kPage[0], kPage[1],
                                         kPage[2], kPage[3]),
              300);
    EXPECT_EQ(p.quit(), 0);
}
