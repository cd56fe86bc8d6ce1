// The player thread over the recording engine: which row each play mode steps to, the give-up
// rules after failures, position reports, CUE continuations, the open check, the newest request
// winning, a tap on the open track, and nothing opened once power-off began or from a drive that
// has gone.
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music_private.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/sys_data.h"
#include "tests/app/music/player_thread_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/wait.h"

namespace {

using namespace player_thread_test;

TEST_F(PlayerThreadTest, EachModeStepsToItsRow) {
    enum action { AUTO, NEXT, PREV };
    struct row {
        const char* what;
        int32_t mode;
        int32_t from;
        action act;
        int32_t expected;  // -1: nothing opens
    } const rows[] = {
        {"order: end of the last row stops", QN_PLAYER_MODE_ORDER, 4, AUTO, -1},
        {"order: end of a middle row", QN_PLAYER_MODE_ORDER, 2, AUTO, 3},
        {"order: user's next at the last row", QN_PLAYER_MODE_ORDER, 4, NEXT, 0},
        {"order: user's previous at row 0", QN_PLAYER_MODE_ORDER, 0, PREV, 4},
        {"single loop: end replays", QN_PLAYER_MODE_SINGLE_LOOP, 2, AUTO, 2},
        {"single loop: user's next", QN_PLAYER_MODE_SINGLE_LOOP, 2, NEXT, 3},
        {"loop: end of the last row wraps", QN_PLAYER_MODE_LOOP, 4, AUTO, 0},
        {"loop: previous at row 0", QN_PLAYER_MODE_LOOP, 0, PREV, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        list(5, r.mode);
        const size_t before = renders();
        tap(r.from);
        ASSERT_EQ(opened_row(before), r.from);
        played();
        if (r.act == AUTO)
            qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr);
        else
            qn_music_player_post(r.act == NEXT ? QN_MUSIC_PLAYER_MSG_NEXT : QN_MUSIC_PLAYER_MSG_PREV,
                                 QN_OPEN_USER);
        if (r.expected == -1) {
            settle();
            EXPECT_EQ(renders(), before + 1);
            EXPECT_EQ(qn_music_player_is_open(), 0);
        } else {
            EXPECT_EQ(opened_row(before + 1), r.expected);
            settle();
        }
        qn_music_player_close();  // the next row's tap is not a tap on the open track
    }
}

TEST_F(PlayerThreadTest, RandomRepeatsNothingWithinAPass) {
    list(6, QN_PLAYER_MODE_RANDOM);
    tap(0);
    std::set<int32_t> seen{opened_row(0)};
    for (size_t n = 1; n < 6; ++n) {
        played();
        qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr);
        seen.insert(opened_row(n));
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));

    // A one-row list plays its row again after its pass.
    qn_music_player_close();
    list(1, QN_PLAYER_MODE_RANDOM);
    const size_t before = renders();
    tap(0);
    EXPECT_EQ(opened_row(before), 0);
    played();
    qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr);
    EXPECT_EQ(opened_row(before + 1), 0);
}

TEST_F(PlayerThreadTest, UnplayableRowsGiveUp) {
    qn_audio_recorder_set_render_answer(SAE_FORMAT);
    struct row {
        int32_t rows;
        size_t tries;
    } const rows[] = {{3, 3}, {50, 10}};  // as many as the list has, or ten in a row
    for (const row& r : rows) {
        SCOPED_TRACE(r.rows);
        list(r.rows, QN_PLAYER_MODE_ORDER);
        const size_t before = renders();
        tap(0);
        EXPECT_TRUE(qn_test::eventually([&] { return renders() >= before + r.tries; }));
        settle();
        EXPECT_EQ(renders() - before, r.tries);
        EXPECT_EQ(get(QN_PLAYER_PARAM_PLAY_RESULT), 3);
        char16_t failed[260] = {};
        qn_music_player_get_param(QN_PLAYER_PARAM_FAILED_NAME, failed, nullptr);
        EXPECT_EQ(std::u16string(failed), u"t" + std::u16string(r.tries == 3 ? u"2" : u"9"));
    }
}

TEST_F(PlayerThreadTest, EngineErrorAfterABackwardStepStops) {
    list(5, QN_PLAYER_MODE_ORDER);
    tap(2);
    ASSERT_EQ(opened_row(0), 2);
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_PREV, QN_OPEN_USER);
    ASSERT_EQ(opened_row(1), 1);
    qn_audio_recorder_inject(SA_NC_ERROR, SAE_IO, nullptr);
    settle();
    EXPECT_EQ(renders(), 2u);

    // After a forward step the same error moves on.
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
    ASSERT_EQ(opened_row(2), 2);
    qn_audio_recorder_inject(SA_NC_ERROR, SAE_IO, nullptr);
    EXPECT_EQ(opened_row(3), 3);
}

TEST_F(PlayerThreadTest, PositionReportsPassOnOncePerSecond) {
    list(2, QN_PLAYER_MODE_ORDER);
    tap(0);
    ASSERT_EQ(opened_row(0), 0);
    playing();
    // A connected controller: each report passed on reads the record's begin once.
    static std::atomic<int32_t> reports{0};
    reports = 0;
    static const bluetooth_orlo_hooks hooks = {
        .player_state = nullptr,
        .record_begin_ms = [] { return ++reports, int32_t(0); },
        .send_track_change = nullptr,
        .sleep_ms = nullptr,
        .link_setting = [] { return int32_t(1); },
        .send_cover = nullptr,
        .disconnected = nullptr,
    };
    bluetooth_orlo_set_hooks(&hooks);
    ASSERT_EQ(bluetooth_orlo_context_create(), 0);
    bluetooth_orlo_connect_callbacks()->on_connect(0);
    const int32_t after_open = reports.load();
    // 1200 and 2200 are passed on; 0, 600 and 1900 are within a second of the last report.
    for (int32_t ms : {0, 600, 1200, 1900, 2200})
        qn_audio_recorder_inject(SA_NC_POSITION, ms, nullptr);
    EXPECT_EQ(reports.load() - after_open, 2);
    bluetooth_orlo_context_release();
    bluetooth_orlo_set_hooks(nullptr);
    EXPECT_EQ(get(QN_PLAYER_PARAM_POSITION), 2200);
}

TEST_F(PlayerThreadTest, NextCueTrackOfThePlayingFileIsNotReopened) {
    list(2, QN_PLAYER_MODE_ORDER);
    for (int32_t i = 0; i < 2; ++i) {
        qn_media_record& r = g_rows[size_t(i)];
        std::memcpy(r.path, u"a:\\music\\album.flac", sizeof u"a:\\music\\album.flac");
        r.has_child_file = 1;
        r.cue_id = i;
        r.begin_time = i * 60000;
        r.end_time = (i + 1) * 60000;
    }
    tap(0);
    ASSERT_TRUE(qn_test::eventually([&] { return renders() >= 1; }));
    ASSERT_EQ(renders(), 1u);
    playing();
    // The fourth report beyond the track's end moves on.
    for (int32_t i = 0; i < 3; ++i) qn_audio_recorder_inject(SA_NC_POSITION, 60100 + i * 250, nullptr);
    settle();
    EXPECT_EQ(get(QN_PLAYER_PARAM_CUE_TRACK), 0);
    qn_audio_recorder_inject(SA_NC_POSITION, 60900, nullptr);
    EXPECT_TRUE(qn_test::eventually([] { return get(QN_PLAYER_PARAM_CUE_TRACK) == 1; }));
    EXPECT_EQ(get(QN_PLAYER_PARAM_CUE_TRACK), 1);
    EXPECT_EQ(get(QN_PLAYER_PARAM_END), 120000);
    settle();
    EXPECT_EQ(renders(), 1u);
}

TEST_F(PlayerThreadTest, OpenChecksAndSourceElements) {
    // A 64000 Hz track is refused before the engine is asked, with the error -12.
    static sa_format_record format{};
    format.format = 0xF1AC;
    format.channels = 2;
    format.bits = 16;
    format.sample_rate = 64000;
    qn_audio_recorder_meta meta[2] = {};
    meta[0] = {SA_IMETA_CONTAINER, -1, -1, {SA_ITEM_NUMBER, 0, 0, 0, SA_CONTAINER_FLAC, 0}};
    meta[1] = {SA_IMETA_FORMAT, -1, -1, {SA_ITEM_RECORD, 0, 0, 16, intptr_t(&format), 0}};
    qn_audio_recorder_set_meta(meta, 2);
    list(1, QN_PLAYER_MODE_ORDER);
    ::testing::internal::CaptureStdout();
    tap(0);
    settle();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(renders(), 0u);
    EXPECT_NE(log.find("av_handle = NULL err=-12"), std::string::npos);
    qn_audio_recorder_set_meta(nullptr, 0);

    // A station address ending ".m3u8" opens as "hls", another as "http".
    for (const char16_t* url : {u"http://127.0.0.1:9/live.m3u8", u"http://127.0.0.1:9/live.mp3"}) {
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY,
                                  reinterpret_cast<intptr_t>(u"net_radio_list"), 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, 1, 0);
        qn_media_record station = song(0);
        std::memset(station.path, 0, sizeof station.path);
        std::memcpy(station.path, url, std::char_traits<char16_t>::length(url) * 2);
        const size_t before = renders();
        qn_play_record(&station, 0, -1, QN_OPEN_USER);
        opened_row(before);
        const bool hls = std::u16string_view(url).ends_with(u".m3u8");
        EXPECT_EQ(render(before).rfind(hls ? "sa_render(\"hls\"" : "sa_render(\"http\"", 0), 0u)
            << render(before);
    }
}

TEST_F(PlayerThreadTest, AStationThatKeepsFailingStopsWhenAsked) {
    // A long pause before each new try: only the stop can end it within the guard.
    qn_music_player_set_error_pauses(int32_t(qn_test::kGuard.count()) * 5, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY,
                              reinterpret_cast<intptr_t>(u"net_radio##0"), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, 4, 0);
    qn_media_record station = song(0);
    std::memset(station.path, 0, sizeof station.path);
    std::memcpy(station.path, u"http://127.0.0.1:9/s", 20 * 2);
    EXPECT_EQ(qn_music_player_stop_trying(), 0);  // nothing tries yet

    for (bool stop_in_pause : {true, false}) {
        SCOPED_TRACE(stop_in_pause ? "stopped in the pause" : "stopped before the failure");
        const size_t before = renders();
        qn_music_player_set_busy(1);  // as the station's tap does
        qn_music_player_open(QN_OPEN_USER, &station, -1);
        ASSERT_TRUE(qn_test::eventually([&] { return renders() > before; }));
        qn_music_player_state* p = qn_music_player_get_instance();
        const int32_t errors = p->error_count.load();
        std::atomic<bool> reported{false};
        if (!stop_in_pause) {
            EXPECT_EQ(qn_music_player_stop_trying(), 1);
        }
        std::thread engine([&] {
            qn_audio_recorder_inject(SA_NC_ERROR, SAE_IO, nullptr);
            reported = true;
        });
        if (stop_in_pause) {
            ASSERT_TRUE(qn_test::eventually([&] { return p->error_count.load() > errors; }));
            EXPECT_EQ(qn_music_player_stop_trying(), 1);
        }
        const bool woke = qn_test::eventually([&] { return reported.load(); });
        engine.join();
        EXPECT_TRUE(woke) << "the pause outlived the stop";
        EXPECT_EQ(get(QN_PLAYER_PARAM_PLAY_RESULT), 3);
        EXPECT_EQ(qn_music_player_is_busy(), 0);
        EXPECT_EQ(qn_music_player_stop_trying(), 0);  // stopped already
        settle();
        EXPECT_EQ(renders(), before + 1) << "tried again after the stop";
    }
}

TEST_F(PlayerThreadTest, NewestRequestWinsAndRowsAreClamped) {
    list(30, QN_PLAYER_MODE_ORDER);
    // Two taps before the thread serves either: only the second opens.
    qn_music_player_state* p = qn_music_player_get_instance();
    {
        std::lock_guard<std::mutex> hold(*p->request_lock);
        for (int32_t row : {1, 3}) {
            qn_play_request request{};
            request.record = g_rows[size_t(row)];
            request.start_ms = -1;
            qn_list_append(p->requests, &request);
        }
    }
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_OPEN, 0);
    qn_music_player_post(QN_MUSIC_PLAYER_MSG_OPEN, 0);
    EXPECT_EQ(opened_row(0), 3);
    settle();
    EXPECT_EQ(renders(), 1u);

    qn_music_player_post(QN_MUSIC_PLAYER_MSG_PLAY_INDEX, 40);
    EXPECT_EQ(opened_row(1), 29);
}

// Keys come while the player opens a tapped song (here held as it lets the playing one go):
// each is served after the open, in its order; an end the old song reported before the tap is
// not, as the tap chose another song. A tap followed at once by a key, or by another tap, opens
// only the song the last of them chose.
TEST_F(PlayerThreadTest, KeysDuringAnOpenAreServedInTheirOrder) {
    enum key { kStop, kNext, kPrevious, kPlayRow, kOldEnd, kTapThenNext, kTapThenTap };
    struct row {
        const char* what;
        key pressed;
        const char* opened;  // the rows opened after row 1, which played first
        bool open_at_end;    // a track is open at the end
    } const rows[] = {
        {"stop", kStop, "2", false},
        {"next", kNext, "23", true},
        {"previous", kPrevious, "21", true},
        {"a row played by number", kPlayRow, "20", true},
        {"the old song's end, queued before the tap", kOldEnd, "3", true},
        {"a tap, and next before it is served", kTapThenNext, "5", true},
        {"a tap, and another before it is served", kTapThenTap, "0", true},
    };
    const std::string close_call = "sa_control(" + std::to_string(SA_CTRL_CLOSE) + ",";
    const std::string pause_call = "sa_control(" + std::to_string(SA_CTRL_PAUSE) + ",";
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        list(6, QN_PLAYER_MODE_ORDER);
        tap(1);
        played();
        settle();
        const size_t before = renders();
        if (r.pressed == kOldEnd || r.pressed == kTapThenNext || r.pressed == kTapThenTap) {
            // The player thread is held in a pause while the song ends and the user acts.
            gate_arm(pause_call);
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_PAUSE, 1);
            ASSERT_TRUE(gate_reached());
            if (r.pressed == kOldEnd) qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr);
            tap(r.pressed == kOldEnd ? 3 : 4);
            if (r.pressed == kTapThenNext)
                qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
            if (r.pressed == kTapThenTap) tap(0);
        } else {
            // Held while it lets row 1 go for row 2: the key comes then.
            gate_arm(close_call);
            tap(2);
            ASSERT_TRUE(gate_reached());
            switch (r.pressed) {
            case kStop: qn_music_player_post(QN_MUSIC_PLAYER_MSG_CLOSE, 0); break;
            case kNext: qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER); break;
            case kPrevious: qn_music_player_post(QN_MUSIC_PLAYER_MSG_PREV, QN_OPEN_USER); break;
            case kPlayRow: qn_music_player_post(QN_MUSIC_PLAYER_MSG_PLAY_INDEX, 0); break;
            default: break;
            }
        }
        gate_open();
        settle();
        std::string opened;
        for (size_t i = before; i < renders(); ++i) opened += std::to_string(opened_row(i));
        EXPECT_EQ(opened, r.opened);
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        EXPECT_EQ(p->instance != 0, r.open_at_end);
    }
}

TEST_F(PlayerThreadTest, TapOnTheOpenTrackPausesIt) {
    list(3, QN_PLAYER_MODE_ORDER);
    tap(1);
    ASSERT_EQ(opened_row(0), 1);
    playing();
    ::testing::internal::CaptureStdout();
    tap(1);
    settle();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("qn_music_player_post 6 0x1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("qn_music_player_post 9"), std::string::npos);
    EXPECT_EQ(renders(), 1u);
    EXPECT_EQ(qn_play_list_item(-1, -1, QN_OPEN_USER), -1);
}

TEST_F(PlayerThreadTest, NothingOpensOncePowerOffHasBegun) {
    // Row 1 plays (its history row written). Power-off begins, and something asks for a song:
    // nothing is opened, no history row is written, and the resume point the shutdown leaves
    // names the song that played, or the row the player was about to open in its place.
    enum ask {
        kTap,
        kNext,
        kEnd,
        kFailure,
        kRowGone,
        kPlayRow,
        kAskedBefore,
        kAudioAfter,
        kDuringOpen
    };
    struct row {
        const char* what;
        ask asked;
        int32_t resume_row;  // the row of the resume point's song
        int32_t index;       // the index in the resume file
    } const rows[] = {
        {"a tap on another song", kTap, 1, 1},
        {"next", kNext, 1, 1},
        {"the song's end", kEnd, 1, 1},
        {"the song fails", kFailure, 1, 1},
        // The removal closed the player and moved the index; the row now at it was due.
        {"the playing row removed, the list reloaded", kRowGone, 2, 1},
        {"a row played by number", kPlayRow, 1, 1},
        // Tapped just before power-off, served after: the index names it already.
        {"a tap served after power-off began", kAskedBefore, 3, 3},
        // Opened before power-off, its audio begins after.
        {"a song whose audio begins after", kAudioAfter, 2, 2},
        // Power-off comes while a tapped song is being opened, past the open's first look.
        {"a tap being opened as power-off begins", kDuringOpen, 3, 3},
    };
    const std::string pause_call = "sa_control(" + std::to_string(SA_CTRL_PAUSE) + ",";
    // Made by every open between its first look at power-off and the engine's open.
    const std::string gain_call = "sa_control(" + std::to_string(SA_CTRL_REPLAYGAIN) + ",";
    const auto path_of = [](int32_t n) { return std::u16string(song(n).path); };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_music_player_init();
        sys_data_set(SYS_DATA_BREAKPOINT_PLAY, 1);
        list(4, QN_PLAYER_MODE_ORDER);
        tap(1);
        played();
        settle();
        if (r.asked == kAudioAfter) {
            tap(2);
            settle();
        }
        ::testing::internal::CaptureStdout();
        const size_t before = renders();
        if (r.asked == kRowGone) {
            // What the removal of the playing row does before the power-off stops it.
            qn_music_player_close();
            g_rows.erase(g_rows.begin() + 1);
            g_counts[u"all"] = 3;
            qn_music_player_on_item_removed(1);
        }
        if (r.asked == kAskedBefore) {
            // The player thread is held in a pause while the tap comes.
            gate_arm(pause_call);
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_PAUSE, 1);
            ASSERT_TRUE(gate_reached());
            tap(3);
        }
        if (r.asked == kDuringOpen) {
            gate_arm(gain_call);
            tap(3);
            ASSERT_TRUE(gate_reached());
        }
        qn_music_player_power_off_begun();
        switch (r.asked) {
        case kTap: tap(3); break;
        case kNext: qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER); break;
        case kEnd: qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr); break;
        case kFailure: qn_audio_recorder_inject(SA_NC_ERROR, SAE_IO, nullptr); break;
        case kRowGone: qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, 0); break;
        case kPlayRow: qn_music_player_post(QN_MUSIC_PLAYER_MSG_PLAY_INDEX, 3); break;
        case kAskedBefore: gate_open(); break;
        case kAudioAfter: playing(); break;
        case kDuringOpen: gate_open(); break;
        }
        settle();
        EXPECT_EQ(renders(), before) << "a song opened after power-off began";
        qn_music_player_done();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("qn_update_history_table"), std::string::npos) << log;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(
                      sys_data_get(SYS_DATA_BREAKPOINT_PLAY_PATH))),
                  path_of(r.resume_row));
        const std::string file = tree.read("res/music_list.lst");
        ASSERT_EQ(file.size(), size_t(QN_RESUME_FILE_BYTES));
        int32_t index = -1;
        std::memcpy(&index, file.data() + 4, 4);
        EXPECT_EQ(index, r.index);
    }
    qn_music_player_init();  // for the fixture's own shutdown
}

TEST_F(PlayerThreadTest, NothingOpensFromADriveThatHasGone) {
    // Row 1 plays from the card, and the card is pulled out (the player, stopped by its going,
    // is let go here). Whoever then asks for a song of the card, none opens: the list reloaded
    // after a removal, a step, a tap, a row by number. A song on USB storage still opens, and
    // once the card is back its songs open again.
    enum ask { kReload, kNext, kTap, kPlayRow };
    const struct {
        const char* what;
        ask asked;
    } rows[] = {
        {"the list reloaded", kReload},
        {"next", kNext},
        {"a tap on another song", kTap},
        {"a row played by number", kPlayRow},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        qn_music_player_init();
        list(4, QN_PLAYER_MODE_ORDER);
        tap(1);
        played();
        settle();
        const size_t before = renders();
        system_if_set_storage_present("sdcard0", 0);
        qn_music_player_close();
        ::testing::internal::CaptureStdout();
        switch (r.asked) {
        case kReload: qn_music_player_post(QN_MUSIC_PLAYER_MSG_RELOAD, 0); break;
        case kNext: qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER); break;
        case kTap: tap(3); break;
        case kPlayRow: qn_music_player_post(QN_MUSIC_PLAYER_MSG_PLAY_INDEX, 3); break;
        }
        settle();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(renders(), before) << "a song opened from the card that went";
        EXPECT_NE(log.find("open refused: drive a: has gone"), std::string::npos) << log;
        // A song on USB storage is not on the card.
        const std::u16string usb = u"c:\\music\\t2.flac";
        std::memset(g_rows[2].path, 0, sizeof g_rows[2].path);
        usb.copy(g_rows[2].path, usb.size());
        tap(2);
        settle();
        EXPECT_EQ(opened_row(before), 2);
        system_if_set_storage_present("sdcard0", 1);
        tap(3);
        settle();
        EXPECT_EQ(opened_row(before + 1), 3) << "the card came back, its songs do not open";
        qn_music_player_done();
    }
    qn_music_player_init();  // for the fixture's own shutdown
}

TEST_F(PlayerThreadTest, RequestsThatChangeNothing) {
    // No list, or the renderer's list: next does nothing; play/pause when stopped only tells.
    for (const char16_t* key : {u"", u"dlna"}) {
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(key), 0);
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
    }
    settle();
    EXPECT_EQ(renders(), 0u);
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 0);

    // Without a running activity no row is read; the offsets of the loaded window count.
    qn_media_record record{};
    record.id = 77;
    EXPECT_EQ(qn_get_list_record(u"all", 0, &record), -1);
    EXPECT_EQ(record.id, 77);
    list(30, QN_PLAYER_MODE_ORDER);
    qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, 10, 5);
    qn_play_record(&g_rows[20], 20, -1, QN_OPEN_USER);
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 5);
}

// The engine reports from its own thread: an end of stream that comes as the player shuts down,
// held at the open lock meanwhile, still finds the player's locks when it goes on.
TEST_F(PlayerThreadTest, AnEngineEventUnderWayAtShutdownFinishesBeforeTheLocksGo) {
    list(3, QN_PLAYER_MODE_ORDER);
    std::unique_lock<std::mutex> open(qn_music_player_open_lock());
    std::thread event([] { qn_music_player_on_event(nullptr, SA_NC_EOS, 0, nullptr); });
    ASSERT_TRUE(qn_test::eventually([] { return qn_music_player_events_in_flight() == 1; }));
    std::thread shutdown([] { qn_music_player_done(); });
    ASSERT_TRUE(qn_test::eventually([] { return qn_music_player_events_shut(); }));
    EXPECT_NE(qn_music_player_get_instance()->lock, nullptr) << "the locks went under the event";
    open.unlock();
    event.join();
    shutdown.join();
    EXPECT_EQ(qn_music_player_get_instance()->lock, nullptr);
    // A later event passes no more.
    EXPECT_EQ(qn_music_player_on_event(nullptr, SA_NC_EOS, 0, nullptr), 0);
    EXPECT_EQ(qn_music_player_events_in_flight(), 0);
}

TEST_F(PlayerThreadTest, ReplayGainFactor) {
    sys_data_set(SYS_DATA_REPLAYGAIN, 1);
    qn_track_info info{};
    info.track_gain = -6.0f;
    info.album_gain = -12.0f;
    qn_music_player_apply_replaygain(&info);
    EXPECT_NEAR(qn_music_player_get_instance()->replay_gain_factor, 0.501187f, 1e-6);
    sys_data_set(SYS_DATA_REPLAYGAIN, 0);
    qn_music_player_apply_replaygain(&info);
    EXPECT_FLOAT_EQ(qn_music_player_get_instance()->replay_gain_factor, 1.0f);
}

TEST_F(EnginePlayerTest, ListPlaysInOrderToItsEnd) {
    songs(3, 0.4);
    tap(0);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(opened_row(n), int32_t(n));
    // Each step reads the row it goes to, the step past the last row as well: once that read
    // came and the thread has served all, nothing more opens.
    EXPECT_TRUE(qn_test::eventually([] { return g_row_reads.load() >= 3; }));
    settle();
    EXPECT_EQ(renders(), 3u);
    EXPECT_TRUE(wait_state(2));
}

TEST_F(EnginePlayerTest, TappingThePlayingRowPausesAndResumesIt) {
    songs(2, 8.0);
    tap(1);
    ASSERT_EQ(opened_row(0), 1);
    ASSERT_TRUE(wait_state(0));
    tap(1);
    EXPECT_TRUE(wait_state(1));
    EXPECT_EQ(get(QN_PLAYER_PARAM_USER_PAUSE), 1);
    tap(1);
    EXPECT_TRUE(wait_state(0));
    EXPECT_EQ(renders(), 1u);
}

}  // namespace
