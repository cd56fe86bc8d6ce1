// The navigation walk of the side menu's upper entries, as a new user tries them: the library
// update, Wi-Fi transfer, the equalizer, the network page and its Bluetooth and Wi-Fi lists (a
// network added by hand, a network's pass phrase), playback and the system settings with their
// language list. From every page Back step by step reaches the side menu, one more Back the
// lists, and the tab bar still answers (walk.h). The settings' dialogs stay open on Back and are
// walked by settings_dialogs_walk and play_settings_dialogs_walk.
//
// Not reachable here: the network shares' servers and their shares (no share server answers on
// this host: the search for servers ends with none), the firmware update's offer pages (no update
// service is configured).
#include "tests/journey/walk.h"

namespace {

using namespace qn_walk;


steps entry(int n, const char* shows) {
    return to_side_menu() + steps{{tap(kMenuRowX, menu_entry_y(n)), shows}};
}

const steps kNetwork = entry(3, "create wmtview=vg_net_settings_orlo");
const steps kWifi =
    kNetwork + steps{{tap(150, page_row_y(1)), "qn_listview_create vg_listview_wifi"}};
const steps kShares =
    kNetwork + steps{{tap(150, page_row_y(5)), "qn_listview_create vg_listview_smb"}};
const steps kSystem = entry(5, "qn_listview_create vg_listview_sys_set ");

const std::vector<road> kRoads = {
    {"wifi_transfer", entry(1, "create wmtview=vg_wifi_song_orlo"), 1, true},
    {"equalizer", entry(2, "create wmtview=vg_eq_title_orlo"), 1, true},
    {"network_bluetooth",
     kNetwork + steps{{tap(150, page_row_y(0)), "qn_listview_create vg_listview_bt"}}, 2, true},
    // Switched on, the list shows its rows and the networks the device layer finds.
    {"network_wifi", kWifi + steps{{tap(150, page_row_y(0)), "wifi turn on"}}, 2, true},
    {"wifi_add_network",
     kWifi + steps{{tap(150, page_row_y(2)), "create wmtview=vg_manual_ssid_orlo"}}, 3, true},
    // The last network of the list asks for its pass phrase.
    {"wifi_pass_phrase",
     kWifi + steps{{"drag 180 440 180 150 500 10"},
                   {tap(150, 448), "create wmtview=vg_wifi_password_orlo"}},
     3, true},
    {"playback", entry(4, "qn_listview_create vg_listview_play_set"), 1, true},
    {"system_language",
     kSystem + steps{{tap(150, page_row_y(0)), "qn_listview_create vg_listview_sys_set_language"}},
     2, true},
    // The library update rebuilds the screens: the lists come back by themselves.
    {"update_library", to_side_menu() + steps{{tap(kMenuRowX, menu_entry_y(0)),
                                               "create wmtview=vg_dialog_music_update"},
                                              {"", "qn_listview_create vg_listview_all all"}}},
    // Back on the DNS entry once closed the Wi-Fi list under it too.
    {"wifi_dns", kWifi + steps{{tap(150, page_row_y(4)), "create wmtview=vg_dns_set_orlo"}}, 3,
     true},
    // Three Backs from the shares once left the main pane stopped short of the lists.
    {"network_shares", kShares, 2, true},
    // The search for servers ends (none answers on this host) and its dialog goes, leaving the
    // share list as it was: the page the road reached is the list, over the network page.
    {"shares_search",
     opening_last(kShares) + steps{{tap(150, page_row_y(0)), "create wmtview=vg_dialog_search"},
                                   {"", "remove wmtview=vg_dialog_search"}},
     2, true},
};

}  // namespace

TEST(Journey, WalkSettings) {
    walk_journey("walk_settings", false, [](walker& w) { w.walk(kRoads); });
}
