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

constexpr int kSettingsTab[] = {30, 56};
constexpr int kSystemEntryY = 388;
constexpr const char* kSlowUp = "drag 150 440 150 100 500 10";
// "Firmware update", the last row: inside it whether the list rests at its end (the row at
// 292..348) or the slow drags left it a little short of it (326..382).
constexpr int kUpdateRowY = 337;
constexpr int kBackKey = 27;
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

// The update row tapped until its choice opens. The list rests at its end only once its spring
// back has run, which a loaded machine draws slowly: a tap while it still moves only stops it, and
// one that lands on the row above opens the reset dialog, which is closed before the list is
// dragged to its end again.
bool open_update_choice(qn_journey::player& p) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        p.send("settle 500 10000");
        p.mark();
        p.tap(150, kUpdateRowY);
        const auto guard = std::chrono::seconds(attempt < 2 ? 15 : 40);
        if (p.wait_log("create wmtview=vg_dialog_settings_upgrade_type", guard)) return true;
        p.shot("update_row_missed");
        if (p.count_since_mark("create wmtview=vg_dialog_restore") > 0) {
            p.press(kBackKey);
            p.wait_log("remove wmtview=vg_dialog_restore");
        }
        p.send(kSlowUp);
    }
    return false;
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

    p.tap(kSettingsTab[0], kSettingsTab[1]);
    ASSERT_TRUE(p.wait_log("qn_settings_set_geometry"));  // the menu slides in
    p.shot("menu");
    p.tap(150, kSystemEntryY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set"));
    for (int i = 0; i < 4; ++i) p.send(kSlowUp);
    p.send("settle 500 10000");  // at rest at its end, the spring back run
    const qn_test::image system = p.shot("system_end");
    ASSERT_TRUE(open_update_choice(p));
    p.shot("upgrade_type");
    const std::filesystem::path status = tree.data("res/MIREL/eula/status");

    // Declined: the licence and its bar go, nothing is recorded.
    ASSERT_TRUE(check_online(p));
    const qn_test::image licence = p.shot("licence");
    // The text: the rows below the bar hold the licence's words, each line whole on its row.
    EXPECT_GT(qn_journey::drawn_pixels(licence, 0, 96, 360, 384), 3000);
    p.tap(kDecline[0], kDecline[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_eula_op_orlo"));
    EXPECT_LT(qn_journey::changed_pixels(system, p.shot("declined"), 0, 32, 360, 448), 300);
    EXPECT_EQ(qn_journey::read_file(status), "en:1\nsc:1\n");

    // Accepted: recorded for the device language, and the offer of the new version follows.
    ASSERT_TRUE(open_update_choice(p));
    ASSERT_TRUE(check_online(p));
    p.tap(kAccept[0], kAccept[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_eula_op_orlo"));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_upgrade_info_orlo"));
    p.shot("offer");
    EXPECT_EQ(qn_journey::read_file(status).find("en:1"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}
