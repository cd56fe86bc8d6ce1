// Every row of the play settings tapped in turn, as the system settings' walk does
// (settings_walk.h), then the equalizer page against its reference picture.
#include "tests/journey/settings_walk.h"

using qn_settings_walk::kSettingsTab;
using qn_settings_walk::menu_row;

TEST(Journey, PlaySettingsDialogsOpenAndClose) {
    qn_journey::tree tree("settings_dialogs_play");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_settings_walk::open_list(p, 4, "vg_listview_play_set"));

    // Line out (row 1) asks before it turns on: a dialog.
    qn_settings_walk::walk w{p, "play", 16, {5, 6, 9, 10, 14, 15}, {}, {}, 0, {}};
    w.all();

    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu_again");
    p.tap(150, menu_row(2));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_eq_title_orlo"));
    const qn_test::image eq = p.shot("equalizer");
    const int kStatusH = 32;
    const uint32_t* below_status = eq.pixels.data() + kStatusH * eq.width;
    EXPECT_TRUE(qn_test::matches_reference("journey_equalizer", below_status, eq.width, eq.height - kStatusH,
                                           eq.width));
    EXPECT_EQ(p.quit(), 0);
}
