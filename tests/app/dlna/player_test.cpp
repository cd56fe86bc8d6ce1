// A controller's track through the bridge into the real player: the stand-in renderer sends
// set_uri for a FLAC served on loopback, the player plays it on the engine's silent sink under
// the list key "dlna", and the stand-in hears play, the duration and the positions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/dlna/dlna.h"
#include "app/music/dlna_player.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/system/messager.h"
#include "tests/app/dlna/stand_in.h"
#include "tests/app/music/music_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/wait.h"

namespace {

class DlnaPlayerTest : public music_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        setenv("QN_AUDIO_SINK", "silent", 1);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        sa_control(SA_CTRL_SINK_SPEED, 2, nullptr);
        qn_sys_data::store_word(sys_data_record(), sys_data_item_desc(SYS_DATA_DLNA)->word, 1);
        ASSERT_NE(qn_gui_queue_create(), nullptr);
        ASSERT_GT(renderer.report_port(), 0);
        qn_dlna_set_services(qn_music_dlna_services());
        qn_dlna_set_ports("0", std::to_string(renderer.report_port()).c_str());
        qn_dlna_init();
        qn_test::eventually([&] { return qn_dlna_command_port() != 0; },
                            qn_test::kGuard, std::chrono::milliseconds(10));
        ASSERT_GT(qn_dlna_command_port(), 0);
    }
    void TearDown() override {
        qn_dlna_done();
        qn_dlna_set_services(nullptr);
        qn_gui_queue_destroy();
        qn_music_player_done();
        sa_library_unload();
        unsetenv("QN_AUDIO_SINK");
        PlayerTest::TearDown();
    }
    // One turn of the GUI thread: QN_MSG_DLNA_PLAY starts the track.
    static void gui_turn() {
        qn_gui_msg msg{};
        while (qn_messager_read(qn_gui_queue(), &msg, sizeof msg) == 0)
            if (msg.code == QN_MSG_DLNA_PLAY) deal_dlna_play();
    }
    static std::u16string key() {
        char16_t k[260] = {};
        qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, k, nullptr);
        return k;
    }

    dlna_test::StandIn renderer;
};

TEST_F(DlnaPlayerTest, SetUriPlaysTheServedFileAndReportsBack) {
    const std::string root = tree.path("served").string();
    std::filesystem::create_directories(root);
    qn_test::tone_spec tone;
    tone.seconds = 6.0;
    ASSERT_TRUE(qn_test::write_tone(root + "/a.flac", "flac", tone));
    qn_test::HttpTestServer server(root);
    ASSERT_TRUE(server.ok());
    const int port = qn_dlna_command_port();

    EXPECT_EQ(renderer.send(port, "state@1"), "");
    EXPECT_EQ(renderer.send(port, "set_uri:" + server.url("/a.flac")), "");
    gui_turn();
    EXPECT_EQ(key(), u"dlna");
    const std::string duration = renderer.wait_report_prefix("set_duration@", 10000);
    ASSERT_FALSE(duration.empty());
    EXPECT_NEAR(std::stoi(duration.substr(13)), 6, 1) << duration;
    EXPECT_TRUE(renderer.wait_report("set_position@0@0", 10000));
    EXPECT_TRUE(renderer.wait_report("play", 10000));
    qn_test::eventually([&] { return qn_music_player_get_state() == 0; },
                        qn_test::kGuard, std::chrono::milliseconds(10));
    EXPECT_EQ(qn_music_player_get_state(), 0);
    // Position reports while it plays, about one a second.
    EXPECT_FALSE(renderer.wait_report_prefix("set_position@1@1", 10000).empty());

    // The controller's pause reaches the player.
    EXPECT_EQ(renderer.send(port, "pause"), "");
    qn_test::eventually([&] { return qn_music_player_get_state() == 1; },
                        qn_test::kGuard, std::chrono::milliseconds(10));
    EXPECT_EQ(qn_music_player_get_state(), 1);
    const std::string position = renderer.send(port, "get_position_info");
    EXPECT_NE(position.find('@'), std::string::npos) << position;
}

}  // namespace
