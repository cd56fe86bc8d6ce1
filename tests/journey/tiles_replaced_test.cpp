// The library pages (the music tiles and the song-list tiles) give way to another module: from
// either page the online tab (its login, closed by Back) and the radio tab each show their
// module's page as they do from a list page, the settings tab brings the side menu uncovered, a
// tap on its "Network" opens the network page, and Back, Back come back through the menu to the
// module's page. The next road starts with the tab bar's music or lists tab bringing the tiles.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kSettingsTab[] = {30, 56};
constexpr int kMusicTab[] = {90, 56};
constexpr int kListsTab[] = {150, 56};
constexpr int kOnlineTab[] = {210, 56};
constexpr int kRadioTab[] = {270, 56};
constexpr int kNetworkEntry[] = {150, 276};
constexpr int kMenuW = 310;  // the side menu's part of the screen, left of the pane's strip
constexpr int kEsc = 27;
constexpr const char* kLoginShown = "create wmtview=vg_tidal_login_orlo";
constexpr const char* kRadioShown = "qn_listview_create vg_listview_radio_item##0";

// Below the status bar, whose clock may turn.
int screen_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, 360, 444);
}
int menu_changed(const qn_test::image& a, const qn_test::image& b) {
    return changed_pixels(a, b, 0, 36, kMenuW, 444);
}

void tap(qn_journey::player& p, const int (&at)[2]) { p.tap(at[0], at[1]); }

struct module_tab {
    const char* name;
    const int* place;
    const char* shown;  // the log line of its page (or its login) coming up
    bool login;         // the online tab without a session: its login first, closed by Back
};
constexpr module_tab kOnline = {"online", kOnlineTab, kLoginShown, true};
constexpr module_tab kRadio = {"radio", kRadioTab, kRadioShown, false};

// The module's tab tapped, its login (if any) closed by Back: its page at rest.
qn_test::image open_module(qn_journey::player& p, const module_tab& m, const std::string& shot) {
    p.mark();
    p.tap(m.place[0], m.place[1]);
    EXPECT_TRUE(p.wait_log(m.shown)) << shot;
    if (m.login) {
        p.send("settle 300");
        p.shot(shot + "_login");
        p.mark();
        p.press(kEsc);
        EXPECT_TRUE(p.wait_log("back closes vg_tidal_login_orlo")) << shot;
    }
    p.send("settle 300");
    return p.shot(shot);
}

// The settings tab: the side menu at rest.
qn_test::image open_menu(qn_journey::player& p, const std::string& shot) {
    p.mark();
    tap(p, kSettingsTab);
    EXPECT_TRUE(p.wait_log("qn_settings_set_geometry")) << shot;
    p.send("settle 300");
    return p.shot(shot);
}

}  // namespace

TEST(Journey, TilesGiveWayToOtherModules) {
    qn_journey::tree tree("tiles_replaced");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.send("settle 300");

    // The pages as a list page leads to them: the online page from the song list, the radio
    // page from the online page, the side menu beside the radio page.
    const qn_test::image online = open_module(p, kOnline, "online_from_list");
    const qn_test::image radio = open_module(p, kRadio, "radio_from_list");
    const qn_test::image menu = open_menu(p, "menu_from_list");
    ASSERT_GT(screen_changed(radio, menu), 20000) << "the settings tab brought no menu";
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("side menu closes"));
    EXPECT_EQ(screen_changed(radio, p.shot("radio_menu_closed")), 0);

    struct road {
        const char* name;
        const int* tiles_tab;
        const char* tiles_line;  // the tiles made anew: the module before had closed them
        const module_tab& module;
        const qn_test::image& page;
    } const roads[] = {
        {"music_tiles_online", kMusicTab, "create wmtview=vg_main_category_orlo", kOnline, online},
        {"list_tiles_online", kListsTab, "create wmtview=vg_main_songlist_orlo", kOnline, online},
        {"music_tiles_radio", kMusicTab, "create wmtview=vg_main_category_orlo", kRadio, radio},
        {"list_tiles_radio", kListsTab, "create wmtview=vg_main_songlist_orlo", kRadio, radio},
    };
    for (const road& r : roads) {
        SCOPED_TRACE(r.name);
        const std::string name(r.name);
        // The tab bar answers: its tab brings the tiles.
        p.mark();
        p.tap(r.tiles_tab[0], r.tiles_tab[1]);
        ASSERT_TRUE(p.wait_log(r.tiles_line)) << "the tab bar did not bring the tiles";
        p.send("settle 300");
        const qn_test::image tiles = p.shot(name + "_tiles");

        const qn_test::image page = open_module(p, r.module, name);
        EXPECT_GT(screen_changed(tiles, page), 20000);
        EXPECT_EQ(screen_changed(r.page, page), 0) << "the tiles stayed over the module's page";

        const qn_test::image side = open_menu(p, name + "_menu");
        EXPECT_EQ(menu_changed(menu, side), 0) << "the side menu is covered";
        p.mark();
        tap(p, kNetworkEntry);
        ASSERT_TRUE(p.wait_log("create wmtview=vg_net_settings_orlo"))
            << "the tap on Network did not open the network page";
        p.send("settle 300");
        p.shot(name + "_network");

        p.mark();
        p.press(kEsc);
        ASSERT_TRUE(p.wait_log("back closes vg_set_sub_back_orlo"));
        p.send("settle 300");
        EXPECT_EQ(menu_changed(menu, p.shot(name + "_network_closed")), 0)
            << "Back on the network page did not show the side menu";
        p.mark();
        p.press(kEsc);
        ASSERT_TRUE(p.wait_log("side menu closes"));
        p.send("settle 300");
        EXPECT_EQ(screen_changed(r.page, p.shot(name + "_menu_closed")), 0)
            << "Back on the side menu did not show the module's page";
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.quit(), 0);
}
