// Lists under a title bar: a folder of the card covers the tab bar and the label bar with its
// title bar (back arrow, title, one status bar) and shows its first row; a scrolled folder list
// keeps its rows whole; a playlist file among the folders opens its songs.
#include "tests/journey/journey.h"

namespace {

constexpr int kFoldersLabel[] = {90, 100};
constexpr int kFirstRowY = 120;
constexpr int kPlaylistRowY = 248;  // "evening.m3u", after the two artists' folders
constexpr int kStatusH = 32;
constexpr int kBackArrow[] = {8, 48, 24, 24};
constexpr int kBarRight[] = {200, 32, 120, 56};  // tabs on the library, empty on a title bar
constexpr int kFirstRowIcon[] = {16, 100, 32, 36};
constexpr int kArrows[] = {324, 88, 24, 392};  // the rows' arrows

// Whether the rows of `after` below the title bar are those of `before` moved up by `shift`.
bool moved_up_by(const qn_test::image& before, const qn_test::image& after, int shift) {
    constexpr int kTop = 96;
    for (int y = kTop; y + shift < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if ((before.pixels[(y + shift) * before.width + x] ^
                 after.pixels[y * after.width + x]) &
                0xFFFFFFu)
                return false;
    return true;
}

int drawn(const qn_test::image& img, const int (&r)[4]) {
    return qn_journey::drawn_pixels(img, r[0], r[1], r[2], r[3]);
}

}  // namespace

TEST(Journey, TitledListsShowTheirBar) {
    qn_journey::tree tree("titled_lists");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    const qn_test::image library = p.shot("library");
    EXPECT_GT(drawn(library, kBarRight), 100);

    p.tap(kFoldersLabel[0], kFoldersLabel[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_main_explorer"));
    p.shot("storage");
    p.tap(180, 148);  // the memory card
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer a:"));
    const qn_test::image card = p.shot("card");
    EXPECT_GT(drawn(card, kBackArrow), 20);
    EXPECT_EQ(drawn(card, kBarRight), 0) << "the tab bar shows through the title bar";
    EXPECT_GT(drawn(card, kFirstRowIcon), 50) << "the first row is hidden";

    p.tap(180, kFirstRowY);  // "Music"
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer##1"));
    const qn_test::image music = p.shot("music_folder");
    // Below the status bar, whose clock moves.
    const uint32_t* below_status = music.pixels.data() + kStatusH * music.width;
    EXPECT_TRUE(qn_test::matches_reference("journey_folder_list", below_status, music.width,
                                           music.height - kStatusH, music.width));

    // While the finger scrolls the rows are drawn whole, icons and arrows too, and the row it
    // went down on is no longer lit: the picture below the title bar is the resting one moved up.
    p.send("down 180 160");
    p.send("move 180 140");
    p.send("move 180 100");
    const qn_test::image scrolling = p.shot("scrolling");
    EXPECT_GT(drawn(music, kArrows), 50);
    int best = -1;
    for (int shift = 1; shift <= 60 && best < 0; ++shift)
        if (moved_up_by(music, scrolling, shift)) best = shift;
    EXPECT_GT(best, 0) << "the scrolled rows are not the resting rows moved";
    p.send("up 180 100");
    const qn_test::image rest = p.shot("scrolled_back");
    EXPECT_EQ(qn_journey::changed_pixels(music, rest, 0, kStatusH, 360, 480 - kStatusH), 0);

    p.mark();
    p.tap(180, kPlaylistRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3ulist")) << "the playlist file said it holds no songs";
    const qn_test::image playlist = p.shot("playlist_file");
    EXPECT_GT(qn_journey::changed_pixels(rest, playlist, 0, kStatusH, 360, 480 - kStatusH), 2000)
        << "the playlist's songs lie under the folder list";

    EXPECT_EQ(p.log().find("add ui fail"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}
