// Track tests: the MQA test by name and without an engine, and the song-list test.
#include <gtest/gtest.h>

#include "audio/audio.h"

namespace {

TEST(TrackTests, MqaByNameWithoutEngine) {
    sa_library_unload();
    struct row {
        const char16_t* name;
        int32_t answer;
    } rows[] = {
        {u"song.mqa.flac", 0},
        {u"song.MQA.flac", 0},
        {u"song.Mqa.flac", -1},  // asks the metadata, and no engine answers
        {u"song.flac", -1},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_is_mqa_file(u"a:\\music", r.name), r.answer);
    }
    EXPECT_EQ(qn_is_mqa_file(u"a:\\x.mqa.flac", u""), 0);
}

TEST(TrackTests, SongListViews) {
    struct row {
        const char* name;
        int32_t answer;
    } rows[] = {
        {"vg_listview_all", 0},          {"vg_listview_explorer", 1},
        {"vg_listview_history##2", 1},   {"x_vg_listview_cur_songlist", 1},
        {nullptr, 0},
    };
    for (const row& r : rows) EXPECT_EQ(qn_is_song_listview(r.name), r.answer) << (r.name ? r.name : "null");
}

}  // namespace
