// The navigation walk of the song lists' playlists and the tab bar's other modules, as a new user
// tries them: a new playlist's name and a loaded playlist's songs; the radio's tabs and a
// region's stations; the streaming service without a login (its login, its home page, its
// collection, its search and the search's keyboard, and the other service's login, chosen by a
// long press on its tab); now playing. From every page Back step by step reaches the lists, and
// the tab bar still answers (walk.h).
//
// Not reachable here: a streaming service's own pages past its login (no service is configured:
// a row of its home page opens a page that shows the load failure and closes with it), a station
// that plays (the stations lie on closed loopback ports), radio favourites and stations of one's
// own (none saved).
#include "tests/journey/walk.h"

namespace {

using namespace qn_walk;

constexpr int kLabelY = 99;
constexpr int kOnlineLabelY = 103;

// The modules are opened from a list page, as a person coming from a list would (from the tiles
// the tiles stay over them: the two roads at the end).
steps from_favorites() { return {{tap(kTopLeftTile), "qn_listview_create vg_listview_collect"}}; }

steps radio_label(int x, const char* list) {
    return from_favorites() + steps{{tap(kRadioTab), "qn_listview_create vg_listview_radio_item"},
                                    {tap(x, kLabelY), list}};
}

const steps kPlaylists = {{tap(kMiddleLeftTile), "qn_listview_create vg_listview_m3u "}};
const steps kLogin =
    from_favorites() + steps{{tap(kOnlineTab), "create wmtview=vg_tidal_login_orlo"}};
const steps kHome = kLogin + steps{{"press 27 100", "back closes vg_tidal_login_orlo"}};
const steps kSearch =
    kHome + steps{{tap(300, kOnlineLabelY), "create wmtview=vg_tidal_search_orlo"}};
const steps kQobuzLogin =
    from_favorites() +
    steps{{tap(kOnlineTab[0], kOnlineTab[1]) + " 1200", "create wmtview=vg_dialog_online_module"},
          {tap(150, 254), "remove wmtview=vg_dialog_online_module"},
          {tap(kOnlineTab), "create wmtview=vg_tidal_login_orlo"}};

const std::vector<road> kRoads = {
    {"new_playlist", kPlaylists + steps{{tap(150, 120), "create wmtview=vg_playlist_name_orlo"}},
     1},
    {"playlist_songs",
     kPlaylists + steps{{tap(150, 248), "loadlist_success"},
                        {"", "qn_listview_create vg_listview_m3u "},
                        {tap(150, 376), "qn_listview_create vg_listview_m3ulist"}},
     1},
    {"radio_region",
     radio_label(127, "qn_listview_create vg_listview_radio_item##1") +
         steps{{tap(150, kFirstRowY), "qn_listview_create vg_listview_radio_item##9"}},
     1},
    // The radio reopens on the tab last chosen: each tab is chosen from a tab that looks
    // otherwise.
    {"radio_mine", radio_label(296, "qn_listview_create vg_listview_radio_item##3")},
    {"radio_national", radio_label(50, "qn_listview_create vg_listview_radio_item##0")},
    {"radio_favorites", radio_label(200, "qn_listview_create vg_listview_radio_item##2")},
    {"online_home", kHome},
    {"online_collection",
     kHome + steps{{tap(180, kOnlineLabelY), "qn_listview_create vg_listview_tidal_collect"}}},
    // The search's keyboard once stayed up whatever Back was pressed.
    {"online_search_keyboard", kSearch + steps{{tap(150, 148), "create wmtview=vg_keyboard_orlo"}},
     1},
    {"qobuz_login", kQobuzLogin, 1},
    // Now playing leaves by Back too: the main pane slides back to the lists.
    {"now_playing", {{tap(kPlayingTab), qn_journey::kNowPlayingInView}}, 1, false, kPaneMoved},
    // The streaming login and the radio straight from the tiles: the tiles once stayed over the
    // module's page.
    {"tiles_online_login",
     to_music_tiles() + steps{{tap(kOnlineTab), "create wmtview=vg_tidal_login_orlo"}}, 1},
    {"tiles_radio", {{tap(kRadioTab), "qn_listview_create vg_listview_radio_item"}}},
};

}  // namespace

TEST(Journey, WalkModules) {
    walk_journey("walk_modules", false, [](walker& w) { w.walk(kRoads); });
}
