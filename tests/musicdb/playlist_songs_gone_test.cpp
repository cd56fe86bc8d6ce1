// A song deleted with its file leaves every playlist, whichever list it was deleted from, and a
// removal without the file leaves the playlists as they are. Each road is what a list, now
// playing or the link does at this level: the deletion noted, the file (or folder) deleted, the
// rows taken out of the list it was shown in, the note settled; a crash after the deletion is
// the disk as it was then, opened again (the open finishes the note). The playlists' hook hears
// how many rows each playlist lost.
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "music_db_fixture.h"

using namespace musicdb_test;

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kMix = u"a:\\playlist\\Mix.m3u";
constexpr const char16_t* kRoad = u"a:\\playlist\\Road.m3u";

// The songs by id: file (under the drive), cue_id and a short name for the playlists' texts.
struct song_row {
    int id;
    const char* file;
    int cue_id;
    const char* name;
};
constexpr song_row kSongs[] = {
    {1, "solo/one.flac", -1, "one"},    {2, "duo/two.flac", -1, "two"},
    {3, "duo/three.mp3", -1, "three"},  {4, "cue/disc.wav", 0, "disc0"},
    {5, "cue/disc.wav", 1, "disc1"},    {6, "rock/deep.mp3", -1, "deep"},
    {7, "rock_x/near.mp3", -1, "near"},
};
// Mix holds 1, 2, 3, 4 and 7; Road 2, 6, 5 and 3.
constexpr int kMixSongs[] = {1, 2, 3, 4, 7};
constexpr int kRoadSongs[] = {2, 6, 5, 3};

std::vector<std::string> g_told;  // "<playlist file>:<rows lost>" as the hook heard them
void rows_gone(const char16_t* playlist, int32_t rows) {
    std::string name;
    for (const char16_t* c = playlist; *c; ++c) name += char(*c);
    name = name.substr(name.rfind('\\') + 1);
    g_told.push_back(name + ":" + std::to_string(rows));
}

class PlaylistSongsGone : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
        std::string sql = "BEGIN;";
        for (const song_row& s : kSongs) {
            const std::string path = "'a:\\music\\" + slashes(s.file) + "'||char(0)";
            const std::string v = std::to_string(s.id) + "," + path + ",'" + s.name +
                                  "'||char(0)," + std::to_string(s.cue_id);
            sql += "INSERT INTO MEDIA_TABLE(id,path,name,cue_id) VALUES(" + v +
                   ");INSERT INTO COLLECT_TABLE(id,path,name,cue_id) VALUES(" + v + ");";
            const fs::path file = root_ / "sys/music" / s.file;
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "x";
        }
        ASSERT_EQ(sqlite3_exec(db(), (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        make_playlist(kMix, u"Mix.m3u", kMixSongs);
        make_playlist(kRoad, u"Road.m3u", kRoadSongs);
        g_told.clear();
        const qn_playlist_hooks hooks{rows_gone};
        qn_playlist_set_hooks(&hooks);
    }
    void TearDown() override {
        qn_playlist_set_hooks(nullptr);
        MusicDb::TearDown();
    }
    static std::string slashes(std::string file) {
        for (char& c : file)
            if (c == '/') c = '\\';
        return file;
    }
    template <size_t N>
    void make_playlist(const char16_t* path, const char16_t* file, const int (&ids)[N]) {
        qn_media_record list{};
        copy16(list.path, path);
        copy16(list.name, file);
        list.id = qn_get_table_record_count(u"m3u_max_id") + 1;
        qn_insert_record(18, nullptr, &list, 0);
        for (const int id : ids) {
            const qn_media_record r = media(id);
            ASSERT_EQ(qn_add_to_playlist(path, &r), 1) << id;
        }
    }

public:
    static qn_media_record media(int id) {
        qn_media_record r{};
        qn_select_record_by_id(&r, id, u"all");
        return r;
    }
    static qn_media_record folder(const char16_t* pattern) {
        qn_media_record r{};
        copy16(r.path, pattern);
        r.has_child_file = 3;
        r.cue_id = -2;
        return r;
    }
    static void delete_from_drive(const qn_media_record& r) {
        std::string path;
        for (const char16_t* c = r.path + 3; *c && *c != u'*'; ++c)
            path += *c == u'\\' ? '/' : char(*c);
        fs::remove_all(fs::path(std::getenv("QN_DATA_ROOT")) / "sys" / path);
    }
    // A playlist's songs by their short names, in order.
    std::string songs_of(const char16_t* playlist) {
        const int32_t n = qn_get_playlist_id_by_path(playlist);
        std::string out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(), ("SELECT name FROM m3u_" + std::to_string(n)).c_str(), -1, &s,
                           nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out += std::string(out.empty() ? "" : ",") +
                   reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return out;
    }
    void crash_snapshot_now(const std::string& name) { crash_snapshot(name); }
    std::string restart(const std::string& name) { return restart_after(name); }
};

// One road: the record, the list it is removed from, and how its rows leave that list.
struct road {
    const char* what;
    qn_media_record (*record)();
    const char16_t* key;
    bool with_file;
    bool file_stays;  // the deletion failed: the file is still there
    bool crash;       // a crash right after the deletion; the next open finishes it
    const char* mix_after;
    const char* road_after;
    std::vector<std::string> told;  // what the hook heard (nothing after a crash's open)
};

void PrintTo(const road& r, std::ostream* os) { *os << r.what; }

using F = PlaylistSongsGone;

// The rows of the list the road was taken from, as its caller takes them out.
void take_rows_out(const road& r, const qn_media_record& record) {
    const std::u16string key = r.key;
    if (record.has_child_file == 3) {
        std::u16string like(record.path);
        like.back() = u'%';
        qn_music_db_remove_path(like.c_str(), nullptr, key.c_str());
    } else if (key == kMix) {
        qn_remove_record_from_m3u_table(&record, kMix);
        if (r.with_file) qn_music_db_remove_song(&record, nullptr, u"all");
    } else {
        qn_music_db_remove_song(&record, nullptr, key.c_str());
    }
}

class Roads : public PlaylistSongsGone, public ::testing::WithParamInterface<road> {};

TEST_P(Roads, WithItsFileASongLeavesEveryPlaylist) {
    const road& r = GetParam();
    const qn_media_record record = r.record();
    int64_t note = 0;
    if (r.with_file) {
        note = qn_music_db_note_file_removal(&record, r.key);
        ASSERT_GT(note, 0);
        if (!r.file_stays) delete_from_drive(record);
        if (r.crash) crash_snapshot_now("crash");
    }
    if (!r.file_stays) take_rows_out(r, record);
    qn_music_db_file_removal_done(note);
    if (r.crash) {
        g_told.clear();
        restart("crash");
    }
    EXPECT_EQ(songs_of(kMix), r.mix_after);
    EXPECT_EQ(songs_of(kRoad), r.road_after);
    EXPECT_EQ(g_told, r.told);
}

// One road a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Deletions, Roads,
    ::testing::Values(
        road{"from_the_library", [] { return F::media(2); }, u"all", true, false, false,
             "one,three,disc0,near", "deep,disc1,three", {"Mix.m3u:1", "Road.m3u:1"}},
        road{"from_the_favourites", [] { return F::media(2); }, u"collect", true, false, false,
             "one,three,disc0,near", "deep,disc1,three", {"Mix.m3u:1", "Road.m3u:1"}},
        // Its own playlist's row went by the road itself (and the player was told there).
        road{"from_a_playlist", [] { return F::media(3); }, kMix, true, false, false,
             "one,two,disc0,near", "two,deep,disc1", {"Road.m3u:1"}},
        // A CUE track is its path and index: the other track of the sheet stays.
        road{"a_cue_track", [] { return F::media(4); }, u"all", true, false, false,
             "one,two,three,near", "two,deep,disc1,three", {"Mix.m3u:1"}},
        // Both songs of the folder leave each playlist.
        road{"a_folder", [] { return F::folder(u"a:\\music\\duo\\*"); }, u"a:\\music\\*", true,
             false, false, "one,disc0,near", "deep,disc1",
             {"Mix.m3u:2", "Road.m3u:2"}},
        road{"a_folder_not_its_neighbour", [] { return F::folder(u"a:\\music\\rock\\*"); },
             u"a:\\music\\*", true, false, false, "one,two,three,disc0,near",
             "two,disc1,three", {"Road.m3u:1"}},
        road{"replayed_after_a_crash", [] { return F::media(2); }, u"all", true, false, true,
             "one,three,disc0,near", "deep,disc1,three", {}},
        road{"a_folder_replayed_after_a_crash", [] { return F::folder(u"a:\\music\\duo\\*"); },
             u"a:\\music\\*", true, false, true, "one,disc0,near", "deep,disc1", {}},
        // Without the file, or when the file stayed, only the list it was removed from changes.
        road{"without_the_file_from_the_library", [] { return F::media(2); }, u"all", false,
             false, false, "one,two,three,disc0,near", "two,deep,disc1,three", {}},
        road{"without_the_file_from_a_playlist", [] { return F::media(2); }, kMix, false, false,
             false, "one,three,disc0,near", "two,deep,disc1,three", {}},
        road{"without_the_files_a_folder", [] { return F::folder(u"a:\\music\\duo\\*"); },
             u"a:\\music\\*", false, false, false, "one,two,three,disc0,near",
             "two,deep,disc1,three", {}},
        road{"a_file_that_stayed", [] { return F::media(2); }, u"all", true, true, false,
             "one,two,three,disc0,near", "two,deep,disc1,three", {}}),
    [](const auto& info) { return std::string(info.param.what); });
// clang-format on

}  // namespace
