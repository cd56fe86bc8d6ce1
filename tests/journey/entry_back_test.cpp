// Back on a text-entry page closes that page alone: the DNS address, a network entered by hand
// and a new network's pass phrase, each opened from the Wi-Fi list, leave the Wi-Fi list as it
// was;
// a new playlist's name leaves the playlist page. Back then walks down page by page (the
// network page, the side menu, the song list), and the tab bar opens its modules.
#include <string>

#include "tests/journey/journey.h"

namespace {

constexpr int kEsc = 27;
constexpr int kSettingsTab[] = {30, 56};
constexpr int kSongListTab[] = {150, 56};
constexpr int kMusicTab[] = {90, 56};
constexpr int kNetworkEntry[] = {150, 276};
constexpr int kFavoritesTile[] = {92, 150};
constexpr int kPlaylistsLabel[] = {188, 100};
constexpr int kCreateRowY = 120;  // the playlist page's first row, "create"
using qn_journey::page_row_y;  // the network page and the Wi-Fi list
constexpr int kWifiRow = 1;  // on the network page
// The Wi-Fi list switched on: wifi, info, manual entry, scan, DNS, ... then the networks.
constexpr int kManualRow = 2, kDnsRow = 4;
constexpr int kLastRowY = 452;  // the last row with the list at its end

using qn_journey::screen_change;

struct entry_page {
    const char* name;
    const char* group;
    int y;  // where on the page under it a tap opens it
};

// Opens the entry page, takes Back, and checks the page under it is as it was.
void back_from(qn_journey::player& p, const entry_page& e, const qn_test::image& under) {
    SCOPED_TRACE(e.name);
    p.mark();
    p.tap(150, e.y);
    ASSERT_TRUE(p.wait_log(std::string("create wmtview=") + e.group + "\n"));
    const qn_test::image open = p.shot(e.name);
    EXPECT_GT(screen_change(under, open), 5000) << "the page did not come";
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log(std::string("remove wmtview=") + e.group + "\n"));
    EXPECT_EQ(screen_change(under, p.shot(std::string(e.name) + "_back")), 0)
        << "Back left another page than the one under it";
}

}  // namespace

TEST(Journey, EntryBack) {
    qn_journey::tree tree("entry_back");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    const qn_test::image songs = p.shot("songs");

    // Settings tab, Network, Wi-Fi switched on.
    p.mark();
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));
    const qn_test::image menu = p.shot("menu");
    p.mark();
    p.tap(kNetworkEntry[0], kNetworkEntry[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_net_settings_orlo"));
    const qn_test::image network = p.shot("network");
    p.mark();
    p.tap(150, page_row_y(kWifiRow));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_wifi"));
    // The list takes no tap until the device has switched the radio on.
    p.mark();
    p.tap(150, page_row_y(0));
    ASSERT_TRUE(p.wait_log("request 0 ended by its time-out"));
    const qn_test::image wifi = p.shot("wifi");

    back_from(p, {"dns", "vg_dns_set_orlo", page_row_y(kDnsRow)}, wifi);
    back_from(p, {"manual_network", "vg_manual_ssid_orlo", page_row_y(kManualRow)}, wifi);
    // At the list's end a network not yet saved, which asks for its pass phrase.
    p.send("drag 150 440 150 120 600 8");
    const qn_test::image wifi_end = p.shot("wifi_end");
    back_from(p, {"pass_phrase", "vg_wifi_password_orlo", kLastRowY}, wifi_end);

    // Back down to the song list, one page at a time: the network page (its Wi-Fi row now
    // reads on), the side menu, the song list.
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_wifi"));
    const qn_test::image network_again = p.shot("network_again");
    const int wifi_top = 88 + kWifiRow * 56;
    EXPECT_EQ(qn_journey::changed_pixels(network, network_again, 0, 32, 360, wifi_top - 32), 0);
    EXPECT_EQ(qn_journey::changed_pixels(network, network_again, 0, wifi_top + 56, 360,
                                         480 - wifi_top - 56),
              0);
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_net_settings_orlo"));
    EXPECT_EQ(screen_change(menu, p.shot("menu_again")), 0);
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("side menu closes"));
    EXPECT_EQ(screen_change(songs, p.shot("songs_again")), 0);

    // The song-list tab, its playlist page and a new playlist's name.
    p.mark();
    p.tap(kSongListTab[0], kSongListTab[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_main_songlist_orlo"));
    p.send("settle 500 5000");
    p.shot("song_list_tab");
    p.mark();
    p.tap(kFavoritesTile[0], kFavoritesTile[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_collect"));
    p.send("settle 300");
    p.mark();
    p.tap(kPlaylistsLabel[0], kPlaylistsLabel[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3u m3u"));
    const qn_test::image playlists = p.shot("playlists");
    back_from(p, {"playlist_name", "vg_playlist_name_orlo", kCreateRowY}, playlists);

    // The tab bar answers: the music tab brings its page.
    p.mark();
    p.tap(kMusicTab[0], kMusicTab[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_main_category_orlo"));
    p.shot("music_tab");
    EXPECT_EQ(p.quit(), 0);
}
