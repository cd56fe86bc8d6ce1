// The player thread over the recording engine, or over the real engine on the silent sink: a
// list "all" of rows the test makes, the opens the engine was asked for, and waits for the
// player thread to serve what it was sent.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/music/music_private.h"
#include "tests/app/music/music_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/wait.h"

namespace player_thread_test {

using music_test::g_counts;

inline std::mutex g_lines_lock;
inline std::vector<std::string> g_renders;  // the source element and path of every sa_render
inline std::vector<qn_media_record> g_rows;
inline std::atomic<int32_t> g_row_reads{0};  // every row the player read, the step past the end too

// A gate on one engine call: armed with the start of the call's line, the next thread to make
// that call waits in it (before the engine is asked) until the test opens the gate again.
inline std::mutex g_gate_lock;
inline std::condition_variable g_gate_wake;
inline std::string g_gate_call;    // guarded by g_gate_lock; empty: not armed
inline bool g_gate_reached = false;  // guarded by g_gate_lock
inline bool g_gate_shut = false;     // guarded by g_gate_lock

inline void gate_arm(const std::string& call) {
    std::lock_guard<std::mutex> hold(g_gate_lock);
    g_gate_call = call;
    g_gate_reached = false;
    g_gate_shut = true;
}
// Whether a thread came to the armed call within the guard.
inline bool gate_reached() {
    std::unique_lock<std::mutex> hold(g_gate_lock);
    return g_gate_wake.wait_for(hold, std::chrono::seconds(10), [] { return g_gate_reached; });
}
inline void gate_open() {
    {
        std::lock_guard<std::mutex> hold(g_gate_lock);
        g_gate_call.clear();
        g_gate_shut = false;
    }
    g_gate_wake.notify_all();
}

// The row whose open the engine refuses (by its file name "t<row>."), the others open; -1
// leaves the engine's answer as the test set it.
inline std::atomic<int32_t> g_refused_row{-1};

inline void record_line(const char* line) {
    {
        std::unique_lock<std::mutex> hold(g_gate_lock);
        if (!g_gate_call.empty() &&
            std::strncmp(line, g_gate_call.c_str(), g_gate_call.size()) == 0) {
            g_gate_call.clear();
            g_gate_reached = true;
            g_gate_wake.notify_all();
            g_gate_wake.wait(hold, [] { return !g_gate_shut; });
        }
    }
    if (std::strncmp(line, "sa_render(", 10) != 0) return;
    if (const int32_t refused = g_refused_row.load(); refused >= 0) {
        const std::string name = "\\t" + std::to_string(refused) + ".";
        qn_audio_recorder_set_render_answer(std::strstr(line, name.c_str()) ? SAE_FORMAT : 0);
    }
    std::lock_guard<std::mutex> hold(g_lines_lock);
    g_renders.emplace_back(line);
}

inline int32_t read_row(const char16_t*, int32_t row, qn_media_record* record) {
    ++g_row_reads;
    if (row >= 0 && row < int32_t(g_rows.size())) *record = g_rows[size_t(row)];
    return 0;
}

inline qn_media_record song(int32_t row) {
    qn_media_record r{};
    const std::string name = "t" + std::to_string(row);
    const std::string path = "a:\\music\\" + name + ".flac";
    for (size_t i = 0; i < name.size(); ++i) r.name[i] = char16_t(name[i]);
    for (size_t i = 0; i < path.size(); ++i) r.path[i] = char16_t(path[i]);
    r.id = row;
    r.cue_id = -1;
    r.end_time = -1;
    return r;
}

class PlayerThreadTest : public music_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        {
            std::lock_guard<std::mutex> hold(g_lines_lock);
            g_renders.clear();
        }
        g_row_reads = 0;
        g_refused_row = -1;
        qn_audio_set_recorder(record_line);
        qn_music_player_set_row_reader(read_row);
        qn_music_player_set_error_pauses(0, 0);
    }
    void TearDown() override {
        gate_open();
        g_refused_row = -1;
        qn_audio_set_recorder(nullptr);
        qn_music_player_set_row_reader(nullptr);
        qn_music_player_set_error_pauses(1000, 2000);
        PlayerTest::TearDown();
    }

    void list(int32_t rows, int32_t mode) {
        g_rows.clear();
        for (int32_t i = 0; i < rows; ++i) g_rows.push_back(song(i));
        g_counts[u"all"] = rows;
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(u"all"), 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, mode, 0);
        int32_t count = 0;
        qn_music_player_get_param(QN_PLAYER_PARAM_COUNT, &count, &count);
    }

    // A tap on row n of the list: what the list view does once it has the row's record.
    static void tap(int32_t n) { qn_play_record(&g_rows[size_t(n)], n, -1, QN_OPEN_USER); }
    static size_t renders() {
        std::lock_guard<std::mutex> hold(g_lines_lock);
        return g_renders.size();
    }
    static std::string render(size_t i) {
        std::lock_guard<std::mutex> hold(g_lines_lock);
        return i < g_renders.size() ? g_renders[i] : std::string();
    }
    // The row of the n-th open, -1 when none came within the guard (a hang).
    static int32_t opened_row(size_t n) {
        qn_test::eventually([&] { return renders() > n; });
        const std::string line = render(n);
        const size_t at = line.find("\\t");
        return at == std::string::npos ? -1 : std::stoi(line.substr(at + 2));
    }
    // Waits until the player thread has served every message posted so far, and those they
    // posted in turn. Injected engine events run on the test's thread and post before they
    // return, so after it whatever they were to cause has happened.
    static void settle() {
        const uint64_t posted = qn_music_player_posted_count();
        EXPECT_TRUE(qn_test::eventually([posted] {
            return qn_music_player_served_count() >= posted;
        })) << "the player thread never caught up";
    }
    static void playing() {
        qn_audio_recorder_inject(SA_NC_SOURCE_CHANGE, 0, nullptr);
        settle();
    }
    // A song that has played: its start and a second of it heard. Its end then steps on; one
    // that ends before it has played counts as failed.
    static void played() {
        playing();
        qn_audio_recorder_inject(SA_NC_POSITION, 1000, nullptr);
    }
};

// The real engine on the silent sink, with generated songs as the rows of "all".
class EnginePlayerTest : public PlayerThreadTest {
protected:
    void SetUp() override {
        PlayerThreadTest::SetUp();
        setenv("QN_AUDIO_SINK", "silent", 1);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        sa_control(SA_CTRL_SINK_SPEED, 4, nullptr);
    }
    void TearDown() override {
        qn_music_player_done();
        sa_library_unload();
        unsetenv("QN_AUDIO_SINK");
        PlayerThreadTest::TearDown();
    }
    void songs(int32_t n, double seconds) {
        list(n, QN_PLAYER_MODE_ORDER);
        for (int32_t i = 0; i < n; ++i) {
            qn_test::tone_spec tone;
            tone.seconds = seconds;
            const std::string name = "t" + std::to_string(i) + ".flac";
            ASSERT_TRUE(qn_test::write_tone(tree.path("sys/" + name).string(), "flac", tone));
            qn_media_record& r = g_rows[size_t(i)];
            std::memset(r.path, 0, sizeof r.path);
            const std::string path = "a:\\" + name;
            for (size_t c = 0; c < path.size(); ++c) r.path[c] = char16_t(path[c]);
        }
    }
    static bool wait_state(int32_t state) {
        return qn_test::eventually([state] { return qn_music_player_get_state() == state; });
    }
};

}  // namespace player_thread_test
