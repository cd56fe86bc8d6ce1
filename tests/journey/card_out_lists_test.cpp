// The memory card taken out (F6) with its folder open: the card's lists close back to the storage
// choice under the card's notice, and from then on "Memory card" there says that no card is in
// instead of listing its folders; a song of the card tapped in the song list, and the play key,
// say so too, and nothing plays. USB storage taken out (Delete) likewise.
#include <string>

#include "tests/journey/folder_songs.h"

namespace {

constexpr int kCardOut = 117;  // F6
constexpr int kUsbOut = 46;    // Delete
constexpr int kPlayKey = 13;   // Enter
constexpr int kEsc = 27;
constexpr int kSongsLabel[] = {30, 100};
using qn_journey::kCardRowY;
using qn_journey::kUsbRowY;

// A tap that must bring the named notice and open no list and no song.
void told(qn_journey::player& p, int x, int y, const std::string& notice, const std::string& shot) {
    SCOPED_TRACE(shot);
    p.send("settle 300");
    p.mark();
    p.tap(x, y);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_" + notice)) << "no sign";
    EXPECT_GT(qn_journey::drawn_pixels(p.shot(shot), 60, 240, 240, 30), 100)
        << "the notice says nothing";
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_" + notice));
    EXPECT_EQ(p.count_since_mark("qn_listview_create vg_listview_explorer"), 0u);
    EXPECT_EQ(p.count_since_mark("av_open"), 0u);
}

}  // namespace

TEST(Journey, CardOutListsAndSongs) {
    qn_journey::tree tree("card_out_lists");
    ASSERT_TRUE(tree.write_music(90.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));

    // Folders, Memory card, its "Music" folder; then the card goes.
    ASSERT_TRUE(qn_journey::open_storage_choice(p));
    const qn_test::image storage = p.shot("storage");
    ASSERT_TRUE(qn_journey::open_drive_music(p));
    p.shot("music");
    p.mark();
    p.press(kCardOut);
    ASSERT_TRUE(p.wait_log_all(
        {"remove wmtview=vg_listview_explorer##1", "remove wmtview=vg_dialog_tf_remove"}));
    const qn_test::image closed = p.shot("card_out");
    EXPECT_EQ(qn_journey::screen_change(storage, closed), 0) << "the card's folders still show";

    // The storage choice now tells, for the card and, once it is out, for USB storage.
    told(p, 150, kCardRowY, "no_tf", "card_chosen");
    p.press(kUsbOut);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_otg_remove"));
    told(p, 150, kUsbRowY, "no_otg", "usb_chosen");

    // A card song in the song list, then the play key.
    p.tap(kSongsLabel[0], kSongsLabel[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all"));
    told(p, 150, qn_journey::kSongRowY[0], "no_tf", "song_tapped");
    p.mark();
    p.press(kPlayKey);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_no_tf")) << "the play key gave no sign";
    p.shot("play_key");
    EXPECT_EQ(p.count_since_mark("av_open"), 0u);
    EXPECT_EQ(p.quit(), 0);
}
