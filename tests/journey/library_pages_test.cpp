// Library pages: multi-select checks the rows it is given and all of them, the Formats tab opens
// the format list under the label bar, and the category page's underline stands under the music
// tab, and song information shows over the bars.
#include "tests/journey/journey.h"

namespace {

using qn_journey::kSongRowY;
constexpr int kBox[] = {6, 18, 28, 28};  // a row's selection box, from the row's top
constexpr int kRowTop = 105;             // rows of 64 from here on the song list
constexpr int kSelectAll[] = {45, 448};
constexpr int kCancel[] = {315, 448};
constexpr int kFormatsTab[] = {330, 99};
constexpr int kMusicTab[] = {90, 56};
constexpr int kRowsArea[] = {0, 120, 340, 290};  // the rows under the label bar, left of the marks

int box(const qn_test::image& img, int row) {
    return qn_journey::drawn_pixels(img, kBox[0], kRowTop + 64 * row + kBox[1], kBox[2], kBox[3]);
}

}  // namespace

TEST(Journey, LibraryPagesSelectOpenAndMark) {
    qn_journey::tree tree("library_pages");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));

    // A long press starts multi-select; two taps check two rows.
    p.send("down 150 " + std::to_string(kSongRowY[3]));
    ASSERT_TRUE(p.wait_log("listview_mult_menu"));
    p.send("up 150 " + std::to_string(kSongRowY[3]));
    const qn_test::image none = p.shot("multi_none");
    p.tap(150, kSongRowY[0]);
    p.tap(20, kSongRowY[2]);  // on the box itself
    const qn_test::image two = p.shot("multi_two");
    EXPECT_GT(std::abs(box(two, 0) - box(none, 0)), 50) << "the first row is checked";
    EXPECT_EQ(box(two, 1), box(none, 1)) << "the second row is not";
    EXPECT_GT(std::abs(box(two, 2) - box(none, 2)), 50) << "the third row is checked";
    std::vector<uint32_t> rows;
    for (int y = kRowsArea[1]; y < kRowsArea[1] + kRowsArea[3]; ++y)
        for (int x = kRowsArea[0]; x < kRowsArea[0] + kRowsArea[2]; ++x)
            rows.push_back(two.pixels[size_t(y * two.width + x)] | 0xFF000000u);
    EXPECT_TRUE(qn_test::matches_reference("journey_multi_select_two", rows.data(), kRowsArea[2],
                                           kRowsArea[3], kRowsArea[2], 2, 40));
    p.tap(kSelectAll[0], kSelectAll[1]);
    const qn_test::image all = p.shot("multi_all");
    for (int row = 0; row < 4; ++row) EXPECT_EQ(box(all, row), box(two, 0)) << row;
    p.tap(kCancel[0], kCancel[1]);

    // The Formats tab opens the format list, its row below the label bar.
    p.mark();
    p.tap(kFormatsTab[0], kFormatsTab[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_main_format"));
    const qn_test::image formats = p.shot("formats");
    EXPECT_GT(qn_journey::drawn_pixels(formats, 0, 125, 360, 50), 200) << "the FLAC row";

    // The category page: the underline under the music tab, not between tabs.
    p.tap(kMusicTab[0], kMusicTab[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_main_category_orlo"));
    const qn_test::image category = p.shot("category");
    EXPECT_GT(qn_journey::drawn_pixels(category, 78, 70, 24, 10), 20);
    EXPECT_EQ(qn_journey::drawn_pixels(category, 104, 70, 32, 10), 0);

    // Song information from a row's menu: the file's size and format are known.
    p.mark();
    p.tap(92, 150);  // "All songs"
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.tap(340, kSongRowY[0]);
    p.shot("row_menu");
    p.tap(150, 447);
    ASSERT_TRUE(p.wait_log("create wmtview=lv_vg_info_orlo"));
    const qn_test::image info = p.shot("song_info");
    EXPECT_GT(qn_journey::drawn_pixels(info, 0, 80, 360, 60), 200) << "its top rows above the bars";
    EXPECT_EQ(p.quit(), 0);
}
