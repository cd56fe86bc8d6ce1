// The online update with a licence to accept: the system settings' last row, the update over the
// network, a loopback update service that offers a newer version, and, as the licence of the
// device language is still to be accepted, the licence text with its bar of two answers. Declined,
// it leaves the settings as they were; accepted, it is recorded and the offer follows.
#include <fstream>
#include <sstream>

#include "tests/journey/journey.h"
#include "tests/support/http_test_server.h"
#include "tests/support/wait.h"

namespace {

constexpr int kOnline[] = {180, 258};
constexpr int kDecline[] = {228, 60};
constexpr int kAccept[] = {308, 60};

// Whether the check dialog opened last has gone.
bool check_dialog_gone(const qn_journey::player& p) {
    const std::string log = p.log();
    const size_t opened = log.rfind("create wmtview=vg_dialog_check_upgrade");
    return opened != std::string::npos &&
           log.find("remove wmtview=vg_dialog_check_upgrade", opened) != std::string::npos;
}

// "Online" in the update's choice: the check, then the licence and its bar. The check dialog
// goes at its own next tick, which may come after the licence is shown: a tap while it is still
// up would land on it, so the walk goes on once it has gone.
bool check_online(qn_journey::player& p) {
    p.tap(kOnline[0], kOnline[1]);
    return p.wait_log("create wmtview=vg_dialog_check_upgrade") &&
           p.wait_log("create wmtview=vg_listview_eula") &&
           p.wait_log("create wmtview=vg_eula_op_orlo") &&
           qn_test::eventually([&] { return check_dialog_gone(p); });
}

}  // namespace

TEST(Journey, UpdateShowsLicence) {
    const std::string offer =
        R"({"code":0,"result":{"versionNumber":"2.0","md5Code":"00000000000000000000000000000000",)"
        R"("describes":"Faster start\nLonger battery\n","packageSize":"1024",)"
        R"("downUrl":"http://127.0.0.1:{port}/mirel.upt"}})";
    const std::string routes = R"([{"path":"/orlo_ota/app/ota/getOtaInfo","method":"POST",)"
                               R"("status":200,"headers":{"Content-Type":"application/json"},)"
                               R"("body":)" + std::string("\"") + [&] {
                                   std::string e;
                                   for (char c : offer) {
                                       if (c == '"' || c == '\\') e += '\\';
                                       e += c;
                                   }
                                   return e;
                               }() + "\"}]";
    qn_test::HttpTestServer server("", routes);
    ASSERT_TRUE(server.ok());

    qn_journey::tree tree("update_licence");
    ASSERT_TRUE(tree.staged());
    std::ofstream(tree.data("sys/online.cfg")) << "update_base = " << server.url("") << "\n";
    std::ofstream(tree.data("res/MIREL/eula/status")) << "en:1\nsc:1\n";
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));

    ASSERT_TRUE(qn_journey::open_system_settings_at_end(p));
    const qn_test::image system = p.shot("system_end");
    p.tap(150, qn_journey::kFirmwareRowY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_settings_upgrade_type"));
    p.shot("upgrade_type");
    const std::filesystem::path status = tree.data("res/MIREL/eula/status");

    // Declined: the licence and its bar go, nothing is recorded.
    ASSERT_TRUE(check_online(p));
    const qn_test::image licence = p.shot("licence");
    // The text: the rows below the bar hold the licence's words, each line whole on its row.
    EXPECT_GT(qn_journey::drawn_pixels(licence, 0, 96, 360, 384), 3000);
    p.tap(kDecline[0], kDecline[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_eula_op_orlo"));
    EXPECT_LT(qn_journey::screen_change(system, p.shot("declined")), 300);
    EXPECT_EQ(qn_journey::read_file(status), "en:1\nsc:1\n");

    // Accepted: recorded for the device language, and the offer of the new version follows.
    p.tap(150, qn_journey::kFirmwareRowY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_settings_upgrade_type"));
    ASSERT_TRUE(check_online(p));
    p.tap(kAccept[0], kAccept[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_eula_op_orlo"));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_upgrade_info_orlo"));
    p.shot("offer");
    EXPECT_EQ(qn_journey::read_file(status).find("en:1"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}
