// The now-playing screen over a small layout holding its views, a started player (recording
// engine) whose current track the test writes, and the GUI timer run by hand: what the screen
// shows after a load, the one-slot mailbox, reloads, the keys' empty-list and DLNA rules and the
// play-mode cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/guiservices/data_root.h"
#include "app/music/lyrics.h"
#include "app/music/music.h"
#include "app/playing_plane/plane_private.h"
#include "app/playing_plane/playing_plane.h"
#include "app/radio/radio.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/host/host.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/system/messager.h"
#include "audio/recorder.h"
#include "tests/support/wait.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"
#include "tests/activity/activity_fixture.h"
#include "tests/musicdb/music_library_fixture.h"
#include "app/dlna/dlna.h"
#include "app/link/link.h"
#include "tests/app/dlna/stand_in.h"
#include "tests/orlolink/controller.h"
#include "tests/support/private_loopback.h"

namespace {

// The row count that every list key reports through count_rows, also copied into the player's
// count by set_track. As a global it outlives each test, so SetUp puts it back to 12, and a test
// that wants another count sets it before asking for the load.
int32_t g_rows = 0;
int32_t count_rows(const char16_t*) { return g_rows; }
// Answers -1 whatever the list and record. Like count_rows it ignores its arguments, so most tests
// need no database behind the player.
int32_t no_position(const char16_t*, const qn_media_record*) { return -1; }

// Keeps the low byte of each unit, which is right for the plain ASCII texts compared here and for
// nothing wider. A null pointer gives an empty string, the same as an empty text.
std::string narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += char(*text);
    return out;
}

// Copies up to and including the ending zero and checks no size, so the target has to be an array
// with room for the whole text plus one unit.
void copy16(char16_t* to, const char16_t* from) {
    while ((*to++ = *from++)) {
    }
}

// Children come before their group's own keys, as in every layout file.
const char* kLayout = R"({"viewgroup": {
    "textview": {"name": "playing_plane_tv_music_title", "x": 0, "y": 300, "w": 360, "h": 24, "textview": true},
    "textview": {"name": "playing_plane_tv_music_artist", "x": 0, "y": 326, "w": 360, "h": 20, "textview": true},
    "textview": {"name": "playing_plane_tv_seeking_time", "x": 0, "y": 360, "w": 80, "h": 20, "textview": true},
    "textview": {"name": "playing_plane_tv_total_time", "x": 280, "y": 360, "w": 80, "h": 20, "textview": true},
    "textview": {"name": "playing_plane_tv_bit_info", "x": 0, "y": 280, "w": 180, "h": 16, "textview": true},
    "textview": {"name": "playing_plane_tv_song_count", "x": 280, "y": 280, "w": 80, "h": 16, "textview": true},
    "imageview": {"name": "playing_plane_iv_play_mode", "x": 0, "y": 420, "w": 48, "h": 48, "imageview": true},
    "imageview": {"name": "playing_plane_iv_collect", "img_path": "pp\\f0.png", "img_path": "pp\\f1.png",
      "img_path": "pp\\f2.png", "x": 300, "y": 340, "w": 4, "h": 4, "imageview": true},
    "imageview": {"name": "playing_plane_iv_loading", "img_path": "pp\\f0.png", "img_path": "pp\\f1.png",
      "img_path": "pp\\f2.png", "x": 168, "y": 156, "w": 4, "h": 4, "imageview": true},
    "viewgroup": {"name": "playing_plane_vg_lrc", "x": 0, "y": 40, "w": 360, "h": 240, "viewgroup": true},
    "viewgroup": {
      "textview": {"name": "song_info_tv_duration_val", "x": 0, "y": 0, "w": 200, "h": 20, "textview": true},
      "textview": {"name": "song_info_tv_path_val", "x": 0, "y": 20, "w": 200, "h": 20, "textview": true},
      "name": "song_info_vg_bg", "x": 0, "y": 40, "w": 360, "h": 240, "viewgroup": true},
    "name": "vg_playing_plane_orlo", "type": "wmt_view",
    "x": 0, "y": 0, "w": 360, "h": 480, "wmtview_x": 0, "wmtview_w": 360, "wmtview_h": 480,
    "content_w": 360, "content_h": 480, "scroll_min_x": 0, "scroll_max_x": 360, "zorder": 100,
    "viewgroup": true}, "add_layout": true})";

// Owns the activity, the screen and the running player for each test. A test changes the player
// through set_track, asks for a load through reload_broadcast, lets turn() carry it out and reads
// the result with text(); leaving out the broadcast or the turn leaves the old texts on the
// screen.
class PlaneTest : public activity_test::ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        // The layout and its pictures have to be on disk before the screen is created below, since
        // creation reads them.
        tree.write("layout/theme1/orlo_playing_plane.view", kLayout);
        for (const char* frame : {"f0", "f1", "f2"})
            tree.save_picture(std::string("quarn/theme1/pp/") + frame + ".png",
                              layout_test::canvas_picture(4, 4, 0xFF204080));
        g_rows = 12;
        // The lookups go in before the player starts, so its list length comes from g_rows from
        // the beginning.
        qn_music_player_set_db_lookups(count_rows, no_position);
        qn_audio_recorder_install();
        sys_data_init();
        qn_music_player_init();
        // The track is written before the screen exists, so the first load, which creation itself
        // leaves pending, already finds "Third" and needs no broadcast.
        set_track(u"all_music", u"Third", u"Artist C", 2, 24, 96000, "FLAC", 245000);
        a = make_activity();
        ::testing::internal::CaptureStdout();
        plane = qn_playing_plane_view_create(a, "orlo_playing_plane");
        ::testing::internal::GetCapturedStdout();
        // A fatal failure here skips the test body, so the tests can use the screen without
        // checking it again. TearDown still runs.
        ASSERT_NE(plane, nullptr);
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // The screen goes first, while the activity, the player and the settings it works with
        // still exist; they are taken down after it.
        qn_activity_close_view(a, "vg_playing_plane_orlo");
        ::testing::internal::GetCapturedStdout();
        free_activity(a);
        qn_music_player_done();
        sys_data_deinit();
        qn_audio_recorder_remove();
        qn_music_player_set_db_lookups(nullptr, nullptr);
        ActivityTest::TearDown();
    }
    // Writes a whole track into the player under its lock, because the refresh thread can be
    // reading it at the same time. It tells the screen nothing: a load has to follow. The index
    // counts from zero, the rate is in Hz and the end in milliseconds. The CUE fields are not
    // touched, so a test that changed them has to set them back itself.
    void set_track(const char16_t* key, const char16_t* name, const char16_t* artist, int32_t index,
                   int32_t bits, int32_t rate, const char* codec, int32_t end) {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        copy16(p->list_key, key);
        copy16(p->record.name, name);
        copy16(p->record.artist, artist);
        // Every track has this same path, which is why the lyric requests below all name x.lrc and
        // only the song name tells them apart.
        copy16(p->record.path, u"b:\\music\\x.flac");
        p->index = index;
        p->count = g_rows;
        p->track_info.bits = uint8_t(bits);
        p->track_info.sample_rate = rate;
        p->track_info.codec_name = codec;
        // With the start at zero, the end time is also the song's full length.
        p->record.begin_time = 0;
        p->end_time = end;
    }
    // One refresh turn of the thread, then the GUI timer; answers what the screen logged.
    std::string turn() {
        // The refresh thread has done everything asked of it, however slow the machine.
        auto* record = static_cast<qn_playing_plane*>(plane);
        // The wait comes before the timer call because the timer shows what the thread has
        // prepared; run the other way round, a slow machine would show the previous song. EXPECT
        // is used since an ASSERT can't return from a function that answers a string.
        EXPECT_TRUE(qn_test::eventually([&] { return qn_playing_plane_caught_up(record); }))
            << "the refresh thread did not finish its work";
        ::testing::internal::CaptureStdout();
        qn_playing_plane_on_timer(QN_PLANE_TIMER_ID, plane);
        return ::testing::internal::GetCapturedStdout();
    }
    std::string text(int32_t index) {
        auto* t = reinterpret_cast<qn_textview*>(qn_playing_plane_view(plane, index));
        return t ? narrow(t->text) : "<none>";
    }
    // The handler is given the screen's outer group, reached as the parent of the title view, or
    // null if there is no title. Only the value varies: 0 asks for a load and 1 does not. The load
    // itself happens in the next turn().
    void reload_broadcast(int32_t value) {
        qn_playing_plane_on_broadcast(qn_playing_plane_view(plane, QN_PLANE_TITLE)
                                          ? static_cast<qn_view*>(
                                                qn_playing_plane_view(plane, QN_PLANE_TITLE)->parent)
                                          : nullptr,
                                      nullptr, value, 0, nullptr);
    }

    qn_activity* a = nullptr;
    // Kept as the untyped pointer the screen's own functions take; tests that need its lock, its
    // root view or its mailbox cast it to qn_playing_plane.
    void* plane = nullptr;
};

TEST_F(PlaneTest, ALoadShowsTitleArtistFormatPositionAndTimes) {
    turn();
    EXPECT_EQ(text(QN_PLANE_TITLE), "Third");
    EXPECT_EQ(text(QN_PLANE_ARTIST), "Artist C");
    // The rate is shown in kHz with no needless decimals: 96000 gives 96 here, while 44100 gives
    // 44.1 in the reload test.
    EXPECT_EQ(text(QN_PLANE_FORMAT), "24/96 FLAC");
    // The position counts from one on the screen: index 2 becomes 3, and 12 is the row count in
    // g_rows.
    EXPECT_EQ(text(QN_PLANE_COUNT), "3/12");
    EXPECT_EQ(text(QN_PLANE_ELAPSED), "00:00");
    // 245000 ms is 245 seconds, which is 4 minutes and 5 seconds.
    EXPECT_EQ(text(QN_PLANE_TOTAL), "04:05");
}

TEST_F(PlaneTest, ReloadOnlyOnBroadcastZeroWithValueZero) {
    turn();
    // From here the player holds "Fourth" while the screen shows "Third", so the title tells
    // whether a load took place.
    set_track(u"all_music", u"Fourth", u"Artist D", 3, 16, 44100, "APE", 60000);
    reload_broadcast(1);
    turn();
    EXPECT_EQ(text(QN_PLANE_TITLE), "Third") << "value 1 leaves the screen";
    reload_broadcast(0);
    turn();
    EXPECT_EQ(text(QN_PLANE_TITLE), "Fourth");
    EXPECT_EQ(text(QN_PLANE_FORMAT), "16/44.1 APE");
    EXPECT_EQ(text(QN_PLANE_COUNT), "4/12");
}

TEST_F(PlaneTest, ASecondPostReplacesOneStillPending) {
    // Takes the load left by creation out of the way, so the two posts below meet an empty
    // mailbox.
    turn();
    // Both posts land before the refresh thread can take the first.
    auto* record = static_cast<qn_playing_plane*>(plane);
    {
        // One hold spans both posts, which is why the form that expects the lock to be held
        // already is used. Locking for each post would let the first be taken in between, and then
        // both requests would be carried out.
        std::lock_guard<std::mutex> hold(record->lock);
        qn_playing_plane_post_locked(record, 2, 0);
        qn_playing_plane_post_locked(record, 3, 0);
    }
    const std::string log = turn();
    // The line end belongs to the searched text, so that a request whose number merely starts with
    // 3 does not match.
    EXPECT_NE(log.find("request 3\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("request 2\n"), std::string::npos) << "the first post was not replaced";
}

// With the screen dark a new track still loads, but a key's request waits for the light.
TEST_F(PlaneTest, WithTheBacklightOffLoadsGoOnAndRequestsWait) {
    turn();
    ::testing::internal::CaptureStdout();
    system_if_close_backlight();
    ::testing::internal::GetCapturedStdout();
    set_track(u"all_music", u"Fourth", u"Artist D", 3, 16, 44100, "APE", 60000);
    reload_broadcast(0);
    turn();
    EXPECT_EQ(text(QN_PLANE_TITLE), "Fourth");
    // Posted while the screen is dark and never posted again: the request carried out after the
    // light returns is this one, kept in the mailbox. The wait inside turn() still succeeds
    // meanwhile, so a request held back for the light does not count as unfinished work.
    qn_playing_plane_post(plane, 3, 0);
    std::string log = turn();
    EXPECT_EQ(log.find("request 3\n"), std::string::npos) << log;
    ::testing::internal::CaptureStdout();
    system_if_open_backlight();
    ::testing::internal::GetCapturedStdout();
    log = turn();
    EXPECT_NE(log.find("request 3\n"), std::string::npos) << log;
}

// A connected controller is asked once per track for the lyric the player has none of: the
// song's path with the extension "lrc", its name, its CUE track index, and no data.
TEST_F(PlaneTest, AConnectedControllerIsAskedOnceForAMissingLyric) {
    using link_values::request;
    turn();
    // The address has to be set before the link starts, and it keeps the connection on this
    // machine.
    setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
    qn_sys_data::store_word(sys_data_record(), 237, 1);  // the link setting on
    ASSERT_EQ(bluetooth_orlo_init(), 0);
    {
        // The controller lives in an inner scope so that it is gone before the link is shut down
        // after it.
        link_controller::controller c;
        ASSERT_GE(c.open_session(0), 0);
        // Whether `w` comes among the signals (others, like a cover, may come between); the
        // limit is a guard, or the wait for nothing to come when `w` must not.
        auto comes = [&c](const link_values::wire& w, std::chrono::milliseconds limit) {
            for (;;) {
                const link_values::message m = c.next(ORLOLINK_SIGNAL, 0, limit);
                if (!m.type) return false;
                if (m.equals(w)) return true;
            }
        };
        // Sets the two CUE fields under the player's lock. With (1, 2) the request carries
        // "<type>cue<index>2"; with (0, -1) both parts are left out of it.
        auto cue = [](int32_t has_child_file, int32_t cue_id) {
            qn_music_player_state* p = qn_music_player_get_instance();
            std::lock_guard<std::mutex> hold(*p->lock);
            p->record.has_child_file = has_child_file;
            p->record.cue_id = cue_id;
        };
        // The address part is the track's path b:\music\x.flac with only its extension changed.
        const auto ask_third =
            request(0xC5031208).s("<protocol>lrc<type>cue<index>2<name>Third<url>b:\\music\\x.lrc").u(0);
        cue(1, 2);
        // No reload is broadcast: a timer turn alone notices that a controller is there and asks
        // for the song already loaded.
        turn();
        EXPECT_TRUE(comes(ask_third, std::chrono::seconds(60)));
        EXPECT_TRUE(comes(request(0xC5031209).ay({}), std::chrono::seconds(60)));
        turn();
        // Absence can only be shown by waiting, so this limit is short and is spent in full when
        // the test passes. The 60 seconds above end as soon as the signal arrives.
        EXPECT_FALSE(comes(ask_third, std::chrono::milliseconds(300))) << "asked once per track";
        // The next track asks again.
        set_track(u"all_music", u"Fourth", u"Artist D", 3, 16, 44100, "APE", 60000);
        // set_track leaves the CUE fields alone, so without this the request for "Fourth" would
        // still carry the index of the track before.
        cue(0, -1);
        reload_broadcast(0);
        turn();
        EXPECT_TRUE(comes(request(0xC5031208).s("<protocol>lrc<name>Fourth<url>b:\\music\\x.lrc").u(0),
                          std::chrono::seconds(60)));
    }
    bluetooth_orlo_deinit();
}

// With no song held (none played since the start) a controller that connects is asked for no
// lyric: there is no song to name. The song that loads next is asked for.
TEST_F(PlaneTest, WithNoSongHeldAConnectedControllerIsAskedForNoLyric) {
    using link_values::request;
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        // Clears the name and the path along with everything else. The CUE index is then set to
        // -1, the value used for a song without one, because a zeroed field would read as index 0.
        p->record = qn_media_record{};
        p->record.cue_id = -1;
    }
    // The screen takes over the empty record before any controller connects; otherwise it would
    // still hold "Third" and would have a song to ask for.
    reload_broadcast(0);
    turn();
    setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
    qn_sys_data::store_word(sys_data_record(), 237, 1);  // the link setting on
    ASSERT_EQ(bluetooth_orlo_init(), 0);
    {
        link_controller::controller c;
        // Whether `w` comes among the signals, and the ids of those before it.
        auto until = [&c](const link_values::wire& w) {
            std::vector<uint32_t> before;
            for (;;) {
                const link_values::message m = c.next(ORLOLINK_SIGNAL);
                if (!m.type || m.equals(w)) return std::pair{m.type != 0, before};
                before.push_back(uint32_t(m.result()));
            }
        };
        // Both ends have to agree: the controller opened its session and the player's side counts
        // it as connected. Until then a turn would ask for nothing for the wrong reason.
        const bool connected = c.open_session(0) >= 0 && bluetooth_orlo_get(0) == 1;
        EXPECT_TRUE(connected);
        // A plain condition instead of an ASSERT, so that the link is shut down below even when
        // the connection failed.
        if (connected) {
            turn();
            // A mark sent after that turn: whatever the turn sent comes before it.
            bluetooth_orlo_volume_changed(7);
            const auto [marked, before] = until(request(0xC5021105).y(7));
            EXPECT_TRUE(marked);
            // Counts by id alone, so a lyric request with any text, even an empty name, would be
            // found.
            EXPECT_EQ(std::count(before.begin(), before.end(), 0xC5031208u), 0)
                << "a lyric was asked for";
            set_track(u"all_music", u"Fourth", u"Artist D", 3, 16, 44100, "APE", 60000);
            reload_broadcast(0);
            turn();
            EXPECT_TRUE(
                until(request(0xC5031208).s("<protocol>lrc<name>Fourth<url>b:\\music\\x.lrc").u(0))
                    .first)
                << "the song that loaded was not asked for";
        }
    }
    bluetooth_orlo_deinit();
}

// On a DLNA list the renderer's title and artist replace the track's, for the kinds of stream
// that carry them.
TEST_F(PlaneTest, DlnaTitleAndArtistFromTheRendererForTheKindsThatCarryThem) {
    dlna_test::StandIn renderer;
    ASSERT_GT(renderer.report_port(), 0);
    // Turns the DLNA setting on by writing its word in the settings record, before qn_dlna_init
    // runs.
    qn_sys_data::store_word(sys_data_record(), sys_data_item_desc(SYS_DATA_DLNA)->word, 1);
    // The queue may already exist in this process. It is created only when missing, and only a
    // queue made here is destroyed at the end.
    const bool own_queue = qn_gui_queue() == nullptr;
    if (own_queue) {
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    qn_dlna_set_ports("0", std::to_string(renderer.report_port()).c_str());
    qn_dlna_init();
    // The command port was given as "0", so the real number is known only once the service
    // listens. Until then it reads 0, and there is nowhere to send to.
    ASSERT_TRUE(qn_test::eventually([] { return qn_dlna_command_port() != 0; }));
    const int port = qn_dlna_command_port();
    set_track(u"dlna", u"Third", u"Artist C", 0, 16, 44100, "FLAC", 1000);
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        // Makes the player count as playing without starting a song. The instance is set back to 0
        // before the shutdown at the end.
        p->instance = 1;
        p->engine_stopped = 0;
    }
    reload_broadcast(0);
    // The first address is of a kind whose title and artist are ignored. In the second, "Singer -
    // Song" is cut to the part after the dash, yet the artist shown is the one sent as artist, not
    // "Singer". In the third, a title without a dash is shown whole.
    struct row {
        const char* uri;
        const char* title;  // as the renderer sends it
        const char* shown_title;
        const char* shown_artist;
    } const rows[] = {
        {"http://m701.music.163.com/x.mp3", "A - B", "Third", "Artist C"},  // kind 0: the track's
        {"http://dl.stream.qqmusic.qq.com/x.m4a", "Singer - Song", "Song", "Somebody"},
        {"http://127.0.0.1:9/a.flac", "Other song", "Other song", "Somebody"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.uri);
        renderer.send(port, std::string("set_uri:") + r.uri);
        renderer.send(port, std::string("set_meta:title:") + r.title);
        renderer.send(port, "set_meta:artist:Somebody");
        // The list was loaded once above; between the rows no reload is broadcast, so the timer
        // turn itself picks up the renderer's texts.
        turn();
        EXPECT_EQ(text(QN_PLANE_TITLE), r.shown_title);
        EXPECT_EQ(text(QN_PLANE_ARTIST), r.shown_artist);
    }
    // The same title again leaves its scrolling where it is.
    auto* title = reinterpret_cast<qn_textview*>(qn_playing_plane_view(plane, QN_PLANE_TITLE));
    // An offset planted by hand shows whether the text is set again: it survives the turn only if
    // the unchanged title is left alone.
    title->roll_offset = 5;
    turn();
    EXPECT_EQ(title->roll_offset, 5);
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        p->instance = 0;
    }
    qn_dlna_done();
    if (own_queue) qn_gui_queue_destroy();
}

TEST_F(PlaneTest, AnEmptyListShowsNoTitleNorPositionAndKeysPostNothing) {
    // Only the row count changes. The player's record still names "Third", so it is the empty
    // list, not a missing name, that blanks the title and the position.
    g_rows = 0;
    reload_broadcast(0);
    turn();
    EXPECT_EQ(text(QN_PLANE_TITLE), "");
    EXPECT_EQ(text(QN_PLANE_COUNT), "");
    ::testing::internal::CaptureStdout();
    qn_playing_plane_next(plane);
    qn_playing_plane_play(plane);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // A key that marked the player busy without posting anything would leave it busy, with no
    // finished command to clear the mark.
    EXPECT_EQ(qn_music_player_is_busy(), 0) << "the keys stay usable";
    EXPECT_EQ(log.find("qn_music_player_post"), std::string::npos) << log;
}

TEST_F(PlaneTest, NextOnDlnaLeavesBusyClearAndLocalSetsIt) {
    set_track(u"dlna", u"Remote", u"R", 0, 16, 44100, "FLAC", 1000);
    ::testing::internal::CaptureStdout();
    qn_playing_plane_next(plane);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_music_player_is_busy(), 0);
    EXPECT_EQ(log.find("qn_music_player_post"), std::string::npos) << log;
    // No load comes between the two presses, so the key goes by the list the player holds at that
    // moment and not by what the screen last showed.
    set_track(u"all_music", u"Local", u"L", 0, 16, 44100, "FLAC", 1000);
    ::testing::internal::CaptureStdout();
    qn_playing_plane_next(plane);
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_music_player_is_busy(), 1);
    EXPECT_NE(log.find("qn_music_player_post 2 0x10002"), std::string::npos) << log;
    // The press marked the player busy, and the mark is cleared by hand so that it does not reach
    // the shutdown.
    qn_music_player_set_busy(0);
}

TEST_F(PlaneTest, FourModeTouchUpsCycleBackToOrderStoringEach) {
    turn();
    sys_data_set(SYS_DATA_PLAY_MODE, 0);
    // Starting from 0 the stored mode goes 3, 1, 2 and back to 0, so the order is not numeric. The
    // fourth step is there to prove the return to the start.
    const int32_t expected[4] = {3, 1, 2, 0};
    for (int32_t k = 0; k < 4; ++k) {
        // The post only leaves the request in the mailbox; the setting changes during the turn.
        // Each request needs its own turn, or the next would replace it.
        qn_playing_plane_post(plane, 7, 0);
        turn();
        EXPECT_EQ(sys_data_get(SYS_DATA_PLAY_MODE), expected[k]) << k;
    }
}

TEST_F(PlaneTest, LyricAreaTapsToggleTheLyricPageAndCloseSongInformation) {
    turn();
    qn_view* lyric = qn_playing_plane_view(plane, QN_PLANE_LRC);
    qn_view* info = qn_playing_plane_view(plane, QN_PLANE_SONG_INFO);
    qn_view* title = qn_playing_plane_view(plane, QN_PLANE_TITLE);
    ASSERT_TRUE(lyric && info && title);
    EXPECT_TRUE(lyric->hidden && info->hidden) << "both pages start hidden";
    // Three taps show, hide and show the lyric page, with the title always in the opposite state.
    // The odd count leaves the lyric page open, which the information check below starts from.
    const bool shown[3] = {true, false, true};
    for (bool on : shown) {
        qn_playing_plane_toggle_pages(plane);
        EXPECT_EQ(!lyric->hidden, on);
        EXPECT_EQ(!title->hidden, !on);
    }
    // Takes the activity, not the screen, and like the toggles it acts at once, with no turn
    // needed.
    qn_playing_plane_show_song_info(a);
    EXPECT_FALSE(info->hidden);
    EXPECT_TRUE(lyric->hidden) << "the information page covers the lyric page";
    // With the information page open a tap only closes it: the title returns and the lyric page
    // that was open before it does not.
    qn_playing_plane_toggle_pages(plane);
    EXPECT_TRUE(info->hidden);
    EXPECT_FALSE(title->hidden);
}

TEST_F(PlaneTest, SongInformationTextsFollowTheLoad) {
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        // 3600000 ms is exactly one hour, the first length that needs an hours part, so it is
        // shown as 01:00:00.
        p->end_time = 3600000;
    }
    reload_broadcast(0);
    turn();
    qn_view* info = qn_playing_plane_view(plane, QN_PLANE_SONG_INFO);
    // These lines are found by name inside the information group, unlike the main texts, which
    // have an index of their own.
    auto line = [&](const char* name) {
        auto* t = reinterpret_cast<qn_textview*>(qn_viewgroup_find_child(info, name));
        return t ? narrow(t->text) : std::string("<none>");
    };
    EXPECT_EQ(line("song_info_tv_duration_val"), "01:00:00");
    EXPECT_EQ(line("song_info_tv_path_val"), "b:\\music\\x.flac");
}

TEST_F(PlaneTest, ThreeLoadingFramesRunZeroOneTwoTwoThenAgain) {
    set_track(u"tidal_mix", u"Stream", u"S", 0, 16, 44100, "FLAC", 1000);
    qn_music_player_set_busy(1);
    auto* loading = reinterpret_cast<qn_imageview*>(qn_playing_plane_view(plane, QN_PLANE_LOADING));
    ASSERT_NE(loading, nullptr);
    // The layout gives the view three pictures, so the fourth place is empty. That makes the frame
    // count three, on which the expected sequence rests.
    ASSERT_TRUE(loading->pictures[2] && !loading->pictures[3]);
    // The frames follow the tick: a step of 260 ms each, whatever the machine's speed.
    static std::atomic<uint32_t> now;
    // The clock starts from the real tick, so time does not jump backwards for a screen that has
    // already noted real ticks.
    now = qn_get_tick_count();
    // The source is a lambda without captures, so the clock it reads has to be static. The normal
    // source is put back before the test ends, or later tests would run on a clock that stands
    // still.
    qn_set_tick_source([] { return now.load(); });
    std::vector<int32_t> shown;
    for (int32_t step = 0; step < 6; ++step) {
        now += 260;
        turn();
        int32_t k = 0;
        while (k < 3 && loading->image != loading->pictures[k]) ++k;
        // Finds the frame by comparing picture pointers. A result of 3 would mean that none of the
        // three is showing, which fails the comparison below.
        shown.push_back(k);
    }
    // The cycle has four steps for three pictures: the last one stays for a second step before the
    // first returns, so the fifth step shows frame 0 again.
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 2, 0, 1}));
    EXPECT_FALSE(loading->base.hidden);
    qn_music_player_set_busy(0);
    now += 260;
    turn();
    qn_set_tick_source(nullptr);
    EXPECT_TRUE(loading->base.hidden) << "an idle player hides it";
}

// With the lyric view class registered, the lyric page holds one lyric view, freed with the screen.
class PlaneLyricTest : public PlaneTest {
protected:
    // The class has to be registered before the base creates the screen, because the lyric view is
    // made during that creation.
    void SetUp() override {
        qn_lyric_view_register();
        PlaneTest::SetUp();
    }
    // The base closes the screen first; only then can the count of live lyric views be expected to
    // be zero. The class is unregistered last, when no view of it is left.
    void TearDown() override {
        PlaneTest::TearDown();
        EXPECT_EQ(qn_lyric_view_live(), 0) << "freed with the screen";
        qn_lyric_view_unregister();
    }
};

TEST_F(PlaneLyricTest, TheLyricPageHoldsOneLyricView) {
    EXPECT_EQ(qn_lyric_view_live(), 1);
    qn_view* page = qn_playing_plane_view(plane, QN_PLANE_LRC);
    ASSERT_NE(page, nullptr);
    // The layout's lyric group has no children, so this child was added by the screen.
    EXPECT_NE(qn_viewgroup_get_child(page, 0), nullptr);
    turn();  // a timer turn with the page hidden looks nothing up and draws nothing
}

// While a song plays the time is looked at every 200 ms, but the screen is drawn again only when
// what it shows changes: the time's second (or the lyric page, which scrolls with the time).
TEST_F(PlaneLyricTest, PlayingRedrawsTheTimeOnlyWhenItsSecondChanges) {
    turn();
    {
        qn_music_player_state* player = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*player->lock);
        // With an instance and an engine that is not stopped, the player's state is 0, which the
        // check below confirms. The elapsed time is followed only while a song plays.
        player->instance = 1;
        player->engine_stopped = 0;
    }
    ASSERT_EQ(qn_music_player_get_state(), 0);
    static std::atomic<uint32_t> now;
    now = qn_get_tick_count();
    qn_set_tick_source([] { return now.load(); });
    qn_view* time = qn_playing_plane_view(plane, QN_PLANE_ELAPSED);
    ASSERT_NE(time, nullptr);
    // Moves the position, then the clock by 250 ms, which is past the 200 ms between two looks at
    // the time. The dirty mark is cleared just before the turn, so finding it set afterwards means
    // that this turn asked for a redraw.
    const auto step = [&](int32_t position) {
        qn_music_player_set_param(QN_PLAYER_PARAM_POSITION, position, 0);
        now += 250;
        time->dirty = 0;
        turn();
        return time->dirty != 0;
    };
    // Brings the screen to 00:10 without checking anything. From there 10250 and 10750 are still
    // second 10, and 11000 is the first change.
    step(10000);
    struct {
        int32_t position;
        bool drawn;
        const char* time;
    } const cases[] = {{10250, false, "00:10"}, {10750, false, "00:10"}, {11000, true, "00:11"},
                       {11300, false, "00:11"}, {70000, true, "01:10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(step(c.position), c.drawn);
        EXPECT_EQ(text(QN_PLANE_ELAPSED), c.time);
    }
    qn_playing_plane_toggle_pages(plane);  // the lyric page
    // 70250 ms is still 01:10, so a redraw in this step comes from the lyric page and not from the
    // time.
    const bool lyric_drawn = step(70250);
    qn_set_tick_source(nullptr);
    EXPECT_TRUE(lyric_drawn) << "the lyric page scrolls between the seconds";
}

// The end of a horizontal slide: the library page under the screen refreshes only when the
// screen has left the display entirely.
TEST_F(PlaneTest, SlidingFullyOffRefreshesTheListOnce) {
    qn_gui_queue_create();
    auto* p = static_cast<qn_playing_plane*>(plane);
    ASSERT_TRUE(p->root && p->root->gestures.scroll_end);
    // Empties the whole queue and counts only the refresh messages with both values zero. Each
    // message read is released, whatever its code, and nothing is left over, so the second row
    // starts its count from zero.
    auto refreshes = [] {
        int32_t n = 0;
        qn_gui_msg m{};
        while (qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0) {
            if (m.code == QN_MSG_LIST_REFRESH && m.first == 0 && m.second == 0) ++n;
            qn_gui_msg_release(&m);
        }
        return n;
    };
    // The screen is 360 wide, so at x = 360 none of it is on the display, while at 0 it is back in
    // full view.
    const struct { int32_t x; int32_t expected; } rows[] = {{360, 1}, {0, 0}};
    for (const auto& r : rows) {
        const wmt_rect at = {r.x, 0, 360, 480};
        qn_playing_plane_move(a, &at, 0, 1);
        wmt_event e{};
        ::testing::internal::CaptureStdout();
        // Calls the handler the screen put on its root view, as the end of a real slide would,
        // after the move above has set the position.
        p->root->gestures.scroll_end(p->root, p->scene, &e);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(refreshes(), r.expected) << r.x;
    }
    qn_gui_queue_destroy();
}

// Once the stream reports MQA, the timer rewrites the format line and the song information.
TEST_F(PlaneTest, AnMqaStreamRewritesTheFormatLineAndSongInformation) {
    turn();
    EXPECT_EQ(text(QN_PLANE_FORMAT), "24/96 FLAC");
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        // Written into the player with no reload after it: the timer turn notices the change and
        // replaces "24/96 FLAC".
        p->mqa = {1, 2, 0, 352800, "352.8KHz"};
    }
    turn();
    EXPECT_EQ(text(QN_PLANE_FORMAT), "MQA Studio");
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        p->mqa = {};
    }
}

// Collecting a song the library holds keeps the library's row: the favourites show it as the
// song list does, whatever a reading of its file (here none that could be read) would say.
TEST_F(PlaneTest, CollectingALibrarySongKeepsTheLibrarysRow) {
    ::testing::internal::CaptureStdout();
    qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
    ::testing::internal::GetCapturedStdout();
    set_track(u"all_music", u"Third", u"Artist C", 2, 24, 96000, "OPUS", 245000);
    auto library = std::make_unique<qn_media_record>();
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, library.get(), nullptr);
    // The row is made to differ from what the player holds: 48000 Hz and 16 bits against 96000 and
    // 24, with an album and a genre added. A favourite built from the playing track instead of the
    // library would fail the comparison.
    copy16(library->album, u"Library Album");
    copy16(library->genre, u"Folk");
    library->format = 0x945;
    library->sample_rate = 48000;
    library->bit = 16;
    library->quality = 0;
    library->end_time = 245000;
    musicdb_test::write_song(qn_get_music_db_connection(), "MEDIA_TABLE", *library, 5, 6);
    // Reads the row back by its path, so the favourite is compared with what the database really
    // stored. An empty path afterwards would mean that the song was not found.
    qn_select_record_by_path(u"all", library.get());
    ASSERT_TRUE(library->path[0]);
    reload_broadcast(0);
    turn();
    qn_playing_plane_post(plane, 11, 0);
    turn();
    // The copy brings along the path by which the favourites are searched.
    auto favourite = std::make_unique<qn_media_record>(*library);
    qn_select_record_by_path(u"collect", favourite.get());
    EXPECT_EQ(musicdb_test::song_facts(*favourite), musicdb_test::song_facts(*library));
    ::testing::internal::CaptureStdout();
    qn_music_db_close();
    ::testing::internal::GetCapturedStdout();
}

// Uncollecting the song that plays from the favourites list closes the player, takes the song
// out and has the player reload its list; collecting it again from another list keeps playing.
TEST_F(PlaneTest, UncollectingWhileTheFavouritesPlayReloadsTheList) {
    ::testing::internal::CaptureStdout();
    qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
    ::testing::internal::GetCapturedStdout();
    set_track(u"collect", u"Third", u"Artist C", 2, 24, 96000, "FLAC", 245000);
    qn_media_record r{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
    ::testing::internal::CaptureStdout();
    // Puts the song among the favourites first, so that the request below takes it out instead of
    // adding it.
    qn_insert_record(11, nullptr, &r, 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(qn_check_data_is_in_table("collect", &r), 1);
    auto* key = reinterpret_cast<qn_imageview*>(qn_playing_plane_view(plane, QN_PLANE_COLLECT));
    ASSERT_NE(key, nullptr);
    reload_broadcast(0);
    turn();
    // Picture 1 stands for a collected song and picture 0 for one that is not.
    EXPECT_EQ(key->image, key->pictures[1]) << "collected";
    qn_playing_plane_post(plane, 11, 0);
    std::string log = turn();
    EXPECT_EQ(qn_check_data_is_in_table("collect", &r), 0);
    // This post appears only when the song leaves the list being played. Below, where the song is
    // added while another list plays, the log has to be without it.
    EXPECT_NE(log.find("qn_music_player_post 8"), std::string::npos) << log;
    EXPECT_EQ(key->image, key->pictures[0]);
    // The same song under another list key: the database still finds it by its record, but the
    // playing list no longer depends on the favourites.
    set_track(u"all_music", u"Third", u"Artist C", 2, 24, 96000, "FLAC", 245000);
    qn_playing_plane_post(plane, 11, 0);
    log = turn();
    EXPECT_EQ(qn_check_data_is_in_table("collect", &r), 1);
    EXPECT_EQ(log.find("qn_music_player_post 8"), std::string::npos) << log;
    EXPECT_EQ(key->image, key->pictures[1]);
    ::testing::internal::CaptureStdout();
    qn_music_db_close();
    ::testing::internal::GetCapturedStdout();
}

// A theme whose screen misses a picture gives way to the first theme's screen.
TEST_F(PlaneTest, AThemeMissingAPictureFallsBackToTheFirstTheme) {
    ::testing::internal::CaptureStdout();
    // Closes the screen made by SetUp. The one created below has the same view name, so TearDown
    // closes that one instead.
    qn_activity_close_view(a, "vg_playing_plane_orlo");
    ::testing::internal::GetCapturedStdout();
    tree.write("layout/theme2/orlo_playing_plane.view", R"({"viewgroup": {
        "textview": {"name": "playing_plane_tv_music_title", "x": 0, "y": 10, "w": 360, "h": 24, "textview": true},
        "imageview": {"name": "playing_plane_iv_cover", "img_path": "pp\\missing.png", "x": 0, "y": 40, "w": 8, "h": 8, "imageview": true},
        "name": "vg_playing_plane_orlo", "type": "wmt_view", "x": 0, "y": 0, "w": 360, "h": 480,
        "wmtview_x": 0, "wmtview_w": 360, "wmtview_h": 480, "scroll_max_x": 360, "zorder": 100,
        "viewgroup": true}, "add_layout": true})");
    // The setting counts from zero: 1 selects the theme2 directory, and the message in the log
    // uses the same 1.
    sys_data_set(SYS_DATA_THEME, 1);
    ::testing::internal::CaptureStdout();
    plane = qn_playing_plane_view_create(a, "orlo_playing_plane");
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(plane, nullptr);
    // Put back as soon as the screen exists, so that the changed theme does not reach later steps.
    sys_data_set(SYS_DATA_THEME, 0);
    EXPECT_NE(log.find("theme 1 misses a picture"), std::string::npos) << log;
    qn_view* title = qn_playing_plane_view(plane, QN_PLANE_TITLE);
    ASSERT_NE(title, nullptr);
    // The title is at y = 300 in the first theme and at 10 in the second, so its place tells which
    // layout was used. The cover exists only in the second and therefore has to be missing.
    EXPECT_EQ(title->rect.y, 300) << "the first theme's screen";
    EXPECT_EQ(qn_playing_plane_view(plane, QN_PLANE_COVER), nullptr);
}

// The favourite key on a station: a tap adds the station to the radio database's favourites and
// a second tap takes it out again, by its name taken literally, so a "%" in it reaches no other
// station of the province. The catalogue goes into a throw-away tree that outlives the
// fixture's tear-down, so neither the catalogue nor the settings written there reach the source
// tree.
class RadioPlaneTest : public PlaneTest {
protected:
    // Shares its name with the tree that the base fixture writes the layout to; inside this class
    // the name means this pointer. It is filled in the test body, after SetUp has loaded the
    // screen, and is destroyed with the test object, after TearDown.
    std::unique_ptr<qn_test::temp_data_root> tree;
};

TEST_F(RadioPlaneTest, CollectToggleTouchesOnlyThePlayingStation) {
    set_track(u"net_radio_3", u"Jazz 100%", u"", 0, 16, 44100, "MP3", 0);
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        // These two are the station's province and id, the same 3 and 41 as in the `playing`
        // record that the counts look for.
        p->record.dis_id = 3;
        p->record.ck_id = 41;
    }
    tree = std::make_unique<qn_test::temp_data_root>();
    const char* kDb = "..\\..\\data\\res\\radio.db";
    auto station = [](const char* name, int32_t province, int32_t id) {
        radio_station s{};
        std::strcpy(s.name, name);
        s.province_id = province;
        s.id = id;
        return s;
    };
    // As a pattern, "Jazz 100%" would match the first two names, which are in the same province.
    // The third has exactly the same name in province 4, so it fails if the province is left out
    // of the condition.
    const radio_station others[] = {station("Jazz 1000", 3, 1), station("Jazz 100X", 3, 2),
                                    station("Jazz 100%", 4, 3)};
    {
        ASSERT_EQ(qn_radio_create_table(kDb), 0);
        sqlite3* db = qn_radio_db_open(kDb);
        ASSERT_NE(db, nullptr);
        for (const radio_station& s : others) ASSERT_EQ(qn_radio_insert_station(db, "collect", &s), 0);
        qn_radio_db_close(db);
    }
    reload_broadcast(0);
    turn();
    auto* key = reinterpret_cast<qn_imageview*>(qn_playing_plane_view(plane, QN_PLANE_COLLECT));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->image, key->pictures[0]) << "not a favourite yet";
    // Opens the database anew for each count, so it sees what the screen has stored and keeps no
    // connection open during the next turn.
    auto count = [&](const radio_station& s) {
        sqlite3* db = qn_radio_db_open(kDb);
        const int32_t n = qn_radio_count_stations(db, "collect", &s);
        qn_radio_db_close(db);
        return n;
    };
    const radio_station playing = station("Jazz 100%", 3, 41);
    // Added, removed, added again. The same number is the count expected in the table and the
    // index of the picture the key has to show.
    const int32_t expected[] = {1, 0, 1};
    for (int32_t k = 0; k < 3; ++k) {
        qn_playing_plane_post(plane, 11, 0);
        turn();
        EXPECT_EQ(count(playing), expected[k]) << k;
        EXPECT_EQ(key->image, key->pictures[expected[k]]) << k;
        // Checked after each tap, since a removal that reached too far would show only at the
        // second one.
        for (const radio_station& s : others) EXPECT_EQ(count(s), 1) << s.name;
    }
    // Without a database the answer is -1, which keeps a failure apart from a count of zero.
    EXPECT_EQ(qn_radio_count_stations(nullptr, "collect", &playing), -1);
    sqlite3* db = qn_radio_db_open(kDb);
    EXPECT_EQ(qn_radio_insert_station(db, "collect; DROP TABLE collect", &playing), -1)
        << "table names are the catalogue's own";
    qn_radio_db_close(db);
}

}  // namespace
