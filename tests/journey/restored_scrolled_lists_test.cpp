// Lists restored at start-up on a card whose albums run over several screens: a song played from
// an album far down the albums list comes back after a restart, and the albums under its songs
// are shown from that album's row, not from their top; a tap on that row opens the same album.
#include <string>

#include "tests/journey/scrolled_lists.h"

namespace {

constexpr const char* kToLists = "drag 40 300 330 300 300 8";
constexpr int kAlbumsLabel[] = {150, 100};
constexpr int kTopRowY = scrolled_lists::kListTop + scrolled_lists::kRowH / 2;
constexpr int kVkEscape = 27;
constexpr const char* kAlbumOpened = "qn_listview_create vg_listview_songs_of_an_album ";

// The key of the album list opened last ("album\Album 015"), from its creation line.
std::string last_album(const std::string& log) {
    const size_t at = log.rfind(kAlbumOpened);
    if (at == std::string::npos) return "";
    const size_t from = at + std::string(kAlbumOpened).size();
    return log.substr(from, log.find('\n', from) - from);
}

}  // namespace

TEST(Journey, RestoredListsShowThePlayedRow) {
    qn_journey::tree tree("restored_scrolled_lists");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(scrolled_lists::write_library(tree));
    qn_test::image top;
    std::string album;
    {
        qn_journey::player p(tree, "first");
        ASSERT_TRUE(qn_journey::open_library(p));
        ASSERT_TRUE(qn_journey::set_resume_track_and_position(p));
        p.send("settle 300");
        qn_journey::leave_play_settings(p);
        p.send("settle 300");
        p.tap(kAlbumsLabel[0], kAlbumsLabel[1]);
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_album "));
        top = p.shot("albums_top");
        // Some fourteen rows down, each drag let go to rest; the album on top is played.
        for (int i = 0; i < 3; ++i) {
            p.send("drag 180 440 180 140 600 10");
            p.send("settle 300");
        }
        p.shot("albums_scrolled");
        p.tap(150, kTopRowY);
        ASSERT_TRUE(p.wait_log(kAlbumOpened));
        album = last_album(p.log());
        ASSERT_FALSE(album.empty());
        p.tap(150, kTopRowY);  // its first song
        ASSERT_TRUE(p.wait_log("av player source change."));
        p.press(kVkEscape);
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_songs_of_an_album\n"));
        p.shot("albums_left");
        EXPECT_EQ(p.quit(), 0);
    }
    SCOPED_TRACE(album);
    qn_journey::player p(tree, "second");
    ASSERT_TRUE(p.wait_log(kAlbumOpened + album));
    ASSERT_TRUE(p.wait_log("show playing plane"));
    p.send("settle 300");
    p.send(kToLists);
    p.send("settle 300");
    p.press(kVkEscape);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_songs_of_an_album\n"));
    const qn_test::image restored = p.shot("albums_restored");
    EXPECT_GT(qn_journey::changed_pixels(top, restored, 0, scrolled_lists::kListTop,
                                         scrolled_lists::kRowsW, 300),
              500)  // the rows differ only in their numbers
        << "the albums are shown from their top";
    EXPECT_LT(scrolled_lists::longest_empty_run(restored), scrolled_lists::kRowH)
        << "not whole rows";
    p.tap(150, kTopRowY);
    ASSERT_TRUE(p.wait_log(kAlbumOpened));
    EXPECT_EQ(last_album(p.log()), album) << "the played album does not head the albums";
    EXPECT_EQ(p.quit(), 0);
}
