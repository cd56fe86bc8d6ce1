// Library pages: multi-select checks the rows it is given and all of them, the Formats tab opens
// the format list under the label bar, and the category page's underline stands under the music
// tab, and song information shows over the bars; a song shorter than a second reads one second
// there, as the list reads it.
#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

using qn_journey::kSongRowY;
constexpr int kBox[] = {6, 18, 28, 28};  // a row's selection box, from the row's top
constexpr int kRowTop = 105;             // rows of 64 from here on the song list
constexpr int kSelectAll[] = {45, 448};
constexpr int kCancel[] = {315, 448};
constexpr int kFormatsTab[] = {330, 99};
constexpr int kMusicTab[] = {90, 56};
constexpr int kRowsArea[] = {0, 120, 340, 290};  // the rows under the label bar, left of the marks
constexpr int kLastRowY = 448;                   // the last row with the list at its end
constexpr int kLengthLine[] = {16, 194, 320, 30};  // song information: its length line

int box(const qn_test::image& img, int row) {
    return qn_journey::drawn_pixels(img, kBox[0], kRowTop + 64 * row + kBox[1], kBox[2], kBox[3]);
}

}  // namespace

TEST(Journey, LibraryPagesSelectOpenAndMark) {
    qn_journey::tree tree("library_pages");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    // A song of 0.94 s, last by title, so the rows above it stay as they are.
    {
        const auto short_song = tree.data("sys/Music/Short/Zz Short Bell.flac");
        qn_journey::fs::create_directories(short_song.parent_path());
        qn_test::tone_spec tone;
        tone.seconds = 0.94;
        tone.rate = 22050;
        tone.channels = 1;
        ASSERT_TRUE(qn_test::write_tone(short_song.string(), "flac", tone));
        qn_test::media_tags tags;
        tags.title = "Zz Short Bell";
        tags.artist = "Aria Vale";
        tags.album = "Short";
        ASSERT_TRUE(qn_test::write_tags(short_song.string(), "flac", tags));
    }
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));

    // A long press starts multi-select; two taps check two rows.
    p.send("down 150 " + std::to_string(kSongRowY[3]));
    ASSERT_TRUE(p.wait_log("listview_mult_menu"));
    p.send("up 150 " + std::to_string(kSongRowY[3]));
    ASSERT_TRUE(p.settle()) << "multi-select never came to rest";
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

    // The short song, at the list's end: its information gives its length as the list does,
    // to the nearest second ("00:01", not "00:00").
    p.press(27);
    ASSERT_TRUE(p.wait_log("remove wmtview=lv_vg_info_orlo"));
    p.send("drag 180 440 180 120 800 12");
    p.send("settle 500");
    p.shot("list_end");
    p.tap(340, kLastRowY);
    p.shot("short_menu");
    p.tap(150, 447);
    ASSERT_TRUE(p.wait_log("create wmtview=lv_vg_info_orlo"));
    const qn_test::image short_info = p.shot("short_song_info");
    EXPECT_TRUE(qn_test::matches_reference(
        "journey_song_info_short_length",
        short_info.pixels.data() + kLengthLine[1] * short_info.width + kLengthLine[0],
        kLengthLine[2], kLengthLine[3], short_info.width, 2, 40));
    EXPECT_EQ(p.quit(), 0);
}
