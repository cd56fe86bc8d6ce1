// The link's application half seen by a controller on the loopback: the gate of the link
// setting, the device information, the player's signals as the player thread sends them (play
// state after the wait, mode, progress of a CUE track, the track-change triple), the volume
// ceiling, switching the link off with the close wait, and the library scan.
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/lyrics.h"
#include "app/music/music_private.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/orlolink/orlolink_private.h"
#include "quarn/sysdata/sys_data_hooks.h"
#include "tests/app/music/music_fixture.h"
#include "tests/orlolink/controller.h"
#include "tests/support/private_loopback.h"
#include "tests/support/wait.h"

namespace {

using link_controller::controller;
using link_values::message;
using link_values::request;
using link_values::wire;
using namespace std::chrono_literals;

qn_media_record g_row;

int32_t read_row(const char16_t*, int32_t, qn_media_record* record) {
    *record = g_row;
    return 0;
}

// The link's hooks with the player's state held back while `g_hold` is set: the link's wait for
// a new play state then lasts until the test lets it go.
std::atomic<bool> g_hold{false};
const bluetooth_orlo_hooks kHeld = {
    .player_state = [] { return g_hold ? -1 : qn_music_player_get_state_nolock(); },
    .record_begin_ms = [] {
        int32_t begin = 0;
        qn_music_player_get_param(QN_PLAYER_PARAM_BEGIN, &begin, nullptr);
        return begin;
    },
    .send_track_change = nullptr,
    .sleep_ms = [](uint32_t ms) {
        while (g_hold) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    },
    .link_setting = nullptr,
    .send_cover = nullptr,
    .disconnected = bluetooth_orlo_transfer_abort,
};

void set_text(char16_t* out, const char16_t* text) {
    std::memcpy(out, text, (std::char_traits<char16_t>::length(text) + 1) * 2);
}

// A CUE track from 3:00 to 7:00 of its file.
qn_media_record cue_track() {
    qn_media_record r{};
    set_text(r.path, u"a:\\music\\album.flac");
    set_text(r.name, u"Second");
    r.has_child_file = 1;
    r.cue_id = 2;
    r.begin_time = 180000;
    r.end_time = 420000;
    return r;
}

class LinkController : public music_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
        qn_app_cmn_init();
        qn_music_player_set_row_reader(read_row);
        sys_data_hooks hooks{};
        hooks.bluetooth_orlo_volume_changed = bluetooth_orlo_volume_changed;
        sys_data_install_hooks(&hooks);
        bluetooth_orlo_set_scan_hold_ms(1000);
        ASSERT_EQ(bluetooth_orlo_init(), 0);
    }
    void TearDown() override {
        bluetooth_orlo_deinit();
        sys_data_clear_hooks();
        qn_music_player_set_row_reader(nullptr);
        qn_music_update_set_done(1);
        qn_app_cmn_done();
        PlayerTest::TearDown();
    }
    static void link_setting(int32_t on) {
        qn_sys_data::store_word(sys_data_record(), 237, on);
    }
    // Starts the CUE track as a tap would and lets the engine report it playing.
    static void play_cue_track() {
        g_row = cue_track();
        g_counts_all(1);
        const int32_t before = qn_audio_recorder_last_render().inst;
        qn_play_record(&g_row, 0, -1, QN_OPEN_USER);
        // The engine reports the source once the player's open has reached it.
        ASSERT_TRUE(qn_test::eventually([&] { return qn_audio_recorder_last_render().inst != before; }));
        qn_audio_recorder_inject(SA_NC_SOURCE_CHANGE, 0, nullptr);
    }
    static void g_counts_all(int32_t rows) {
        music_test::g_counts[u"all"] = rows;
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(u"all"), 0);
    }
};

// A lyric read for the playing track goes to a connected controller whole: a description with
// the CUE kind and index, the track's name and the lyric's path, then its bytes.
TEST_F(LinkController, ALyricReadGoesToTheController) {
    link_setting(1);
    controller c;
    ASSERT_GE(c.open_session(0), 0);
    const std::string lyric = "[00:01]la\n[00:02]lo\n";
    tree.write("sys/album.lrc", lyric);
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        p->record = cue_track();
    }
    ASSERT_EQ(qn_lrc_load(u"a:\\album.lrc", QN_LRC_SOURCE_FILE, nullptr), 0);
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(
        request(0xC5031208).s("<protocol>lrc<type>cue<index>2<name>Second<url>a:\\album.lrc").u(uint32_t(lyric.size()))));
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5031209).ay(link_wire::bytes(lyric.begin(), lyric.end()))));
    qn_lrc_unload();
}

// While the link is off (as shipped) the server still listens: a session request is refused
// and the peer let go at once, so it cannot keep the next controller out.
TEST_F(LinkController, SessionsOnlyWhileTheLinkIsOn) {
    controller c;
    link_setting(0);
    EXPECT_EQ(c.open_session(0), -1);
    EXPECT_TRUE(c.closed());
    EXPECT_EQ(bluetooth_orlo_get(0), 0);
    link_setting(1);
    controller next;
    EXPECT_GE(next.open_session(0), 0);
    EXPECT_EQ(bluetooth_orlo_get(0), 1);
}

// A controller that connects the moment the server listens meets the setting's gate and the
// services already in place: refused while the link is off, answered while it is on.
TEST_F(LinkController, AtTheFirstMomentTheGateAndTheServicesAreInPlace) {
    bluetooth_orlo_deinit();
    static int32_t refused, accepted;
    static message model;
    orlolink_set_listen_hook([] {
        link_setting(0);
        {
            controller c;
            refused = c.open_session(0);
        }
        link_setting(1);
        controller c;
        accepted = c.open_session(0);
        model = c.call(request(0xC5011002));
    });
    const int32_t started = bluetooth_orlo_init();
    orlolink_set_listen_hook(nullptr);
    ASSERT_EQ(started, 0);
    EXPECT_EQ(refused, -1);
    EXPECT_GE(accepted, 0);
    EXPECT_TRUE(model.equals(wire{}.i(0).s("pq042")));
}

TEST_F(LinkController, DeviceInformationAndPlayerSignals) {
    link_setting(1);
    controller c;
    ASSERT_GE(c.open_session(0), 0);
    EXPECT_TRUE(c.call(request(0xC5011002)).equals(wire{}.i(0).s("pq042")));
    EXPECT_TRUE(c.call(request(0xC5011001)).equals(wire{}.i(0).s("Orlo MIREL")));
    EXPECT_TRUE(c.call(request(0xC5011008)).equals(wire{}.i(100)));
    // No cover shown yet: no data.
    EXPECT_TRUE(c.call(request(0xC5021104)).equals(wire{}.i(-1)));

    // Random and loop.
    qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, QN_PLAYER_MODE_RANDOM, 0);
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5021102).y(4)));
    qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, QN_PLAYER_MODE_LOOP, 0);
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5021102).y(2)));

    // A track change: list name, track id, track record, then the play state.
    play_cue_track();
    // The open itself reports success first.
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC502110A).i(0)));
    const message name = c.next(ORLOLINK_SIGNAL);
    EXPECT_TRUE(name.equals(request(0xC5021106).s("1#1@[01]")));
    const message index = c.next(ORLOLINK_SIGNAL);
    EXPECT_TRUE(index.equals(
        request(0xC5021107).s("<path>a:\\music\\album.flac<cue_id>2<name>Second")));
    const message meta = c.next(ORLOLINK_SIGNAL);
    EXPECT_EQ(meta.signature, "ua(sssssssuuuuqyyy)");
    EXPECT_EQ(c.next(ORLOLINK_SIGNAL).body, request(0xC5021101).y(1).body);

    // 3:05 into the file is 5 s into the track.
    qn_audio_recorder_inject(SA_NC_POSITION, 185000, nullptr);
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5021103).u(5000)));
    EXPECT_TRUE(c.call(request(0xC5021107)).equals(
        wire{}.i(0).s("<path>a:\\music\\album.flac<cue_id>2<name>Second")));
    EXPECT_TRUE(c.call(request(0xC5021106)).equals(wire{}.i(0).s("1#1@[01]")));

    // Pausing and stopping: the link waits for the player's new state on its own worker, so a
    // pause returns while that wait is held; the state goes out once it is let go.
    g_hold = true;
    bluetooth_orlo_set_hooks(&kHeld);
    auto paused = std::async(std::launch::async, [] { qn_music_player_pause(1); });
    EXPECT_EQ(paused.wait_for(qn_test::kGuard), std::future_status::ready)
        << "the pause waited for the link";
    g_hold = false;
    paused.wait();
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5021101).y(2)));
    qn_music_player_close_if_open();
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5021101).y(3)));

    // The volume: within the ceiling sent, above it refused and nothing sent.
    sys_data_set(SYS_DATA_VOLUME, 40);
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5021105).y(40)));
    sys_data_set(SYS_DATA_VOLUME, 101);
    EXPECT_TRUE(c.quiet());
}

TEST_F(LinkController, SwitchingOffClosesAndADisconnectEndsTheWait) {
    link_setting(1);
    controller c;
    ASSERT_GE(c.open_session(0), 0);
    link_setting(0);
    bluetooth_orlo_switch(0);
    EXPECT_TRUE(c.next(ORLOLINK_SIGNAL).equals(request(0xC5000004)));
    std::thread leaver([&c] {
        // The close wait sends the close signal again; the controller then leaves.
        c.next(ORLOLINK_SIGNAL);
        c.kill();
    });
    // The program's clock stands still, so the wait's guard cannot end it: only the leaving can.
    static std::atomic<uint32_t> frozen;
    frozen = qn_get_tick_count();
    qn_set_tick_source([] { return frozen.load(); });
    bluetooth_orlo_close_wait();
    qn_set_tick_source(nullptr);
    leaver.join();
    EXPECT_EQ(bluetooth_orlo_get(0), 0);
}

TEST_F(LinkController, LibraryScan) {
    link_setting(1);
    controller c;
    ASSERT_GE(c.open_session(0), 0);
    EXPECT_TRUE(c.call(request(0xC5061501).y(1)).equals(wire{}.i(0).s("\\")));
    EXPECT_TRUE(c.call(request(0xC5061502).s("{\\}")).equals(wire{}.i(0)));
    qn_list* roots = qn_app_get_scan_roots();
    ASSERT_NE(roots, nullptr);
    ASSERT_EQ(qn_list_get_count(roots), 2);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(qn_list_get(roots, 0))), u"a:");
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(qn_list_get(roots, 1))), u"b:");

    qn_music_update_set_done(0);
    const message during = c.call(request(0xC5061504));
    EXPECT_EQ(during.result(), 1);
    qn_music_update_set_done(1);
    const message after = c.call(request(0xC5061504));
    EXPECT_EQ(after.result(), 0);
    EXPECT_EQ(after.signature, "ius");
    EXPECT_TRUE(c.call(request(0xC5061503).s("")).equals(wire{}.i(0)));
    EXPECT_EQ(qn_music_update_get_break(), 1);
    qn_music_update_set_break(0);
}

}  // namespace
