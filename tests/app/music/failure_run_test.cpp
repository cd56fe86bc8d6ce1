// Songs that cannot play, in every play mode: one that does not open, decodes nothing, or starts
// and ends at once fails; a run of failures that has covered the list stops with the notice
// instead of reopening what cannot play, and a song that played ends the run. Over the
// recording engine (the events a song's file gives, injected) and over the real engine (the
// files themselves).
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/system/messager.h"
#include "tests/app/music/player_thread_fixture.h"

namespace {

using namespace player_thread_test;

// What a row's song does once opened, as the engine tells it:
//   b  decodes nothing: its end comes at once (a FLAC file whose frames are damaged)
//   c  starts and ends 80 ms into its 3 s (a cut file)
//   g  plays: a second of it heard, then its end
//   s  a song of 400 ms that plays whole
//   m  does not open (a missing file): the whole list, as the recording engine refuses all
void play_out(char kind) {
    switch (kind) {
    case 'b':
        qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr);
        break;
    case 'c':
    case 's':
        qn_audio_recorder_inject(SA_NC_SOURCE_CHANGE, 0, nullptr);
        qn_audio_recorder_inject(SA_NC_POSITION, 0, nullptr);
        qn_audio_recorder_inject(SA_NC_POSITION, kind == 'c' ? 80 : 400, nullptr);
        qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr);
        break;
    case 'g':
        qn_audio_recorder_inject(SA_NC_SOURCE_CHANGE, 0, nullptr);
        qn_audio_recorder_inject(SA_NC_POSITION, 1000, nullptr);
        qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr);
        break;
    default:
        break;
    }
}

class FailureRunTest : public PlayerThreadTest {
protected:
    void SetUp() override {
        PlayerThreadTest::SetUp();
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    void TearDown() override {
        qn_audio_recorder_set_render_answer(0);
        PlayerThreadTest::TearDown();
        qn_gui_queue_destroy();
    }

    // The song-not-supported notices posted since the last call, and those that only tell an
    // open notice that the player stopped on its song (counted apart, in *stopped).
    static int notices(int* stopped = nullptr) {
        int n = 0;
        qn_gui_msg message;
        while (qn_messager_read(qn_gui_queue(), &message, sizeof message) == 0) {
            if (message.code == QN_MSG_SONG_NOSUPPORT) {
                if (message.second != QN_SONG_NOSUPPORT_STOPPED)
                    ++n;
                else if (stopped)
                    ++*stopped;
            }
            qn_gui_msg_release(&message);
        }
        return n;
    }
    static int stopped_notices() {
        int stopped = 0;
        notices(&stopped);
        return stopped;
    }

    // The list of `kinds` in `mode`, row `from` tapped, each opened song played out as its kind
    // says until the player opens nothing more or `limit` songs were opened: the rows opened.
    std::vector<int32_t> run(const std::string& kinds, int32_t mode, int32_t from, size_t limit) {
        list(int32_t(kinds.size()), mode);
        for (size_t i = 0; i < kinds.size(); ++i)
            g_rows[i].end_time = kinds[i] == 'c' ? 3000 : kinds[i] == 's' ? 400 : -1;
        qn_audio_recorder_set_render_answer(kinds.find('m') == std::string::npos ? 0 : SAE_FORMAT);
        qn_music_player_shuffle(0, 0);  // a new list, a new random order
        notices();
        const size_t before = renders();
        tap(from);
        settle();
        std::vector<int32_t> rows;
        while (renders() > before + rows.size() && rows.size() < limit) {
            const int32_t row = opened_row(before + rows.size());
            rows.push_back(row);
            if (row < 0) break;
            play_out(kinds[size_t(row)]);
            settle();
        }
        return rows;
    }
};

int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

std::string text(const std::vector<int32_t>& rows) {
    std::string s;
    for (int32_t r : rows) s += r < 0 ? '?' : char('0' + r);
    return s;
}

TEST_F(FailureRunTest, FailedSongsStopOnceTheirRunCoversTheList) {
    constexpr int32_t kOrder = QN_PLAYER_MODE_ORDER, kOne = QN_PLAYER_MODE_SINGLE_LOOP,
                      kRandom = QN_PLAYER_MODE_RANDOM, kAll = QN_PLAYER_MODE_LOOP;
    struct row {
        const char* what;
        const char* kinds;
        int32_t mode;
        int32_t from;
        const char* opened;  // the rows in the order they opened; in shuffle only how many
        bool ends;           // nothing opens after them (else they were cut off there)
        bool gave_up;        // stopped with play result 3
        int notices;
        int history;
    } const rows[] = {
        {"in order, one song that decodes nothing", "b", kOrder, 0, "0", true, true, 1, 0},
        {"repeat one, one song that decodes nothing", "b", kOne, 0, "0", true, true, 1, 0},
        {"shuffle, one song that decodes nothing", "b", kRandom, 0, "0", true, true, 1, 0},
        {"repeat all, one song that decodes nothing", "b", kAll, 0, "0", true, true, 1, 0},
        // A cut song enters the history as its audio starts, once.
        {"repeat all, one cut song", "c", kAll, 0, "0", true, true, 1, 1},
        {"repeat all, one missing song", "m", kAll, 0, "0", true, true, 1, 0},
        {"repeat all, three missing songs", "mmm", kAll, 1, "120", true, true, 3, 0},
        {"repeat all, three bad songs", "bcb", kAll, 0, "012", true, true, 3, 1},
        {"repeat one, three bad songs", "bbb", kOne, 1, "120", true, true, 3, 0},
        {"shuffle, three bad songs", "bbc", kRandom, 0, "012", true, true, 3, 1},
        {"in order, three bad songs", "bbb", kOrder, 0, "012", true, true, 3, 0},
        {"in order, the list ends on bad songs", "gbb", kOrder, 0, "012", true, false, 2, 1},
        {"repeat all, good songs around a bad one play on", "gbg", kAll, 0, "0120120", false, false,
         2, 5},
        {"repeat one moves past a bad song, then repeats", "gbg", kOne, 1, "1222", false, false, 1,
         3},
        {"shuffle, good songs around a bad one play on", "gbgg", kRandom, 1, "12301230", false,
         false, 2, 6},
        {"repeat all, a short song that plays whole", "s", kAll, 0, "000", false, false, 0, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const size_t count = std::string(r.opened).size();
        ::testing::internal::CaptureStdout();
        // Two more than expected: a song opened again after the end shows.
        const std::vector<int32_t> opened = run(r.kinds, r.mode, r.from, count + (r.ends ? 2 : 0));
        const std::string log = ::testing::internal::GetCapturedStdout();
        if (r.mode == kRandom) {
            // The tapped song first, then each song once a pass.
            ASSERT_EQ(opened.size(), count) << text(opened);
            EXPECT_EQ(opened[0], r.from);
            const size_t songs = std::string(r.kinds).size();
            for (size_t first = 0; first < count; first += songs) {
                const size_t last = std::min(count, first + songs);
                EXPECT_EQ(std::set<int32_t>(opened.begin() + ptrdiff_t(first),
                                            opened.begin() + ptrdiff_t(last))
                              .size(),
                          last - first)
                    << text(opened);
            }
        } else {
            EXPECT_EQ(text(opened), r.opened);
        }
        EXPECT_EQ(get(QN_PLAYER_PARAM_PLAY_RESULT) == 3, r.gave_up);
        EXPECT_EQ(notices(), r.notices);
        EXPECT_EQ(occurrences(log, "qn_update_history_table "), r.history);
        // Forgets the failed song too: a tap on the current song would only toggle it.
        qn_music_player_stop_and_clear();
    }
}

TEST_F(FailureRunTest, NextOnAListOfBadSongsTriesEachOnce) {
    // Once the run has stopped, each press of next tries the list once more, and stops again.
    const std::vector<int32_t> first = run("bbb", QN_PLAYER_MODE_LOOP, 0, 6);
    ASSERT_EQ(text(first), "012");
    EXPECT_EQ(notices(), 3);
    for (const char* expected : {"012", "012"}) {
        const size_t before = renders();
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
        settle();
        std::string opened;
        while (renders() > before + opened.size() && opened.size() < 6) {
            const int32_t row = opened_row(before + opened.size());
            opened += char('0' + row);
            play_out('b');
            settle();
        }
        EXPECT_EQ(opened, expected);
        EXPECT_EQ(get(QN_PLAYER_PARAM_PLAY_RESULT), 3);
        EXPECT_EQ(notices(), 3);
    }
}

TEST_F(FailureRunTest, WhatIsChosenDuringThePauseIsWhatPlays) {
    // Row 0 fails, by an engine error (its pause on the engine's thread) or by an open the
    // engine refuses (its pause on the player thread); while the pause runs, the user acts.
    // The act ends the pause and decides alone what plays: the step past the failed song, or
    // the give-up of a run, is not taken, and the failed song's run leaves nothing behind.
    // The play/pause key leaves the player stopped on the failed song; play then steps past it.
    enum act {
        kTap,
        kNext,
        kPlay,
        kStop,
        kScreenStop,  // a screen that stops a playing or paused player (Wi-Fi transfer)
        kPauseAsked,  // a pause asked for (the controller app's)
        kNewList,
        kPowerOff,
        kTapWhileOpening,  // row 1 plays; a tap while row 0 is still being opened
    };
    constexpr int32_t kOrder = QN_PLAYER_MODE_ORDER, kOne = QN_PLAYER_MODE_SINGLE_LOOP;
    struct row {
        const char* what;
        bool open_fails;  // else an engine error once it opened
        int32_t songs;
        int32_t mode;
        act action;
        int32_t tapped;
        const char* opened;     // every row opened, the failed one first
        const char* then_play;  // the rows a later press of play opens (null: not pressed)
        const char* then_tap = nullptr;  // the rows a later tap on the failed song opens
    } const rows[] = {
        {"engine error, a tap on another song", false, 4, kOrder, kTap, 2, "02", nullptr},
        {"engine error, next", false, 4, kOrder, kNext, 0, "01", nullptr},
        {"engine error, the play/pause key", false, 4, kOrder, kPlay, 0, "0", "1"},
        // Stopped on the failed song, a tap on it opens that song, not the next one.
        {"engine error, the play/pause key, the song tapped", false, 4, kOrder, kPlay, 0, "0",
         nullptr, "0"},
        {"engine error, a stop", false, 4, kOrder, kStop, 0, "0", nullptr},
        {"engine error, the Wi-Fi transfer screen", false, 4, kOrder, kScreenStop, 0, "0",
         nullptr},
        {"engine error, a pause asked for", false, 4, kOrder, kPauseAsked, 0, "0", "1"},
        {"engine error, a new list", false, 4, kOrder, kNewList, 0, "0", nullptr},
        {"engine error, power-off", false, 4, kOrder, kPowerOff, 0, "0", nullptr},
        {"refused open, a tap on another song", true, 4, kOrder, kTap, 2, "02", nullptr},
        {"refused open, next", true, 4, kOrder, kNext, 0, "01", nullptr},
        {"refused open, the play/pause key", true, 4, kOrder, kPlay, 0, "0", "1"},
        {"refused open, the play/pause key in repeat one", true, 4, kOne, kPlay, 0, "0", "1"},
        {"refused open, the play/pause key, the song tapped", true, 4, kOrder, kPlay, 0, "0",
         nullptr, "0"},
        {"refused open, a stop", true, 4, kOrder, kStop, 0, "0", nullptr},
        {"refused open, the Wi-Fi transfer screen", true, 4, kOrder, kScreenStop, 0, "0",
         nullptr},
        {"refused open, a new list", true, 4, kOrder, kNewList, 0, "0", nullptr},
        {"refused open, power-off", true, 4, kOrder, kPowerOff, 0, "0", nullptr},
        // The tap comes while the player lets the playing song go for the failing one.
        {"refused open, a tap while it is being opened", true, 4, kOrder, kTapWhileOpening, 2,
         "102", nullptr},
        // The run has covered the list: the pause ends in a give-up, unless the song is tapped
        // again meanwhile.
        {"engine error ending the run, a tap on it again", false, 1, kOrder, kTap, 0, "00",
         nullptr},
    };
    // Longer than any test waits: only the act ends it.
    constexpr int32_t kPause = 600000;
    // NEXT, the step past a failed song in order.
    constexpr const char* kFailureStep = "qn_music_player_post 2 0x20001";
    // The engine's close of the open track (SA_CTRL_CLOSE).
    const std::string close_call = "sa_control(" + std::to_string(SA_CTRL_CLOSE) + ",";
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        list(r.songs, r.mode);
        qn_music_player_set_error_pauses(kPause, kPause);
        qn_audio_recorder_set_render_answer(0);
        notices();
        const size_t before = renders();
        ::testing::internal::CaptureStdout();
        if (r.action == kTapWhileOpening) {
            // Row 1 plays; row 0, whose open the engine refuses, is tapped, and the player is
            // held while it lets row 1 go: row 2 is tapped then.
            tap(1);
            settle();
            g_refused_row = 0;
            gate_arm(close_call);
            tap(0);
            const bool held = gate_reached();
            tap(r.tapped);
            gate_open();
            if (!held) {
                ::testing::internal::GetCapturedStdout();
                FAIL() << "the player never let the playing song go";
            }
        } else {
            qn_audio_recorder_set_render_answer(r.open_fails ? SAE_FORMAT : 0);
            tap(0);
        }
        std::thread engine;
        if (!r.open_fails) {
            settle();
            ASSERT_EQ(renders(), before + 1);
            engine = std::thread([] { qn_audio_recorder_inject(SA_NC_ERROR, SAE_IO, nullptr); });
        }
        // The notice is posted as the pause begins.
        EXPECT_TRUE(qn_test::eventually([] { return notices() == 1; }));
        g_refused_row = -1;
        qn_audio_recorder_set_render_answer(0);
        switch (r.action) {
        case kTap:
            tap(r.tapped);
            break;
        case kNext:
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_NEXT, QN_OPEN_USER);
            break;
        case kPlay:
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
            break;
        case kStop:
            qn_music_player_close();
            break;
        case kScreenStop: {
            // The screen's rule: a playing or paused player stops, and so does one whose song
            // has just failed.
            const int32_t state = qn_music_player_get_state();
            EXPECT_EQ(qn_music_player_failure_pending(), 1);
            if (state == 0 || state == 1 || qn_music_player_failure_pending())
                qn_music_player_stop_and_clear();
            break;
        }
        case kPauseAsked:
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_PAUSE, 1);
            break;
        case kNewList:
            g_counts[u"other"] = 4;
            qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY,
                                      reinterpret_cast<intptr_t>(u"other"), 0);
            break;
        case kPowerOff:
            qn_music_player_power_off_begun();
            qn_music_player_done();
            break;
        case kTapWhileOpening:
            break;
        }
        if (engine.joinable()) engine.join();
        // The play/pause key stops the player on the failed song: its notice, still open, no
        // longer announces a next song.
        if (r.action == kPlay) {
            EXPECT_TRUE(qn_test::eventually([] { return stopped_notices() == 1; }));
        }
        // Power-off has waited for the player thread; a new start clears the run.
        const auto run_left = [] { return qn_music_player_get_instance()->errors_in_row.load(); };
        int32_t in_row = run_left();
        if (r.action == kPowerOff) qn_music_player_init();
        settle();
        if (r.action != kPowerOff) in_row = run_left();
        std::string opened;
        for (size_t i = before; i < renders(); ++i) opened += text({opened_row(i)});
        // Stopped on the failed song; play goes on past it.
        const int32_t state = qn_music_player_get_state();
        std::string then;
        if (r.then_play) {
            const size_t stopped = renders();
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
            settle();
            for (size_t i = stopped; i < renders(); ++i) then += text({opened_row(i)});
        }
        std::string tapped;
        if (r.then_tap) {
            const size_t stopped = renders();
            tap(0);
            settle();
            for (size_t i = stopped; i < renders(); ++i) tapped += text({opened_row(i)});
        }
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(opened, r.opened);
        if (r.then_play) {
            EXPECT_EQ(state, 2);
            EXPECT_EQ(then, r.then_play);
        }
        if (r.then_tap) {
            EXPECT_EQ(tapped, r.then_tap);
        }
        EXPECT_EQ(occurrences(log, kFailureStep), 0) << "a step past the failed song";
        EXPECT_NE(get(QN_PLAYER_PARAM_PLAY_RESULT), 3) << "given up";
        EXPECT_EQ(in_row, 0) << "the failed song's run goes on";
        qn_music_player_stop_and_clear();
        settle();
    }
}

TEST_F(FailureRunTest, AFailureWhosePauseOutlivesThePlayerEndsQuietly) {
    // The engine's handler pauses after a failure before it steps on; the player may be shut
    // down meanwhile (a power-off right after a song failed), and the step must then find
    // nothing to lock.
    list(2, QN_PLAYER_MODE_LOOP);
    tap(0);
    settle();
    notices();
    qn_music_player_set_error_pauses(1500, 0);
    std::thread engine([] { qn_audio_recorder_inject(SA_NC_ERROR, SAE_IO, nullptr); });
    // Its notice is posted before the pause.
    EXPECT_TRUE(qn_test::eventually([] { return notices() == 1; }));
    qn_music_player_done();
    engine.join();
    qn_music_player_init();  // for the fixture's own shutdown
}

// The real engine, a song alone in repeat all: a FLAC file whose frames are noise and an MP3
// file cut after its first frames each open once and stop with the notice; a song shorter than
// a second that plays whole repeats.
class SongFilesTest : public EnginePlayerTest {
protected:
    void SetUp() override {
        EnginePlayerTest::SetUp();
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    void TearDown() override {
        EnginePlayerTest::TearDown();
        qn_gui_queue_destroy();
    }
};

TEST_F(SongFilesTest, ASongAloneThatCannotPlayOpensOnce) {
    struct row {
        const char* what;
        const char* file;
        bool (*write)(const std::string& path);
        bool fails;
    } const rows[] = {
        {"frames of noise under a whole header", "noise.flac",
         [](const std::string& path) { return qn_test::write_damaged_flac(path, 3.0); }, true},
        {"cut after its first frames", "cut.mp3",
         [](const std::string& path) { return qn_test::write_cut_mp3(path, 3.0, 3); }, true},
        {"0.4 s played whole", "short.flac",
         [](const std::string& path) {
             qn_test::tone_spec tone;
             tone.seconds = 0.4;
             return qn_test::write_tone(path, "flac", tone);
         },
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(r.write(tree.path(std::string("sys/") + r.file).string()));
        list(1, QN_PLAYER_MODE_LOOP);
        qn_media_record& song = g_rows[0];
        std::memset(song.path, 0, sizeof song.path);
        const std::string path = std::string("a:\\") + r.file;
        for (size_t c = 0; c < path.size(); ++c) song.path[c] = char16_t(path[c]);
        qn_gui_msg message;
        while (qn_messager_read(qn_gui_queue(), &message, sizeof message) == 0) {
        }
        qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_RESULT, 0, 0);
        const size_t before = renders();
        tap(0);
        // Given up, or opened again and again.
        ASSERT_TRUE(qn_test::eventually(
            [&] { return get(QN_PLAYER_PARAM_PLAY_RESULT) == 3 || renders() >= before + 3; }));
        settle();
        int notices = 0;
        while (qn_messager_read(qn_gui_queue(), &message, sizeof message) == 0)
            if (message.code == QN_MSG_SONG_NOSUPPORT) ++notices;
        if (r.fails) {
            EXPECT_EQ(renders() - before, 1u);
            EXPECT_EQ(get(QN_PLAYER_PARAM_PLAY_RESULT), 3);
            EXPECT_EQ(notices, 1);
            EXPECT_TRUE(wait_state(2));
        } else {
            EXPECT_NE(get(QN_PLAYER_PARAM_PLAY_RESULT), 3);
            EXPECT_EQ(notices, 0);
        }
        qn_music_player_stop_and_clear();
        settle();
    }
}

}  // namespace
