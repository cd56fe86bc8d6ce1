// The online tab without a login, with a song playing: its login page covers the screen with its
// keyboard; Back closes both, as Cancel does, and leaves the service's home page under the tab
// bar and its label bar. That page lies in the main pane: the now-playing tab slides it away to
// now playing and a swipe to the right brings it back. The next visit brings the login again.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kOnlineTab[] = {210, 56};
constexpr int kPlayingTab[] = {330, 56};
constexpr const char* kToPage = "drag 40 300 330 300 300 8";
constexpr const char* kLoginShown = "create wmtview=vg_tidal_login_orlo";

// Below the status bar, whose clock may turn, and beside the now-playing tab's moving bars.
int screen_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, 310, 52) + changed_pixels(a, b, 0, 88, 360, 392);
}

void tap(qn_journey::player& p, const int (&at)[2]) { p.tap(at[0], at[1]); }

}  // namespace

TEST(Journey, OnlineLoginBack) {
    qn_journey::tree tree("online_login_back");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(600.0));  // no song ends while the journey lasts
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.tap(120, qn_journey::kSongRowY[2]);
    ASSERT_TRUE(p.wait_log("av player source change."));

    for (const std::string visit : {"first", "second"}) {
        SCOPED_TRACE(visit);
        p.mark();
        tap(p, kOnlineTab);
        ASSERT_TRUE(p.wait_log(kLoginShown));
        p.send("settle 300");
        const qn_test::image login = p.shot(visit + "_login");

        p.mark();
        p.press(27);
        ASSERT_TRUE(p.wait_log("back closes vg_tidal_login_orlo"));
        p.send("settle 300");
        const qn_test::image home = p.shot(visit + "_home");
        EXPECT_GT(screen_changed(login, home), 20000) << "the login page stayed";
        // The label bar's tabs show above the page's rows.
        EXPECT_GT(qn_journey::drawn_pixels(home, 0, 88, 360, 30), 100) << "no label bar";
        if (visit != "first") break;

        p.mark();
        tap(p, kPlayingTab);
        ASSERT_TRUE(p.wait_log(qn_journey::kNowPlayingInView))
            << "the now-playing tab did not bring now playing";
        EXPECT_GT(screen_changed(home, p.shot("now_playing")), 20000);
        p.mark();
        p.send(kToPage);
        EXPECT_EQ(screen_changed(home, p.shot("home_back")), 0)
            << "the swipe from now playing did not bring the page back";

    }
    EXPECT_EQ(p.quit(), 0);
}
