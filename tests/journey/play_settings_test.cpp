// Play settings and the equalizer from the side menu: the play settings list under its title
// bar, and the equalizer with its title, preset, reset and switch and all ten bands on screen.
#include "tests/journey/journey.h"

namespace {

constexpr int kSettingsTab[] = {30, 56};
constexpr int menu_row(int i) { return 80 + i * 56 + 28; }  // side menu entries of 56
constexpr int kTitleBar[] = {0, 32, 300, 56};
constexpr int kEqTitleRow[] = {0, 34, 360, 44};
constexpr int kEqSwitch[] = {308, 34, 52, 44};
constexpr int kKnobY = 80 + 200;  // the band page's 0 dB row on screen

}  // namespace

TEST(Journey, PlaySettingsAndEqualizerShowTheirControls) {
    qn_journey::tree tree("play_settings");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    p.tap(180, 245);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));

    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu");  // the menu at rest
    p.tap(150, menu_row(4));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_play_set"));
    const qn_test::image play = p.shot("play_settings");
    EXPECT_GT(qn_journey::drawn_pixels(play, kTitleBar[0], kTitleBar[1], kTitleBar[2], kTitleBar[3]),
              200)
        << "a title bar over the play settings";

    p.mark();
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu_again");
    p.tap(150, menu_row(2));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_eq_title_orlo"));
    const qn_test::image eq = p.shot("equalizer");
    EXPECT_GT(qn_journey::drawn_pixels(eq, kEqTitleRow[0], kEqTitleRow[1], kEqTitleRow[2],
                                       kEqTitleRow[3]),
              1500)
        << "back, title, preset and reset";
    EXPECT_GT(qn_journey::drawn_pixels(eq, kEqSwitch[0], kEqSwitch[1], kEqSwitch[2], kEqSwitch[3]),
              300)
        << "the switch";
    for (int band = 0; band < 10; ++band) {
        SCOPED_TRACE(band);
        const int x = 360 * (2 * band + 1) / 20;
        EXPECT_GT(qn_journey::drawn_pixels(eq, x - 12, kKnobY - 12, 24, 24), 100) << "its knob";
    }
    EXPECT_EQ(p.quit(), 0);
}
