// Network shares opened from the network page of the side menu, then left by Back (or by its
// swipe), Back, Back: each step shows the page under it, the last one the lists (or the empty
// library's notice) whole, and the tab bar answers: the now-playing tab brings now playing into
// its place and the swipe back the lists, the lists tab its tiles.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kSettingsTab[] = {30, 56};
constexpr int kListsTab[] = {150, 56};
constexpr int kPlayingTab[] = {330, 56};
constexpr int kNetworkEntry[] = {150, 276};
constexpr int kSharesRow[] = {150, 396};
constexpr int kEsc = 27;
constexpr const char* kSwipeRight = "drag 40 300 340 300 400 10";
constexpr const char* kToLists = "drag 40 300 330 300 300 8";

// Below the status bar, whose clock may turn.
int screen_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, 360, 444);
}

void tap(qn_journey::player& p, const int (&at)[2]) { p.tap(at[0], at[1]); }

// The action, then its line: the picture of the screen at rest after it.
qn_test::image step(qn_journey::player& p, const std::string& action, const std::string& line,
                    const std::string& shot) {
    p.mark();
    p.send(action);
    EXPECT_TRUE(p.wait_log(line)) << shot;
    p.send("settle 300");
    return p.shot(shot);
}

std::string tap_at(const int (&at)[2]) {
    return "tap " + std::to_string(at[0]) + " " + std::to_string(at[1]);
}
const std::string kBack = "press " + std::to_string(kEsc) + " 100";

// From the lists at rest: the side menu, Network, its shares, and the way back to the lists.
void shares_and_back(qn_journey::player& p, const qn_test::image& lists, bool by_swipe) {
    const std::string name = by_swipe ? "swipe" : "back";
    SCOPED_TRACE(name);
    const qn_test::image menu =
        step(p, tap_at(kSettingsTab), "qn_settings_set_geometry", name + "_menu");
    ASSERT_GT(screen_changed(lists, menu), 20000) << "the settings tab brought no menu";
    const qn_test::image network =
        step(p, tap_at(kNetworkEntry), "create wmtview=vg_net_settings_orlo", name + "_network");
    const qn_test::image shares =
        step(p, tap_at(kSharesRow), "create wmtview=vg_listview_smb", name + "_shares");
    EXPECT_GT(screen_changed(network, shares), 3000) << "the shares did not cover the page";

    const qn_test::image left = step(p, by_swipe ? kSwipeRight : kBack,
                                     "remove wmtview=vg_listview_smb", name + "_shares_closed");
    EXPECT_EQ(screen_changed(network, left), 0) << "the network page did not come back";
    const qn_test::image menu_again =
        step(p, kBack, "back closes vg_set_sub_back_orlo", name + "_network_closed");
    EXPECT_EQ(screen_changed(menu, menu_again), 0) << "the side menu did not come back";
    const qn_test::image home = step(p, kBack, "side menu closes", name + "_menu_closed");
    EXPECT_EQ(screen_changed(lists, home), 0) << "the lists did not come back whole";

    // Now playing comes into its place, the swipe brings the lists back as they were.
    p.mark();
    tap(p, kPlayingTab);
    EXPECT_TRUE(p.wait_log(qn_journey::kNowPlayingInView)) << "now playing did not come";
    p.shot(name + "_now_playing");
    p.mark();
    p.send(kToLists);
    EXPECT_EQ(screen_changed(lists, p.shot(name + "_lists_again")), 0)
        << "the swipe from now playing did not bring the lists back";
}

// One run on a fresh start: the lists (with the library, else the empty library's notice), the
// shares closed once by Back and once by their swipe, then the lists tab.
void run(const std::string& name, bool music) {
    SCOPED_TRACE(name);
    qn_journey::tree tree("shares_back_" + name);
    ASSERT_TRUE(tree.staged());
    if (music) {
        ASSERT_TRUE(tree.write_music());
    }
    qn_journey::player p(tree, name);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(music ? qn_journey::open_library(p) : qn_journey::choose_english(p));
    p.send("settle 300");
    const qn_test::image lists = p.shot("lists");
    for (const bool by_swipe : {false, true}) {
        shares_and_back(p, lists, by_swipe);
        if (::testing::Test::HasFatalFailure()) return;
    }
    step(p, tap_at(kListsTab), "create wmtview=vg_main_songlist_orlo", "tiles");
    EXPECT_EQ(p.quit(), 0);
}

}  // namespace

TEST(Journey, SharesLeftByBackEndOnTheLists) {
    run("library", true);
    if (HasFatalFailure()) return;
    run("empty", false);
}
