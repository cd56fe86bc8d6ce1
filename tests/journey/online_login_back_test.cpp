// The online tab without a login, with a song playing: its login page covers the screen with its
// keyboard; Back closes both, as Cancel does, and leaves the service's home page under the tab
// bar and its label bar. That page lies in the main pane like every page under the tab bar: the
// now-playing tab slides it away to now playing and a swipe to the right brings it back; the
// settings tab slides it aside for the side menu, and a tap on its strip or Back brings it back.
// The service's collection and search tabs do the same. The next visit brings the login again.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kSettingsTab[] = {30, 56};
constexpr int kOnlineTab[] = {210, 56};
constexpr int kPlayingTab[] = {330, 56};
constexpr int kCollectionTab[] = {180, 103};  // on the service's label bar
constexpr int kSearchTab[] = {300, 103};
constexpr int kStrip[] = {345, 300};  // the page's strip beside the open side menu
constexpr int kStripX = 320;          // where the page's left edge stands while the menu is open
constexpr const char* kToPage = "drag 40 300 330 300 300 8";
constexpr const char* kLoginShown = "create wmtview=vg_tidal_login_orlo";

// Below the status bar, whose clock may turn, and beside the now-playing tab's moving bars.
int screen_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, 310, 52) + changed_pixels(a, b, 0, 88, 360, 392);
}

void tap(qn_journey::player& p, const int (&at)[2]) { p.tap(at[0], at[1]); }

// Pixels of the strip beside the side menu that are not the page's own left edge, from the label
// bar down.
int strip_unlike_page(const qn_test::image& menu, const qn_test::image& page) {
    int unlike = 0;
    for (int y = 88; y < page.height; ++y)
        for (int x = 0; x + kStripX < page.width; ++x)
            unlike += menu.pixels[size_t(y) * menu.width + x + kStripX] !=
                      page.pixels[size_t(y) * page.width + x];
    return unlike;
}

// The settings tab from a page of the online tab, closed once by a tap on the page's strip and
// once by Back: each time the page comes back as it was, with the service's tab still marked.
void side_menu_and_back(qn_journey::player& p, const std::string& name,
                        const qn_test::image& shown) {
    SCOPED_TRACE(name);
    for (const bool by_strip : {true, false}) {
        const std::string how = by_strip ? "_strip" : "_back";
        p.mark();
        tap(p, kSettingsTab);
        ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));
        p.send("settle 300");
        const qn_test::image menu = p.shot(name + "_side_menu" + how);
        EXPECT_GT(screen_changed(shown, menu), 5000) << "no side menu";
        // The strip is the page itself, moved aside: its rows stand where the page's left edge was.
        EXPECT_EQ(strip_unlike_page(menu, shown), 0)
            << "the strip beside the side menu is not the page";
        p.mark();
        if (by_strip)
            tap(p, kStrip);
        else
            p.press(27);
        ASSERT_TRUE(p.wait_log("side menu closes"));
        p.send("settle 300");
        EXPECT_EQ(screen_changed(shown, p.shot(name + "_menu_closed" + how)), 0)
            << "closing the side menu did not bring the page back";
    }
}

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

        side_menu_and_back(p, "home", home);
        if (HasFatalFailure()) return;

        // The service's other tabs need no session either.
        struct label_tab {
            const int* place;
            const char* shown;
            const char* name;
        } const tabs[] = {
            {kCollectionTab, "qn_listview_create vg_listview_tidal_collect", "collection"},
            {kSearchTab, "qn_listview_create vg_listview_tidal_record", "search"},
        };
        for (const label_tab& t : tabs) {
            p.mark();
            p.tap(t.place[0], t.place[1]);
            ASSERT_TRUE(p.wait_log(t.shown)) << t.name;
            p.send("settle 300");
            side_menu_and_back(p, t.name, p.shot(t.name));
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(p.quit(), 0);
}
