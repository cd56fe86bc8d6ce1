// A DSD file from the engine to the now-playing format line: the track information takes the
// source's own rate and width from the engine, and the line names the DSD multiple.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "app/music/music.h"
#include "app/playing_plane/plane_texts.h"
#include "audio/audio.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/media_fixtures.h"

namespace {

TEST(PlaneDsd, EngineRateGivesTheDsdMultiple) {
    qn_test::temp_data_root tree;
    sys_data_init();
    setenv("QN_AUDIO_SINK", "silent", 1);
    ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    struct row {
        const char* name;
        int rate;
        const char* line;
    } rows[] = {{"a.dsf", 2822400, "DSD64"}, {"b.dsf", 5644800, "DSD128"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(qn_test::write_dsf(tree.path(std::string("sys/") + r.name).string(), 0.1, 2, r.rate));
        const std::string device = std::string("a:\\") + r.name;
        const std::u16string path(device.begin(), device.end());
        qn_track_info info{};
        ASSERT_EQ(qn_track_info_read(path.c_str(), &info, 0), 0);
        EXPECT_EQ(info.sample_rate, r.rate);
        EXPECT_EQ(info.bits, 1);
        char line[64] = "";
        qn_plane_format_text(line, sizeof line, info.sample_rate, info.bits, info.bit_rate,
                             info.codec_name, -1, u"all_music");
        EXPECT_STREQ(line, r.line);
        qn_track_info_free(&info);
    }
    sa_library_unload();
    unsetenv("QN_AUDIO_SINK");
    sys_data_deinit();
}

}  // namespace
