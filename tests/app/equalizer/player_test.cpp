// The player thread re-applies the equalizer at every track open, judged by that track's own
// sample rate: the engine's call record between one open and the next.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/equalizer/equalizer.h"
#include "app/music/music_private.h"
#include "tests/app/music/music_fixture.h"
#include "tests/support/wait.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_lines;  // equalizer calls and "render" for each open

void record(const char* line) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (std::strncmp(line, "sa_equalizer_", 13) == 0) g_lines.emplace_back(line);
    if (std::strncmp(line, "sa_render(", 10) == 0) g_lines.emplace_back("render");
}

qn_media_record g_song{};

int32_t read_row(const char16_t*, int32_t, qn_media_record* record) {
    *record = g_song;
    return 0;
}

class EqualizerAtTrackOpen : public music_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        qn_equalizer_install();
        qn_audio_set_recorder(record);
        qn_music_player_set_row_reader(read_row);
        g_song.name[0] = u't';
        g_song.cue_id = -1;
        g_song.end_time = -1;
        g_counts_all();
    }
    void TearDown() override {
        qn_audio_set_recorder(nullptr);
        qn_music_player_set_row_reader(nullptr);
        qn_music_player_set_track_open_hook(nullptr);
        PlayerTest::TearDown();
        sys_data_clear_hooks();
    }
    static void g_counts_all() {
        music_test::g_counts[u"all"] = 1;
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(u"all"), 0);
    }
    // Opens the song as a track of `rate` Hz; answers the equalizer calls of that open.
    static std::vector<std::string> open_at(uint32_t rate) {
        static sa_format_record format;
        format = {SA_FMT_PCM, 2, 16, 0, rate, rate * 32};
        static qn_audio_recorder_meta items[2];
        items[0] = {SA_IMETA_CONTAINER, -1, -1, {SA_ITEM_NUMBER, 0, 0, 0, SA_CONTAINER_WAV, 0}};
        items[1] = {SA_IMETA_FORMAT, 0, -1, {SA_ITEM_RECORD, 0, 0, 16, intptr_t(&format), 0}};
        qn_audio_recorder_set_meta(items, 2);
        // A new file each time: a tap on the open track would only pause it.
        static int32_t opened = 0;
        const std::u16string path = u"a:\\music\\t" + std::u16string(1, char16_t(u'0' + opened++)) + u".flac";
        std::memset(g_song.path, 0, sizeof g_song.path);
        std::memcpy(g_song.path, path.data(), path.size() * 2);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_lines.clear();
        }
        qn_play_record(&g_song, 0, -1, QN_OPEN_USER);
        const bool rendered = qn_test::eventually([] {
            std::lock_guard<std::mutex> hold(g_lock);
            return !g_lines.empty() && g_lines.back() == "render";
        });
        if (!rendered) return {"no open"};
        std::lock_guard<std::mutex> hold(g_lock);
        g_lines.pop_back();
        return g_lines;
    }
};

TEST_F(EqualizerAtTrackOpen, EachTrackIsJudgedByItsOwnRate) {
    sys_data_set(SYS_DATA_EQ_TYPE, 4);
    sys_data_set(SYS_DATA_EQ, 1);
    const std::vector<std::string> on = {"sa_equalizer_set_gain({0, 0, 0, 4, 4, 4, 0, 2, 3, 4})",
                                         "sa_equalizer_set_enable(1)"};
    const std::vector<std::string> off = {"sa_equalizer_set_enable(0)"};
    const struct {
        uint32_t rate;
        const std::vector<std::string>& calls;
    } rows[] = {{44100, on}, {48000, on}, {96000, off}, {48000, on}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        EXPECT_EQ(open_at(r.rate), r.calls);
    }
}

}  // namespace
