// Holding the power key powers the player off at the eleventh long or repeat message, about 1.5 s
// after the press, whatever the keyboard's auto-repeat: the key thread times a held key itself.
// Held here with no auto-repeat at all, a second is not enough and 2.2 s are.
#include <string>

#include "tests/journey/journey.h"

TEST(Journey, PowerKeyHeldPowersOffAtTheEleventhMessage) {
    qn_journey::tree tree("power_hold");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    p.send("settle 300");

    // A second's hold: its long press and repeats come, the player stays on.
    p.send("log first hold");
    p.send("hold 8 1000 100000");
    ASSERT_TRUE(p.wait_log("qn_key_handler 2 0x4000"));
    p.send("log first hold released");
    ASSERT_TRUE(p.wait_log("first hold released"));
    const std::string first = p.log();
    EXPECT_EQ(first.find("qn_power_off"), std::string::npos) << "a second's hold powered off";
    const int held =
        qn_journey::count_between(first, "script: first hold", "script: first hold released",
                                  "qn_key_handler 4 0x4000") +
        qn_journey::count_between(first, "script: first hold", "script: first hold released",
                                  "qn_key_handler 3 0x4000");
    EXPECT_GE(held, 3) << "no long press or repeats without the keyboard's auto-repeat";
    EXPECT_LE(held, 10);

    // Held on: the eleventh long or repeat message powers off, cleanly.
    p.send("log second hold");
    p.send("hold 8 2200 100000");
    ASSERT_TRUE(p.wait_log("qn_activity: qn_power_off"));
    const std::string log = p.log();
    EXPECT_EQ(qn_journey::count_between(log, "script: second hold", "qn_power_off",
                                        "qn_key_handler 4 0x4000") +
                  qn_journey::count_between(log, "script: second hold", "qn_power_off",
                                            "qn_key_handler 3 0x4000"),
              11);
    EXPECT_EQ(p.wait_exit(), 0);
}
