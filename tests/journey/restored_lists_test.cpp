// Lists restored at start-up: a song played from an album's songs comes back after a restart
// with now playing in view and the album's songs over the albums under it; sliding back to the
// lists and closing the songs by Back shows the albums in their place, as they were before.
#include "tests/journey/journey.h"

namespace {

constexpr const char* kToLists = "drag 40 300 330 300 300 8";
constexpr int kAlbumsLabel[] = {150, 100};
constexpr int kFirstRowY = 140;
constexpr int kRows[] = {0, 120, 360, 200};  // the album rows under the label bar
constexpr int kVkEscape = 27;

}  // namespace

TEST(Journey, RestoredListsStayInPlace) {
    qn_journey::tree tree("restored_lists");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(90.0));  // no song ends while the journey lasts
    qn_test::image albums;
    {
        qn_journey::player p(tree, "first");
        ASSERT_TRUE(qn_journey::open_library(p));
        ASSERT_TRUE(qn_journey::set_resume_track_and_position(p));
        p.send("settle 300");
        qn_journey::leave_play_settings(p);
        p.send("settle 300");
        p.tap(kAlbumsLabel[0], kAlbumsLabel[1]);
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_album "));
        p.tap(150, kFirstRowY);
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_songs_of_an_album "));
        p.tap(150, 120);  // its first song
        ASSERT_TRUE(p.wait_log("av player source change."));
        p.mark();
        p.press(kVkEscape);
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_songs_of_an_album\n"));
        albums = p.shot("albums");
        EXPECT_EQ(p.quit(), 0);
    }
    qn_journey::player p(tree, "second");
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_songs_of_an_album "));
    ASSERT_TRUE(p.wait_log("show playing plane"));
    p.shot("restored");
    p.send(kToLists);
    p.shot("songs");
    p.press(kVkEscape);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_songs_of_an_album\n"));
    const qn_test::image back = p.shot("albums_after_back");
    EXPECT_EQ(qn_journey::changed_pixels(albums, back, kRows[0], kRows[1], kRows[2], kRows[3]), 0)
        << "the albums are not where they were";
    EXPECT_EQ(p.quit(), 0);
}
