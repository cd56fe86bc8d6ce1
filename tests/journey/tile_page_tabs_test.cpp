// The module tab bar over the pages the song-list page's tiles open, with a song playing: on
// each the now-playing tab slides the page away to now playing (a swipe to the right brings the
// page back) and the settings tab brings the side menu with the page's strip beside it (a tap on
// the strip closes it); from the Playlists page the other tabs open their modules as well.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kSettingsTab[] = {30, 56};
constexpr int kMusicTab[] = {90, 56};
constexpr int kListsTab[] = {150, 56};
constexpr int kOnlineTab[] = {210, 56};
constexpr int kRadioTab[] = {270, 56};
constexpr int kPlayingTab[] = {330, 56};
constexpr int kStrip[] = {345, 300};  // the page's strip beside the open side menu
constexpr const char* kToPage = "drag 40 300 330 300 300 8";

struct tile_page {
    const char* name;
    int x, y;           // the tile
    const char* shown;  // the log line of the page coming up
};

// Favorites is empty on a fresh library: its notice stands in for the list.
constexpr tile_page kPages[] = {
    {"playlists", 92, 276, "qn_listview_create vg_listview_m3u m3u"},
    {"favorites", 92, 150, "create wmtview=vg_exception_orlo"},
    {"history", 266, 150, "qn_listview_create vg_listview_history history"},
};

// Below the status bar, whose clock may turn, and beside the now-playing tab's moving bars.
int screen_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, 310, 52) + changed_pixels(a, b, 0, 88, 360, 392);
}

void tap(qn_journey::player& p, const int (&at)[2]) { p.tap(at[0], at[1]); }

// From any page of the main pane: the lists tab, then the page's tile; false when the page did
// not come.
bool open_page(qn_journey::player& p, const tile_page& page, qn_test::image* shown = nullptr) {
    tap(p, kListsTab);
    p.send("settle 300");  // the library pages in place (made anew or moved at once)
    p.mark();
    p.tap(page.x, page.y);
    if (!p.wait_log(page.shown)) return false;
    const qn_test::image picture = p.shot(std::string(page.name));
    if (shown) *shown = picture;
    return true;
}

// The two tabs that slide the main pane, each there and back to the page as it was.
void slide_tabs(qn_journey::player& p, const tile_page& page, const qn_test::image& shown) {
    SCOPED_TRACE(page.name);
    const std::string name(page.name);
    p.mark();
    tap(p, kPlayingTab);
    ASSERT_TRUE(p.wait_log(qn_journey::kNowPlayingInView))
        << "the now-playing tab did not bring now playing";
    EXPECT_GT(screen_changed(shown, p.shot(name + "_now_playing")), 20000);
    p.mark();
    p.send(kToPage);
    EXPECT_EQ(screen_changed(shown, p.shot(name + "_back")), 0)
        << "the swipe from now playing did not bring the page back";

    p.mark();
    tap(p, kSettingsTab);
    ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));
    EXPECT_GT(screen_changed(shown, p.shot(name + "_side_menu")), 5000);
    tap(p, kStrip);
    ASSERT_TRUE(p.wait_log("side menu closes")) << "no strip of the page beside the side menu";
    EXPECT_EQ(screen_changed(shown, p.shot(name + "_menu_closed")), 0);
}

}  // namespace

TEST(Journey, TilePageTabs) {
    qn_journey::tree tree("tile_page_tabs");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(600.0));  // no song ends while the journey lasts
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road
    ASSERT_TRUE(p.wait_log("av player source change."));

    for (const tile_page& page : kPages) {
        qn_test::image shown;
        ASSERT_TRUE(open_page(p, page, &shown)) << page.name;
        slide_tabs(p, page, shown);
        if (HasFatalFailure()) return;
    }

    // The other tabs from the Playlists page.
    const tile_page& playlists = kPages[0];
    struct other_tab {
        const int* place;
        const char* shown;  // the log line of what it opens
        const char* shot;
    } const others[] = {
        {kMusicTab, "create wmtview=vg_main_category_orlo", "playlists_music"},
        {kListsTab, "create wmtview=vg_main_songlist_orlo", "playlists_lists"},
        {kRadioTab, "qn_listview_create vg_listview_radio_item##0", "playlists_radio"},
        {kOnlineTab, "create wmtview=vg_tidal_login_orlo", "playlists_online"},
    };
    for (const other_tab& t : others) {
        ASSERT_TRUE(open_page(p, playlists));
        p.mark();
        p.tap(t.place[0], t.place[1]);
        EXPECT_TRUE(p.wait_log(t.shown)) << t.shot;
        p.shot(t.shot);
    }
    EXPECT_EQ(p.quit(), 0);
}
