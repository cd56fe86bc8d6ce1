// The favourites, longer than one page of rows, flung to their end in multi-select: their last
// three rows ticked and deleted by the bar's delete button. The player goes on (the test build
// stops it at a view call made off the GUI thread, where the removal runs), and the favourites
// stay at their end with the rows that are left, not the notice of an empty list, although the
// page they showed there started past their new end.
#include "tests/journey/scrolled_lists.h"

namespace {

using scrolled_lists::kMultiBarY;
using scrolled_lists::kRowH;

// The favourites' pages hold 320 rows (64 screens of five rows): at their end they show their
// second page, of two rows, which starts past their end once three rows are gone.
constexpr int kSongs = 322;
constexpr int kRemoved = 3;
constexpr int kYes[] = {252, 306};       // "remove_song"'s yes
constexpr int kBox[] = {8, 20, 24, 24};  // a row's selection box, from the row's top

int box(const qn_test::image& img, int top) {
    return qn_journey::drawn_pixels(img, kBox[0], top + kBox[1], kBox[2], kBox[3]);
}

}  // namespace

TEST(Journey, DeleteAtEnd) {
    qn_journey::tree tree("delete_at_end");
    ASSERT_TRUE(tree.staged());
    // Ten minutes of silence each: a song the journey plays is still playing when it pauses it.
    ASSERT_TRUE(tree.write_bulk_music(kSongs, 600.0, 0.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));

    // Every song into the favourites.
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    p.tap(scrolled_lists::kSelectAllX, kMultiBarY);
    ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));

    // The favourites in multi-select, flung to their end: the last three rows ticked.
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    const qn_test::image end = scrolled_lists::fling_to_end_above_bar(p, "favorites");
    const int last_top = scrolled_lists::kMultiBarTop - kRowH;
    for (int row = 0; row < kRemoved; ++row) p.tap(150, last_top - row * kRowH + 32);
    const qn_test::image ticked = p.shot("favorites_ticked");
    for (int row = 0; row < kRemoved; ++row)
        EXPECT_GT(std::abs(box(ticked, last_top - row * kRowH) - box(end, last_top - row * kRowH)),
                  50)
            << "row " << kSongs - row << " is ticked";

    // Delete, and yes: the loading dialog removes them and the favourites come again.
    p.tap(scrolled_lists::kDeleteX, kMultiBarY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_remove_song"));
    p.send("settle 300");
    p.shot("favorites_confirm");
    p.mark();
    p.tap(kYes[0], kYes[1]);
    // The dialog's close makes the list again (or, taking it for empty, shows the notice), then
    // the dialog goes.
    EXPECT_EQ(p.wait_log_any(
                  {"qn_listview_create vg_listview_collect", "create wmtview=vg_exception_orlo"}),
              0)
        << "the favourites were taken for empty";
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_loading"));
    const qn_test::image after = p.shot("favorites_after");
    EXPECT_LT(scrolled_lists::longest_empty_run(after), kRowH) << "rows missing";

    // They end with the 319th song now: their last row, at the screen's foot, plays it.
    const std::string last = scrolled_lists::played_at(p, 480 - 32);
    EXPECT_NE(last.find("Track 0319"), std::string::npos) << last;
    scrolled_lists::pause(p);
    p.shot("favorites_end_left");
    EXPECT_EQ(p.quit(), 0);
}
