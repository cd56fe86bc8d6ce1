// The album-cover screensaver in the first theme ("Night blue"): with a six-second screen
// time-out set in the settings record, a playing song's screensaver opens as the screen goes dark,
// every picture of its layout found; the power key lights it: the cover lies sharp on a dark
// plain page under the clock; a slow, short swipe to the right unlocks it.
#include <cstdint>
#include <fstream>
#include <iterator>

#include "quarn/guiservices/sys_data.h"
#include "tests/journey/journey.h"

namespace {

constexpr int kArt[] = {112, 270, 136, 136};  // where the cover lies
constexpr int kPowerKey = 8;

}  // namespace

TEST(Journey, ScreensaverCoverAndSlowUnlock) {
    qn_journey::tree tree("screensaver");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    {
        qn_journey::player first(tree, "first");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(qn_journey::open_library(first));
        EXPECT_EQ(first.quit(), 0);
    }
    // A six-second time-out, the first theme, the album-cover screensaver.
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_BACKLIGHT_TIMER, 1},
                                   {SYS_DATA_BACKLIGHT_TIME, 6},
                                   {SYS_DATA_THEME, 0},
                                   {SYS_DATA_SCREENSAVER, 1}}));

    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    const size_t played = p.log().size();
    p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road, with a cover
    // The engine's source change and the screensaver (the GUI thread's, at the time-out), in
    // either order.
    ASSERT_TRUE(
        p.wait_log_all({"av player source change.", "create wmtview=vg_screensavers_orlo"}));
    EXPECT_EQ(qn_journey::occurrences(p.log().substr(played), "no find theme 1"), 0)
        << "a picture of the layout is missing";
    p.press(kPowerKey);
    ASSERT_TRUE(p.wait_log("system_if_open_backlight"));
    ASSERT_TRUE(p.wait_log("album cover shown"));
    ASSERT_TRUE(p.wait_log("wv:vg_screensavers_orlo"));  // the page drawn again with it
    const qn_test::image cover = p.shot("cover");
    // The page around the cover is one plain colour; the cover itself is drawn.
    EXPECT_EQ(qn_journey::drawn_pixels(cover, 0, kArt[1], kArt[0] - 4, kArt[3]), 0);
    EXPECT_EQ(qn_journey::drawn_pixels(cover, kArt[0] + kArt[2] + 4, kArt[1],
                                       360 - kArt[0] - kArt[2] - 4, kArt[3]),
              0);
    EXPECT_GT(qn_journey::drawn_pixels(cover, kArt[0], kArt[1], kArt[2], kArt[3]), 1000);
    // A quarter of the screen's width, slowly: unlocked.
    p.send("drag 60 300 150 300 1500 20");
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_screensavers_orlo"));
    p.shot("unlocked");
    EXPECT_EQ(p.quit(), 0);
}
