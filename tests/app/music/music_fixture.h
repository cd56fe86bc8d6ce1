// A started player over a throw-away data tree with the localised "unknown" texts, the
// recording engine in place of the engine library, and the row counts and positions the player
// asks the music database for answered from a table the test fills.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/music/music.h"
#include "audio/recorder.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"

namespace music_test {

inline std::map<std::u16string, int32_t> g_counts;     // rows of a list key
inline std::map<std::u16string, int32_t> g_positions;  // key + "|" + path -> row

inline int32_t count_of(const char16_t* key) {
    auto it = g_counts.find(key);
    return it == g_counts.end() ? 0 : it->second;
}

inline int32_t position_of(const char16_t* key, const qn_media_record* record) {
    auto it = g_positions.find(std::u16string(key) + u"|" + record->path);
    return it == g_positions.end() ? -1 : it->second;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::u16string texts =
            u"<unknow_text>Unknown</unknow_text><unknow_album>No album</unknow_album>"
            u"<unknow_artist>No artist</unknow_artist><unknow_genre>No genre</unknow_genre>";
        for (const char* language : {"english", "simplified_chinese"})
            tree.write_utf16(std::string("res/MIREL/str/") + language + "/exception.ini", texts);
        g_counts.clear();
        g_positions.clear();
        qn_music_player_set_db_lookups(count_of, position_of);
        qn_audio_recorder_install();
        sys_data_init();
        qn_music_player_init();
    }
    void TearDown() override {
        qn_music_player_done();
        sys_data_deinit();
        qn_audio_recorder_remove();
        qn_music_player_set_db_lookups(nullptr, nullptr);
    }
    static int32_t get(int32_t number) {
        int32_t value = -12345;
        qn_music_player_get_param(number, &value, nullptr);
        return value;
    }

    qn_test::temp_data_root tree;
};

}  // namespace music_test
