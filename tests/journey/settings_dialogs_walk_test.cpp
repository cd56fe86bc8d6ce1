// Every row of the system settings tapped in turn: a dialog or page opens (its view is created
// and drawn); Back closes a page (the language page also by the swipe to the right) but leaves a
// dialog open, which a tap outside closes; a switch row flips and flips back. The lower rows are
// reached by dragging the list, how far it went read from the pictures.
#include "tests/journey/settings_walk.h"

TEST(Journey, SystemSettingsDialogsOpenAndClose) {
    qn_journey::tree tree("settings_dialogs_sys");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_settings_walk::open_list(p, 5, "vg_listview_sys_set"));

    qn_settings_walk::walk w{p, "sys", 21, {8, 12, 13, 14, 15, 16}, {0}, {}, 0, {}};
    w.all();
    EXPECT_EQ(p.quit(), 0);
}
