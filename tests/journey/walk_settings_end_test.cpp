// The navigation walk of the side menu's lower entries, as a new user tries them: steps, about,
// sound effects with its preset list and a preset's name, Bluetooth, and the books (their update,
// the book list, the book folder and recently read, each down to the reader, and the bookmarks
// of a book). From every page
// Back step by step reaches the side menu, one more Back the lists, and the tab bar still answers
// (walk.h). The last entry, the home screen, is walk_launcher's.
//
// Not reachable on a fresh card: the step history (no day recorded yet: its notice says so), the
// loaded sound presets (none saved), favourite books (none).
#include "tests/journey/walk.h"

namespace {

using namespace qn_walk;

constexpr int kBookRowY0 = 88 + 32;  // the book lists' rows of 64
constexpr int book_row_y(int row) { return kBookRowY0 + row * 64; }
constexpr int kTuneSwitch[] = {326, 47};
constexpr int kTunePresets[] = {267, 47};

steps entry(int n, const char* shows) {
    return to_side_menu_end() + steps{{tap(kMenuRowX, menu_end_entry_y(n)), shows}};
}

const steps kTune = entry(8, "create wmtview=vg_tune_title_orlo");
const steps kBooks = entry(10, "qn_listview_create vg_listview_main_book");
const steps kReader = {{tap(150, book_row_y(0)), "qn_listview_create vg_listview_book a:"}};
// The books' own update, which the book list needs.
const steps kBookUpdate = {{tap(150, book_row_y(0)), "create wmtview=vg_dialog_music_update"},
                           {"", "remove wmtview=vg_dialog_music_update"}};
// A long press on the reader's page: its bookmark menu.
const step kBookmarkMenu = {"tap 180 300 1200", "create wmtview=vg_dialog_bookmark_menu"};

const std::vector<road> kRoads = {
    {"steps", entry(6, "create wmtview=vg_step_orlo"), 1, true},
    {"about", entry(7, "create wmtview=vg_about_dev_orlo"), 1, true},
    // The presets ask for the effect switched on.
    {"tune_preset_name",
     kTune + steps{{tap(kTuneSwitch)},
                   {tap(kTunePresets), "create wmtview=vg_dialog_tune_set"},
                   {tap(108, 376), "qn_listview_create vg_listview_tune_save"},
                   {tap(150, page_row_y(0)), "create wmtview=vg_vsef_name_orlo"}},
     3, true},
    {"bluetooth", entry(9, "qn_listview_create vg_listview_bt"), 1, true},
    {"book_reader",
     kBooks + kBookUpdate +
         steps{{tap(150, book_row_y(1)), "qn_listview_create vg_listview_book_list"}} + kReader,
     3, true},
    // The bookmarks of a book from the book folder once opened under its reader, unseen.
    {"book_folder_bookmarks",
     kBooks + steps{{tap(150, book_row_y(3)), "qn_listview_create vg_listview_explorer a:\\book"}} +
         kReader +
         steps{kBookmarkMenu,
               {tap(76, 240), "create wmtview=vg_dialog_add_success"},
               {"", "remove wmtview=vg_dialog_add_success"},
               {kBookmarkMenu.action, kBookmarkMenu.shows, true},
               {tap(180, 240), "qn_listview_create vg_listview_bookmark"}},
     4, true},
    {"recently_read",
     kBooks + steps{{tap(150, book_row_y(4)), "qn_listview_create vg_listview_book_recent"}} +
         kReader,
     3, true},
};

}  // namespace

TEST(Journey, WalkSettingsEnd) {
    walk_journey("walk_settings_end", true, [](walker& w) { w.walk(kRoads); });
}
