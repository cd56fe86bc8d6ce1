// The side menu: one tap on the settings tab brings it beside the slid list, clear of the left
// edge; its System entry opens the system settings, whose rows show their values, and their
// Language row opens the language list.
#include "tests/journey/journey.h"

namespace {

// Screen places of the default theme.
constexpr int kSettingsTab[] = {30, 56};
constexpr int kMenuLeft[] = {0, 80, 300, 400};  // the menu's rows on screen, left of the list
constexpr int kSystemRowY = 80 + 5 * 56 + 28;  // "System", sixth entry
constexpr int kLanguageRowY = 88 + 32;         // first row of the system settings list

}  // namespace

TEST(Journey, SideMenuOpensAndLeads) {
    qn_journey::tree tree("side_menu");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());

    ASSERT_TRUE(qn_journey::choose_english(p));
    const qn_test::image library = p.shot("library");

    // One tap, and the list slides right over the menu's rows.
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    const qn_test::image menu = p.shot("menu");
    EXPECT_GT(qn_journey::changed_pixels(library, menu, kMenuLeft[0], kMenuLeft[1], kMenuLeft[2],
                                         kMenuLeft[3]),
              5000)
        << "the settings tab did not bring the side menu";
    // Icons stand clear of the left edge.
    EXPECT_EQ(qn_journey::drawn_pixels(menu, 0, 80, 8, 400), 0);

    // System settings: rows with their values, and the language list from the first row.
    p.mark();
    p.tap(150, kSystemRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set "));
    const qn_test::image system = p.shot("system_settings");
    p.tap(150, kLanguageRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set_language"));
    const qn_test::image language = p.shot("system_language");
    EXPECT_GT(qn_journey::changed_pixels(system, language, 0, 100, 360, 300), 5000);
    // The language in use, English (the third row), is marked; no other row is.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(qn_journey::drawn_pixels(language, 320, 96 + row * 64 + 20, 24, 24) > 10, row == 2)
            << "row " << row;

    const std::string log = p.log();
    EXPECT_EQ(log.find("add ui fail"), std::string::npos);
    EXPECT_EQ(log.find("(GUI:E)Layout: no find theme 3"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}

// With songs in the library the same single tap brings the menu at once: the slide runs on its
// own frames, not on the next touch, and the menu's entries answer.
TEST(Journey, SideMenuOpensOverSongs) {
    qn_journey::tree tree("side_menu_songs");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    const qn_test::image songs = p.shot("songs");

    p.mark();
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));
    const qn_test::image menu = p.shot("menu");
    EXPECT_GT(qn_journey::changed_pixels(songs, menu, kMenuLeft[0], kMenuLeft[1], kMenuLeft[2],
                                         kMenuLeft[3]),
              5000)
        << "one tap on the settings tab did not bring the side menu";
    EXPECT_EQ(qn_journey::drawn_pixels(menu, 0, 80, 8, 400), 0);

    p.mark();
    p.tap(150, kSystemRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set ", std::chrono::seconds(15)))
        << "the tap after the settings tab did not reach the menu";
    EXPECT_EQ(p.quit(), 0);
}
