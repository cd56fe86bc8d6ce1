// A firmware check that its service never finishes does not hold the power-off: the system
// settings' "Firmware update", Online, a loopback update service that sends the reply's head and
// then two bytes a second for ever; SIGTERM while the check runs ends the player cleanly, its
// files as they were.
#include <signal.h>

#include <fstream>
#include <sstream>

#include "tests/journey/journey.h"
#include "tests/support/http_test_server.h"
#include "tests/support/wait.h"

namespace {

constexpr int kOnline[] = {180, 258};
// The program's own time-out (CMakeLists.txt) less a margin: a player that never ends is
// killed and reported before the suite kills this program.
constexpr auto kSuiteLimit = std::chrono::seconds(150);

bool check_posted(const qn_test::HttpTestServer& server) {
    for (const std::string& line : server.requests())
        if (line.find("/orlo_ota/app/ota/getOtaInfo") != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Journey, UpdateCheckDoesNotHoldPowerOff) {
    const auto start = std::chrono::steady_clock::now();
    qn_test::HttpTestServer server("", R"([{"path":"/orlo_ota/app/ota/getOtaInfo","method":"POST",)"
                                       R"("headers":{"Content-Type":"application/json"},)"
                                       R"("body":"{\"code\":0,","trickle_bps":2}])");
    ASSERT_TRUE(server.ok());

    qn_journey::tree tree("update_power_off");
    ASSERT_TRUE(tree.staged());
    const std::string config = "update_base = " + server.url("") + "\n";
    std::ofstream(tree.data("sys/online.cfg")) << config;
    const std::filesystem::path status = tree.data("res/MIREL/eula/status");
    const std::string status_text = qn_journey::read_file(status);
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));

    ASSERT_TRUE(qn_journey::open_firmware_update(p));
    p.tap(kOnline[0], kOnline[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_check_upgrade"));
    // The check's request is with the service, whose reply never ends.
    ASSERT_TRUE(qn_test::eventually([&] { return check_posted(server); }));
    p.shot("checking");

    p.signal(SIGTERM);
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        kSuiteLimit - (std::chrono::steady_clock::now() - start));
    EXPECT_EQ(p.wait_exit(left), 0) << "the player did not end after SIGTERM";
    // The check ended by the power-off's cancel, not by a reply or its own deadline.
    EXPECT_NE(p.log().find("OTA_upgradeable = 142"), std::string::npos);
    EXPECT_EQ(qn_journey::read_file(tree.data("sys/online.cfg")), config);
    EXPECT_EQ(qn_journey::read_file(status), status_text);
    EXPECT_FALSE(std::filesystem::exists(tree.data("sys/mirel.upt")));
}
