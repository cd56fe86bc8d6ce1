// A stop signal from the desktop ends the player whatever is plugged in. The charger plugged in
// (F7) on the song list, then SIGTERM: the player powers off cleanly and exits 0, no battery
// screen. The battery screen stays what the held power key gives with the charger in; Ctrl+C
// (SIGINT) there ends the player as well.
#include <signal.h>

#include <string>

#include "tests/journey/journey.h"

namespace {

constexpr int kChargerIn = 118;  // F7
constexpr int kPowerKey = 8;     // Backspace
constexpr const char* kCharging = "running activity qn_activity_charge";

// Up to the song list (through the language question on the first run), then the charger in;
// the key is acted on before the marker is logged.
bool plug_in_charger(qn_journey::player& p, bool first_run) {
    if (first_run ? !qn_journey::choose_english(p)
                  : !p.wait_log("qn_listview_create vg_listview_all all"))
        return false;
    p.send("settle 500 10000");
    p.press(kChargerIn);
    p.send("log charger in");
    return p.wait_log("script: charger in");
}

}  // namespace

TEST(Journey, StopSignalWithTheChargerInEndsThePlayer) {
    qn_journey::tree tree("stop_with_charger");
    ASSERT_TRUE(tree.staged());
    {
        qn_journey::player p(tree, "sigterm");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(plug_in_charger(p, true));
        p.shot("charger_in", 1000);  // the song list, the charger in
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << "SIGTERM with the charger in left the player running";
        const std::string log = p.log();
        EXPECT_NE(log.find("qn_power_off"), std::string::npos);
        EXPECT_EQ(log.find(kCharging), std::string::npos) << "SIGTERM led to the battery screen";
    }
    {
        qn_journey::player p(tree, "power_key");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(plug_in_charger(p, false));
        p.send("hold " + std::to_string(kPowerKey) + " 2200 100000");
        ASSERT_TRUE(p.wait_log(kCharging));
        p.shot("battery_screen", 1000);
        p.signal(SIGINT);
        EXPECT_EQ(p.wait_exit(), 0) << "Ctrl+C on the battery screen left the player running";
        const std::string log = p.log();
        EXPECT_EQ(log.find(kCharging, log.find(kCharging) + 1), std::string::npos);
    }
}
