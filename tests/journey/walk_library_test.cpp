// The navigation walk of the library, as a new user tries it: the music tiles and each list they
// open down to a song list or a folder (of the card and of the USB storage), a row's menu and
// song information, and the song-list tiles' history and recently added songs (favorites on the
// way). From every page Back step by step reaches the lists, and the tab bar still answers
// (walk.h). The playlists are walk_modules'.
#include "tests/journey/walk.h"

namespace {

using namespace qn_walk;

constexpr int kRowMenuY = 447;  // "Song information" in a song row's menu
constexpr int kLabelY = 100;

steps music_tile(const int (&tile)[2], const char* list) {
    return to_music_tiles() + steps{{tap(tile), list}};
}

const steps kSongs = music_tile(kTopLeftTile, "qn_listview_create vg_listview_all all");
const steps kFolders = music_tile(kTopRightTile, "qn_listview_create vg_listview_main_explorer");
const steps kRowMenu = kSongs + steps{{tap(340, kFirstRowY), "create wmtview=vg_listview_menu"}};

const std::vector<road> kRoads = {
    {"music_tiles", to_music_tiles()},
    {"row_menu", kRowMenu, 1},
    {"song_information", kRowMenu + steps{{tap(150, kRowMenuY), "create wmtview=lv_vg_info_orlo"}},
     1},
    {"card_folders",
     kFolders + steps{{tap(150, kFirstRowY), "qn_listview_create vg_listview_explorer a:"},
                      {tap(150, kFirstRowY), "qn_listview_create vg_listview_explorer##1"},
                      {tap(150, kFirstRowY), "qn_listview_create vg_listview_explorer##2"},
                      {tap(150, kFirstRowY), "qn_listview_create vg_listview_explorer##3"}},
     4},
    {"usb_folders",
     kFolders + steps{{tap(150, kFirstRowY + 64), "qn_listview_create vg_listview_explorer c:"},
                      {tap(150, kFirstRowY), "qn_listview_create vg_listview_explorer##1"}},
     2},
    {"album",
     music_tile(kMiddleLeftTile, "qn_listview_create vg_listview_album ") +
         steps{{tap(150, kFirstRowY), "qn_listview_create vg_listview_songs_of_an_album "}},
     1},
    {"artist_album",
     music_tile(kMiddleRightTile, "qn_listview_create vg_listview_artist") +
         steps{{tap(150, kFirstRowY), "qn_listview_create vg_listview_albums_of_an_artist"},
               {tap(150, kFirstRowY),
                "qn_listview_create vg_listview_songs_of_an_album_and_an_artist"}},
     2},
    {"genre_album",
     music_tile(kBottomLeftTile, "qn_listview_create vg_listview_genre") +
         steps{{tap(150, kFirstRowY), "qn_listview_create vg_listview_albums_of_a_genre"},
               {tap(150, kFirstRowY),
                "qn_listview_create vg_listview_songs_of_an_album_and_a_genre"}},
     2},
    // The format's songs once took the side menu down with them: the settings tab then slid the
    // lists aside over nothing, and neither Back nor a tap brought them back.
    {"format_songs",
     music_tile(kBottomRightTile, "qn_listview_create vg_listview_main_format") +
         steps{{tap(150, kFirstRowY), "qn_listview_create vg_listview_songs_of_format"}},
     1},
    {"history", {{tap(kTopRightTile), "qn_listview_create vg_listview_history"}}},
    {"recently_added",
     {{tap(kTopLeftTile), "qn_listview_create vg_listview_collect"},
      {tap(283, kLabelY), "qn_listview_create vg_listview_recent_add"}}},
};

}  // namespace

TEST(Journey, WalkLibrary) {
    walk_journey("walk_library", false, [](walker& w) { w.walk(kRoads); });
}
