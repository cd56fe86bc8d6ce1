// Folder play over a generated tree and album play over a small library: the forward and
// backward folder searches with their edge cases, the inputs that would make them go round
// for ever, the player's key, index and offsets after a step, and the album step with wrap.
#include <cstring>

#include "explorer_fixture.h"

using namespace explorer_test;

namespace {

//   a:\root.mp3
//   a:\A\a.mp3
//   a:\B\B1\b1.mp3         (B holds only sub-folders)
//   a:\B\B2\readme         (no music)
//   a:\B\B3\b3.mp3
//   a:\C\c.mp3
//   a:\C\C1\c1.mp3 c2.mp3  (first child of a folder that holds audio)
class FolderPlay : public ExplorerTest {
protected:
    void SetUp() override {
        ExplorerTest::SetUp();
        for (const char* f : {"root.mp3", "A/a.mp3", "B/B1/b1.mp3", "B/B2/readme", "B/B3/b3.mp3",
                              "C/c.mp3", "C/C1/c1.mp3", "C/C1/c2.mp3"})
            file(f);
        player()->first_offset = player()->second_offset = 0;
        player()->list_key[0] = 0;
    }
    static qn_music_player_state* player() { return qn_music_player_get_instance(); }
    static std::string key() {
        std::string narrow;
        for (const char16_t* t = player()->list_key; *t; ++t) narrow += char(*t);
        return narrow;
    }
    static std::string next(const char16_t* from, int32_t wrap, int32_t* result) {
        char16_t out[260] = {};
        *result = qn_explorer_next_folder(out, from, wrap);
        std::string narrow;
        for (const char16_t* t = out; *t; ++t) narrow += char(*t);
        return narrow;
    }
    static std::string prev(const char16_t* from, int32_t* result) {
        char16_t out[260] = {};
        *result = qn_explorer_prev_folder(out, from);
        std::string narrow;
        for (const char16_t* t = out; *t; ++t) narrow += char(*t);
        return narrow;
    }
};

TEST_F(FolderPlay, ForwardAndBackwardSearches) {
    const struct {
        const char* what;
        const char16_t* from;
        int32_t direction, wrap;
        int32_t result;
        const char* found;
    } rows[] = {
        {"down through a folder of sub-folders", u"a:\\A\\a.mp3", 1, 0, 0, "a:\\B\\B1\\*"},
        {"a folder without music is skipped", u"a:\\B\\B1\\*", 1, 0, 0, "a:\\B\\B3\\*"},
        {"up and on to the next sibling", u"a:\\B\\B3\\*", 1, 0, 0, "a:\\C\\*"},
        {"the end without wrap", u"a:\\C\\C1\\*", 1, 0, -2, ""},
        {"the end with wrap", u"a:\\C\\C1\\*", 1, 1, 0, "a:\\*"},
        {"back to the parent holding audio", u"a:\\C\\C1\\*", 0, 0, 0, "a:\\C\\*"},
        {"back past a parent without audio", u"a:\\B\\B1\\*", 0, 0, 0, "a:\\A\\*"},
        {"back over a folder without music", u"a:\\B\\B3\\*", 0, 0, 0, "a:\\B\\B1\\*"},
        {"back from the root", u"a:\\*", 0, 0, 0, "a:\\C\\C1\\*"},
        {"back from the first folder", u"a:\\A\\*", 0, 0, 0, "a:\\*"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        int32_t result = 99;
        const std::string found =
            r.direction ? next(r.from, r.wrap, &result) : prev(r.from, &result);
        EXPECT_EQ(result, r.result);
        if (result == 0) {
            EXPECT_EQ(found, r.found);
        }
    }
}

TEST_F(FolderPlay, StepPutsThePlayerInTheFoundFolder) {
    EXPECT_EQ(find_next_dir(u"a:\\A\\*", 0, 1), 0);
    EXPECT_EQ(key(), "a:\\B\\B1\\*");
    EXPECT_EQ(player()->index, 0);
    // Backward into C\C1 (two songs, no sub-folders) stands on its last song.
    EXPECT_EQ(find_next_dir(u"a:\\*", 0, 0), 0);
    EXPECT_EQ(key(), "a:\\C\\C1\\*");
    EXPECT_EQ(player()->index, 1);
    EXPECT_EQ(player()->first_offset, 0);
    // Into C (one sub-folder row before its song).
    EXPECT_EQ(find_next_dir(u"a:\\C\\C1\\*", 0, 0), 0);
    EXPECT_EQ(key(), "a:\\C\\*");
    EXPECT_EQ(player()->first_offset, 1);
    EXPECT_EQ(player()->index, 0);
    // The end without wrap: the player keeps its list.
    EXPECT_EQ(find_next_dir(u"a:\\C\\C1\\*", 0, 1), 2);
    EXPECT_EQ(key(), "a:\\C\\*");
    // A folder that is not there, an empty or blank current pattern.
    EXPECT_EQ(find_next_dir(u"a:\\nowhere\\*", 1, 1), 1);
    EXPECT_EQ(find_next_dir(u"", 1, 1), 1);
    EXPECT_EQ(find_next_dir(u" ", 1, 1), 1);
}

TEST_F(FolderPlay, InputsThatWouldNeverEndDoEnd) {
    // A drive on which no folder holds audio.
    for (const char* f : {"root.mp3", "A/a.mp3", "B/B1/b1.mp3", "B/B3/b3.mp3", "C/c.mp3",
                          "C/C1/c1.mp3", "C/C1/c2.mp3"})
        std::filesystem::remove(tree.path(std::string("sys/") + f));
    int32_t result = 0;
    next(u"a:\\A\\*", 1, &result);
    EXPECT_EQ(result, -1);
    prev(u"a:\\A\\*", &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(find_next_dir(u"a:\\A\\*", 1, 1), 1);
}

TEST_F(FolderPlay, ListWithoutTheSubFolderRowsTheCardHas) {
    // D's list is made while D holds only a song; its sub-folder comes later.
    file("D/d.mp3");
    char16_t out[260];
    qn_explorer_next_folder(out, u"a:\\C\\C1\\*", 0);  // builds no list of D
    qn_explorer_enter_folder_list(u"a:\\D\\*");
    file("D/D1/x.mp3");
    int32_t result = 0;
    EXPECT_EQ(prev(u"a:\\*", &result), "a:\\D\\*");
    EXPECT_EQ(result, 0);
    // The player believes D has sub-folder rows: the search still moves on.
    player()->first_offset = 1;
    EXPECT_EQ(next(u"a:\\D\\*", 1, &result), "a:\\*");
    EXPECT_EQ(result, 0);
}

TEST_F(FolderPlay, AlbumStepWraps) {
    sqlite3* db = qn_get_music_db_connection();
    std::string sql = "BEGIN;";
    const char* songs[][2] = {
        {"a:\\1.mp3", "Alpha"}, {"a:\\2.mp3", "Beta"}, {"a:\\3.mp3", "Gamma"}};
    int id = 1;
    for (const auto& s : songs) {
        const std::string t = std::string("'") + s[1] + "'||char(0)";
        sql +=
            "INSERT INTO MEDIA_TABLE(id,path,name,album,artist,genre,cue_id,has_child_file,ck_id,"
            "dis_id) VALUES(" +
            std::to_string(id++) + ",'" + s[0] + "'||char(0),'" + s[0] + "'||char(0)," + t +
            ",'x'||char(0),'y'||char(0),-1,0,0,0);";
        sql +=
            "INSERT INTO ALBUM_TABLE(id,album,cn) VALUES(" + std::to_string(id) + "," + t + ",1);";
    }
    sql += "COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // The player stands on Gamma's only song.
    qn_media_record gamma{};
    std::memcpy(gamma.path, u"album\\Gamma", sizeof u"album\\Gamma");
    std::memcpy(gamma.album, u"Gamma", sizeof u"Gamma");
    qn_insert_record(6, nullptr, &gamma, 0);
    std::memcpy(player()->list_key, u"album\\Gamma", sizeof u"album\\Gamma");
    player()->index = 0;
    EXPECT_EQ(qn_find_next_album(0, 1), -1);
    EXPECT_EQ(key(), "album\\Gamma");
    EXPECT_EQ(qn_find_next_album(1, 1), 0);
    EXPECT_EQ(key(), "album\\Alpha");
    EXPECT_EQ(player()->index, 0);
    qn_media_record row{};
    qn_select_music_db(&row, 0, 1, QN_SELECT_RECORD, player()->list_key);
    EXPECT_EQ(std::u16string(row.path), u"a:\\1.mp3");
    EXPECT_EQ(qn_find_next_album(0, 0), -1);
    EXPECT_EQ(qn_find_next_album(1, 0), 0);
    EXPECT_EQ(key(), "album\\Gamma");
}

// A folder of the card named like the saved playlists' folder is walked like any other.
TEST_F(FolderPlay, CardFolderNamedPlaylist) {
    file("playlist/P1/p.mp3");
    file("playlist/saved.m3u", 0, "#EXTM3U\n");
    int32_t result = 0;
    EXPECT_EQ(next(u"a:\\C\\C1\\*", 0, &result), "a:\\playlist\\P1\\*");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(find_next_dir(u"a:\\C\\C1\\*", 0, 1), 0);
    EXPECT_EQ(key(), "a:\\playlist\\P1\\*");
    EXPECT_EQ(prev(u"a:\\*", &result), "a:\\playlist\\P1\\*");
}

}  // namespace
