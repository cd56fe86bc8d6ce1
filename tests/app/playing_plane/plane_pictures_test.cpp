// The now-playing screen from the committed layout, theme pictures, texts and fonts (the staged
// data tree), as a person sees it: generated 24-bit 96 kHz FLAC songs with a folder cover, row 3
// of 12 played through the player API; the cover with its shadows and the darkened, blurred
// panel behind the keys; the lyric and song information pages; an empty list; a radio station.
// With the real engine on the silent sink: pause, play, next and a drag of the bar from the
// screen's own keys; and a scripted run of plays, skips and page toggles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/music/lyrics.h"
#include "app/music/music.h"
#include "app/music/music_private.h"
#include "app/playing_plane/plane_private.h"
#include "app/playing_plane/playing_plane.h"
#include "app/radio/radio.h"
#include "audio/audio.h"
#include "audio/recorder.h"
#include "quarn/graphics/font.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/theme.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"
#include "tests/activity/activity_fixture.h"
#include "tests/app/music/cover_fixture.h"
#include "tests/app/music/music_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kRows = 12;
constexpr double kSeconds = 30.0;

std::vector<qn_media_record> g_rows;

// The screen's clock: the host clock plus what a test moved it on by, so a timed step (the
// loading frames, the elapsed time's refresh) is due without waiting for it.
std::atomic<uint32_t> g_clock_ahead{0};
uint32_t g_host_tick_at_start = 0;
std::chrono::steady_clock::time_point g_steady_at_start;
uint32_t screen_clock() {
    const auto since = std::chrono::steady_clock::now() - g_steady_at_start;
    return g_host_tick_at_start +
           uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) +
           g_clock_ahead.load();
}

int32_t read_row(const char16_t*, int32_t row, qn_media_record* record) {
    if (row >= 0 && row < int32_t(g_rows.size())) *record = g_rows[size_t(row)];
    return 0;
}

std::string narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += char(*text);
    return out;
}

void put16(char16_t* to, const std::string& from) {
    size_t i = 0;
    for (; i < from.size(); ++i) to[i] = char16_t(static_cast<unsigned char>(from[i]));
    to[i] = 0;
}

qn_media_record row_record(int32_t i) {
    qn_media_record r{};
    put16(r.name, "Song " + std::to_string(i + 1));
    put16(r.artist, "The Test Ensemble");
    put16(r.album, "Generated Tones");
    put16(r.genre, "Test");
    put16(r.path, "a:\\music\\Song " + std::to_string(i + 1) + ".flac");
    r.id = i;
    r.cue_id = -1;
    r.end_time = -1;
    r.year = 2026;
    return r;
}

// A warm picture with a bright band, so the cover, its mirror and the blur all show.
uint32_t cover_pixel(int x, int y) {
    const uint32_t r = uint32_t(200 - y / 3), g = uint32_t(80 + x / 4), b = uint32_t(40 + (x + y) / 8);
    return (y > 90 && y < 130) ? 0xF0E0A0 : (r << 16) | (g << 8) | b;
}

class PlaneScreen : public activity_test::ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        ::testing::internal::CaptureStdout();
        qn_theme_config_load();
        ::testing::internal::GetCapturedStdout();
        cover_test::write_picture(tree.path("sys/music/front.bmp"), 300, 300, cover_pixel);
        g_rows.clear();
        for (int32_t i = 0; i < kRows; ++i) g_rows.push_back(row_record(i));
        music_test::g_counts.clear();
        music_test::g_positions.clear();
        music_test::g_counts[u"all_music"] = kRows;
        qn_music_player_set_db_lookups(music_test::count_of, music_test::position_of);
        qn_music_player_set_row_reader(read_row);
        qn_audio_recorder_install();
        g_clock_ahead = 0;
        g_host_tick_at_start = qn_get_tick_count();
        g_steady_at_start = std::chrono::steady_clock::now();
        qn_set_tick_source(screen_clock);
        if (real_engine()) {
            setenv("QN_AUDIO_SINK", "silent", 1);
            ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        }
        sys_data_init();
        sys_data_set(SYS_DATA_LANGUAGE, 2);
        qn_music_player_init();
        qn_lyric_view_register();
        qn_font_log_register();
        qn_font_ft2_register();
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        a = make_activity();
        ::testing::internal::CaptureStdout();
        plane = qn_playing_plane_view_create(a, "orlo_playing_plane");
        log += ::testing::internal::GetCapturedStdout();
        ASSERT_NE(plane, nullptr);
        // Bring the screen in place, as the pages' slide does.
        const wmt_rect at = {0, 0, 360, 480};
        qn_playing_plane_move(a, &at, 0, 1);
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        if (a) qn_activity_close_view(a, "vg_playing_plane_orlo");
        log += ::testing::internal::GetCapturedStdout();
        if (a) free_activity(a);
        qn_music_player_done();
        if (real_engine()) {
            sa_library_unload();
            unsetenv("QN_AUDIO_SINK");
        }
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        qn_lyric_view_unregister();
        sys_data_deinit();
        qn_audio_recorder_remove();
        qn_set_tick_source(nullptr);
        qn_music_player_set_row_reader(nullptr);
        qn_music_player_set_db_lookups(nullptr, nullptr);
        EXPECT_EQ(log.find("no enough timer to used"), std::string::npos);
        ActivityTest::TearDown();
    }
    virtual bool real_engine() const { return false; }

    qn_playing_plane* record() { return static_cast<qn_playing_plane*>(plane); }
    static void advance_clock(uint32_t ms) { g_clock_ahead += ms; }
    // The refresh thread's work done, then the GUI timer.
    void turn() {
        EXPECT_TRUE(qn_test::eventually([&] { return qn_playing_plane_caught_up(record()); }))
            << "the refresh thread did not finish its work";
        ::testing::internal::CaptureStdout();
        qn_playing_plane_on_timer(QN_PLANE_TIMER_ID, plane);
        log += ::testing::internal::GetCapturedStdout();
    }
    void reload() {
        qn_playing_plane_on_broadcast(record()->root, nullptr, 0, 0, nullptr);
        turn();
    }
    // Timer turns until the cover loader's result is on screen.
    bool cover_arrives(int32_t expected_found = 1) {
        return qn_test::eventually([&] {
            turn();
            return record()->cover_path[0] && record()->cover_present == expected_found;
        }, qn_test::kGuard, 20ms);
    }
    std::string text(int32_t index) {
        auto* t = reinterpret_cast<qn_textview*>(qn_playing_plane_view(plane, index));
        return t ? narrow(t->text) : "<none>";
    }
    qn_imageview* image(int32_t index) {
        return reinterpret_cast<qn_imageview*>(qn_playing_plane_view(plane, index));
    }
    // The player's state as a finished open of row `n` of `key` leaves it (recording engine).
    void set_current(const char16_t* key, const qn_media_record& r, int32_t n, int32_t count,
                     int32_t bits, int32_t rate, int32_t bit_rate, const char* codec, int32_t end) {
        music_test::g_counts[key] = count;
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        std::memset(p->list_key, 0, sizeof p->list_key);
        std::memcpy(p->list_key, key, std::char_traits<char16_t>::length(key) * 2);
        p->record = r;
        p->index = n;
        p->count = count;
        p->track_info = {};
        p->track_info.bits = uint8_t(bits);
        p->track_info.sample_rate = rate;
        p->track_info.bit_rate = bit_rate;
        p->track_info.codec_name = codec;
        p->track_info.channels = 2;
        p->record.begin_time = 0;
        p->end_time = end;
    }
    ::testing::AssertionResult looks_like(const std::string& name) {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        log += ::testing::internal::GetCapturedStdout();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> shot(px, px + 360 * 480);
        for (uint32_t& c : shot) c |= 0xFF000000u;
        return qn_test::matches_reference(name, shot.data(), 360, 480, 360, 2, 0);
    }

    qn_activity* a = nullptr;
    void* plane = nullptr;
    std::string log;
};

TEST_F(PlaneScreen, CoverPageShowsTheSongItsFolderCoverAndThePanelBehindTheKeys) {
    set_current(u"all_music", g_rows[2], 2, kRows, 24, 96000, 2400000, "FLAC", 30000);
    reload();
    ASSERT_TRUE(cover_arrives());
    EXPECT_EQ(text(QN_PLANE_TITLE), "Song 3");
    EXPECT_EQ(text(QN_PLANE_ARTIST), "The Test Ensemble");
    EXPECT_EQ(text(QN_PLANE_FORMAT), "24/96 FLAC");
    EXPECT_EQ(text(QN_PLANE_COUNT), "3/12");
    EXPECT_EQ(text(QN_PLANE_ELAPSED), "00:00");
    EXPECT_EQ(text(QN_PLANE_TOTAL), "00:30");
    qn_playing_plane* p = record();
    EXPECT_EQ(image(QN_PLANE_COVER)->image, p->cover_display);
    EXPECT_EQ(qn_playing_plane_get_cover_image(), p->cover_display);
    EXPECT_EQ(image(QN_PLANE_PANEL)->image, p->panel);
    EXPECT_FALSE(qn_playing_plane_view(plane, QN_PLANE_ALBUM_SHADOW)->hidden);
    EXPECT_FALSE(qn_playing_plane_view(plane, QN_PLANE_TOPBAR_SHADOW)->hidden);
    // The panel mirrors the cover: its top rows come from the cover's bottom, darkened.
    const auto* cover = static_cast<const uint16_t*>(p->cover_display->pixels);
    const auto* panel = static_cast<const uint16_t*>(p->panel->pixels);
    const qn_rgb bottom = qn_rgb565_unpack(cover[size_t(p->cover_display->height - 1) * size_t(p->cover_display->width) + 120]);
    const qn_rgb top = qn_rgb565_unpack(panel[size_t(p->panel->width) * 2 + 120]);
    EXPECT_LT(top.r, bottom.r) << "darkened";
    EXPECT_GT(top.r, bottom.r / 3) << "but still the cover's colour";
    char16_t path[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_COVER_PATH, path, nullptr);
    EXPECT_EQ(narrow(path), "a:\\music\\Song 3.flac") << "the player learns the cover's song";
    EXPECT_TRUE(looks_like("playing_plane_cover"));
}

TEST_F(PlaneScreen, LyricPage) {
    tree.write("../../sys/music/Song 3.lrc",
               "[00:00]A tone at four hundred and forty\n[00:05]Held for thirty seconds\n"
               "[00:10]Nothing else happens\n[00:15]Halfway there\n[00:20]Still the same tone\n");
    set_current(u"all_music", g_rows[2], 2, kRows, 24, 96000, 2400000, "FLAC", 30000);
    reload();
    ASSERT_TRUE(cover_arrives());
    qn_playing_plane_post(plane, 9, 0);  // a tap on the lyric area
    turn();
    turn();  // the lyric is looked up once the page shows
    ASSERT_FALSE(qn_playing_plane_view(plane, QN_PLANE_LRC)->hidden);
    EXPECT_TRUE(qn_playing_plane_view(plane, QN_PLANE_TOPBAR_SHADOW)->hidden);
    EXPECT_TRUE(looks_like("playing_plane_lyric"));
}

// (Each picture is the first frame its test draws: the test's activity is not the running one,
// so later changes are not redrawn on their own.)
TEST_F(PlaneScreen, SongInformationPage) {
    set_current(u"all_music", g_rows[2], 2, kRows, 24, 96000, 2400000, "FLAC", 30000);
    {
        qn_music_player_state* p = qn_music_player_get_instance();
        std::lock_guard<std::mutex> hold(*p->lock);
        p->record.size = 3200000;
        p->record.sample_rate = 96000;
        p->record.bit = 24;
        p->record.bit_rate = 2400000;
        p->record.channel = 2;
    }
    reload();
    ASSERT_TRUE(cover_arrives());
    qn_playing_plane_post(plane, 9, 0);  // the lyric page first: the information page covers it
    turn();
    qn_playing_plane_show_song_info(a);
    ASSERT_FALSE(qn_playing_plane_view(plane, QN_PLANE_SONG_INFO)->hidden);
    EXPECT_TRUE(qn_playing_plane_view(plane, QN_PLANE_ALBUM_SHADOW)->hidden);
    EXPECT_TRUE(looks_like("playing_plane_song_info"));
    qn_playing_plane_toggle_pages(plane);
    EXPECT_TRUE(qn_playing_plane_view(plane, QN_PLANE_SONG_INFO)->hidden);
    EXPECT_FALSE(qn_playing_plane_view(plane, QN_PLANE_ALBUM_SHADOW)->hidden)
        << "the cover's shadow returns with the cover page";
}

TEST_F(PlaneScreen, AnEmptyListShowsTheDefaultCoverAndThePlayersName) {
    set_current(u"all_music", qn_media_record{}, 0, 0, 0, 0, 0, nullptr, 0);
    reload();
    turn();
    EXPECT_EQ(text(QN_PLANE_TITLE), "");
    EXPECT_EQ(text(QN_PLANE_COUNT), "");
    EXPECT_EQ(image(QN_PLANE_COVER)->image, record()->default_cover);
    EXPECT_EQ(qn_playing_plane_get_cover_image(), nullptr);
    EXPECT_TRUE(looks_like("playing_plane_empty"));
}

TEST_F(PlaneScreen, ARadioStationShowsTheRadioCoverAndItsFavouriteKey) {
    qn_media_record r{};
    put16(r.name, "Radio Test 100%");
    put16(r.path, "http://127.0.0.1/stream");
    r.ck_id = 7;
    r.dis_id = 3;
    set_current(u"net_radio_province", r, 0, 5, 16, 44100, 128000, "MP3", 0);
    reload();
    ASSERT_TRUE(cover_arrives(0));
    EXPECT_EQ(image(QN_PLANE_COVER)->image, image(QN_PLANE_COVER)->pictures[1]) << "the radio cover";
    EXPECT_NE(image(QN_PLANE_COVER)->pictures[1], nullptr);
    EXPECT_TRUE(qn_playing_plane_view(plane, QN_PLANE_ARTIST)->hidden);
    EXPECT_TRUE(qn_playing_plane_view(plane, QN_PLANE_MODE)->hidden);
    EXPECT_EQ(text(QN_PLANE_FORMAT), "16/44.1 MP3");
    // Start-up builds the station catalogue the favourites live in.
    ASSERT_EQ(qn_radio_create_table("..\\..\\data\\res\\radio.db"), 0);
    qn_playing_plane_post(plane, 11, 0);  // collect the station
    turn();
    EXPECT_EQ(image(QN_PLANE_COLLECT)->image, image(QN_PLANE_COLLECT)->pictures[1]);
    EXPECT_TRUE(looks_like("playing_plane_radio"));
}

TEST_F(PlaneScreen, AnMqaSongsCoverWaitsUntilTheScreenIsInPlace) {
    const wmt_rect away = {360, 0, 360, 480};
    qn_playing_plane_move(a, &away, 0, 1);
    qn_media_record r = g_rows[2];
    r.mqa = 1;
    set_current(u"all_music", r, 2, kRows, 24, 96000, 2400000, "FLAC", 30000);
    reload();
    for (int32_t k = 0; k < 10; ++k) turn();
    EXPECT_EQ(record()->cover_path[0], 0) << "no cover while the screen is aside";
    const wmt_rect at = {0, 0, 360, 480};
    qn_playing_plane_move(a, &at, 0, 1);
    EXPECT_TRUE(cover_arrives());
}

TEST_F(PlaneScreen, EightLoadingFramesRunZeroToSevenThenAgain) {
    set_current(u"tidal_mix", g_rows[0], 0, 3, 16, 44100, 1411000, "FLAC", 30000);
    qn_imageview* loading = image(QN_PLANE_LOADING);
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->pictures[7], nullptr);
    qn_music_player_set_busy(1);
    std::vector<int32_t> shown;
    for (int32_t step = 0; step < 9; ++step) {
        advance_clock(260);  // one frame is due on each turn
        turn();
        int32_t k = 0;
        while (k < 8 && loading->image != loading->pictures[k]) ++k;
        shown.push_back(k);
    }
    qn_music_player_set_busy(0);
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
}

// ---------------------------------------------------------------------------------------------
// The real engine on the silent sink.

class PlaneEngine : public PlaneScreen {
protected:
    void SetUp() override {
        PlaneScreen::SetUp();
        if (HasFatalFailure()) return;
        for (int32_t i = 0; i < kRows; ++i) {
            qn_test::tone_spec tone;
            tone.rate = 96000;
            tone.bits = 24;
            tone.seconds = kSeconds;
            tone.frequency = 220.0 * (1 + i % 4);
            const std::string file =
                tree.path("sys/music/Song " + std::to_string(i + 1) + ".flac").string();
            ASSERT_TRUE(qn_test::write_tone(file, "flac", tone));
            qn_test::media_tags tags;
            tags.title = "Song " + std::to_string(i + 1);
            tags.artist = "The Test Ensemble";
            tags.album = "Generated Tones";
            ASSERT_TRUE(qn_test::write_tags(file, "flac", tags));
        }
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(u"all_music"), 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, QN_PLAYER_MODE_ORDER, 0);
    }
    bool real_engine() const override { return true; }
    static int32_t get(int32_t number) {
        int32_t value = 0;
        qn_music_player_get_param(number, &value, nullptr);
        return value;
    }
    static bool wait_for(const std::function<bool()>& done) {
        return qn_test::eventually(done, qn_test::kGuard, 10ms);
    }
    // The player reports a finished open with broadcast 0; the screen reloads on it.
    bool shows_row(int32_t n) {
        return wait_for([&] {
            if (qn_music_player_get_state() != 0 || get(QN_PLAYER_PARAM_INDEX) != n ||
                qn_music_player_is_busy())
                return false;
            reload();
            return text(QN_PLANE_COUNT) == std::to_string(n + 1) + "/12";
        });
    }
};

TEST_F(PlaneEngine, RowThreeThenPausePlayNextAndSeekFromTheScreen) {
    ASSERT_EQ(qn_play_record(&g_rows[2], 2, -1, QN_OPEN_USER), 0);  // the row tap
    ASSERT_TRUE(shows_row(2));
    EXPECT_EQ(text(QN_PLANE_TITLE), "Song 3");
    EXPECT_EQ(text(QN_PLANE_ARTIST), "The Test Ensemble");
    EXPECT_EQ(text(QN_PLANE_FORMAT), "24/96 FLAC");
    EXPECT_EQ(text(QN_PLANE_TOTAL), "00:30");
    EXPECT_TRUE(cover_arrives());

    // Pause: the sink stops and the elapsed time with it.
    qn_playing_plane_play(plane);
    ASSERT_TRUE(wait_for([] { return qn_music_player_get_state() == 1; }));
    const int32_t held = get(QN_PLAYER_PARAM_POSITION);
    std::this_thread::sleep_for(400ms);
    turn();
    EXPECT_LE(std::abs(get(QN_PLAYER_PARAM_POSITION) - held), 50);
    const std::string paused_text = text(QN_PLANE_ELAPSED);
    std::this_thread::sleep_for(300ms);
    turn();
    EXPECT_EQ(text(QN_PLANE_ELAPSED), paused_text);

    // Play resumes it.
    qn_playing_plane_play(plane);
    ASSERT_TRUE(wait_for([] { return qn_music_player_get_state() == 0; }));
    EXPECT_TRUE(wait_for([&] { return get(QN_PLAYER_PARAM_POSITION) > held + 300; }));

    // Next plays row 4 and shows its place.
    qn_playing_plane_next(plane);
    ASSERT_TRUE(shows_row(3));
    EXPECT_EQ(text(QN_PLANE_TITLE), "Song 4");

    // Dragging the bar to the middle and letting go seeks there.
    qn_playing_plane_bar_move(plane, 0.5f);
    EXPECT_EQ(text(QN_PLANE_ELAPSED), "00:15");
    qn_playing_plane_bar_release(plane, 0.5f);
    EXPECT_TRUE(wait_for([] {
        const int32_t at = get(QN_PLAYER_PARAM_POSITION);
        return at >= 15000 && at < 25000;  // the middle, well before the end
    }));
    // The elapsed time shown next is the song's place between the two readings around the turn
    // (it plays on while the turn runs).
    advance_clock(250);  // the elapsed time's refresh is due
    const int32_t from = get(QN_PLAYER_PARAM_POSITION) / 1000;
    turn();
    const int32_t to = get(QN_PLAYER_PARAM_POSITION) / 1000;
    const std::string after = text(QN_PLANE_ELAPSED);
    ASSERT_EQ(after.size(), 5u) << after;
    const int32_t shown = std::stoi(after.substr(0, 2)) * 60 + std::stoi(after.substr(3, 2));
    EXPECT_GE(shown, 15) << after;
    EXPECT_GE(shown, from) << after;
    EXPECT_LE(shown, to + 1) << after;
}

// Plays, skips and page toggles in a row under the sanitizers; nothing may be left running and
// the screen's timer never runs short.
TEST_F(PlaneEngine, ScriptedPlaysSkipsAndPageToggles) {
    ASSERT_EQ(qn_play_record(&g_rows[0], 0, -1, QN_OPEN_USER), 0);
    ASSERT_TRUE(shows_row(0));
    for (int32_t k = 1; k <= 5; ++k) {
        if (k % 2) qn_playing_plane_next(plane);
        else qn_playing_plane_prev(plane);
        qn_playing_plane_post(plane, 9, 0);
        const int32_t row = k % 2 ? 1 : 0;
        ASSERT_TRUE(shows_row(row)) << k;
        qn_playing_plane_show_song_info(a);
        qn_playing_plane_toggle_pages(plane);
        turn();
    }
    ASSERT_EQ(qn_play_record(&g_rows[7], 7, -1, QN_OPEN_USER), 0);
    ASSERT_TRUE(shows_row(7));
    qn_playing_plane_bar_release(plane, 1.0f);  // the very end: 600 ms before it
    EXPECT_TRUE(wait_for([] { return get(QN_PLAYER_PARAM_INDEX) == 8; }))
        << "the end of the song moves on";
}

}  // namespace
