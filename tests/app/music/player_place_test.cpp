// The player keeps its place by its song whatever list a removal comes from: rows before its
// row going from another list, its own song going (next plays the song that followed it,
// previous the one before), the follower going in the same job, two removals at once, a
// folder list whose leading folder rows are counted apart, and rows leaving before the next
// start. The player thread runs over the
// recording engine and the real music database, which tells it of every removal.
#include <sqlite3.h>

#include <string>
#include <thread>
#include <vector>

#include "musicdb/musicdb.h"
#include "quarn/guiservices/sys_data.h"
#include "tests/app/music/library_db.h"
#include "tests/app/music/player_thread_fixture.h"

namespace {

using player_thread_test::PlayerThreadTest;

constexpr int32_t kSongs = 8;
constexpr const char16_t* kFolder = u"a:\\music\\*";

// Song n: "a:\music\t<n>.flac", whose opens the fixture reads back as row n.
qn_media_record song(int32_t n) { return player_thread_test::song(n); }

std::string text(const qn_media_record& r) {
    std::string out;
    for (const char16_t* c = r.path; *c; ++c) out += char(*c);
    return "'" + out + "'||char(0)";
}

class PlayerPlace : public PlayerThreadTest {
protected:
    void SetUp() override {
        PlayerThreadTest::SetUp();
        qn_music_player_set_row_reader(nullptr);
        qn_music_player_set_db_lookups(nullptr, nullptr);
        music_test::open_library_db();
        ASSERT_NE(qn_get_music_db_connection(), nullptr);
        fill();
    }
    void TearDown() override {
        PlayerThreadTest::TearDown();
        qn_list_table_set_hooks(nullptr);
        qn_system_list_set_hooks(nullptr);
        qn_music_db_close();
    }

    // The songs in the library and, in the same order, among the favourites; a folder list of
    // two folders and the songs. Whatever was there before goes.
    static void fill() {
        qn_delete_folder_list(kFolder);
        std::string sql = "BEGIN;DELETE FROM MEDIA_TABLE;DELETE FROM COLLECT_TABLE;";
        for (int32_t i = 0; i < kSongs; ++i) {
            const qn_media_record r = song(i);
            const std::string v = std::to_string(i + 1) + "," + text(r) + "," + text(r) + ",-1";
            for (const char* table : {"MEDIA_TABLE", "COLLECT_TABLE"})
                sql += std::string("INSERT INTO ") + table + "(id,path,name,cue_id) VALUES(" + v +
                       ");";
        }
        sql += "COMMIT;";
        ASSERT_EQ(sqlite3_exec(qn_get_music_db_connection(), sql.c_str(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        const int32_t n = create_list_table();
        for (const char16_t* folder : {u"a:\\music\\sub1\\*", u"a:\\music\\sub2\\*"}) {
            qn_media_record row{};
            std::copy_n(folder, std::char_traits<char16_t>::length(folder), row.path);
            row.has_child_file = 3;
            row.cue_id = -2;
            qn_insert_list_table_records(n, &row);
        }
        for (int32_t i = 0; i < kSongs; ++i) {
            const qn_media_record r = song(i);
            qn_insert_list_table_records(n, &r);
        }
        qn_register_list(n, kFolder, kSongs + 2, kSongs, 2, 0);
    }

    // Song `n` tapped in list `key`, whose rows before the songs are `lead`: true once it opens.
    bool play(const char16_t* key, int32_t n, int32_t lead, int32_t mode) {
        qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(key), 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_OFFSETS, lead, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_PLAY_MODE, mode, 0);
        const qn_media_record r = song(n);
        const size_t before = renders();
        qn_play_record(&r, n + lead, -1, QN_OPEN_USER);
        return opened_row(before) == n;
    }
    // The song the step opens (-1: none within the guard).
    int32_t step(int32_t code) {
        const size_t before = renders();
        qn_music_player_post(code, QN_OPEN_USER);
        settle();
        return opened_row(before);
    }
};

// What goes, by which road: the library's removal of a song (with its file, from any list),
// a row of the favourites alone, a song of the card's folder (the folder explorer's removal
// from the folder's list), a folder of the card ("sub<n>").
enum road { kLibrary, kFavourite, kCardSong, kFolderRow };

void remove(road how, int32_t n) {
    const qn_media_record r = song(n);
    switch (how) {
    case kLibrary: qn_music_db_remove_song(&r, nullptr, u"all"); break;
    case kFavourite: qn_delete_music_db(u"collect", &r); break;
    case kCardSong: qn_music_db_remove_song(&r, nullptr, kFolder); break;
    case kFolderRow:
        qn_music_db_remove_path((u"a:\\music\\sub" + std::u16string(1, char16_t(u'0' + n)) +
                                 u"\\%")
                                    .c_str(),
                                nullptr, kFolder);
        break;
    }
}

TEST_F(PlayerPlace, StepsFromItsSongWhateverListRowsLeave) {
    struct gone {
        road how;
        int32_t n;
    };
    struct row {
        const char* what;
        const char16_t* key;
        int32_t playing;
        std::vector<gone> removals;
        int32_t code;
        int32_t expected;
        int32_t mode = QN_PLAYER_MODE_ORDER;
    } const rows[] = {
        {"rows before it leave the library (another list)", u"collect", 5,
         {{kLibrary, 1}, {kLibrary, 2}}, QN_MUSIC_PLAYER_MSG_NEXT, 6},
        {"rows before it leave the favourites it plays", u"collect", 5,
         {{kFavourite, 0}, {kFavourite, 3}}, QN_MUSIC_PLAYER_MSG_PREV, 4},
        {"its own song goes: next plays the one that followed it", u"collect", 5,
         {{kLibrary, 5}}, QN_MUSIC_PLAYER_MSG_NEXT, 6},
        {"its own song goes: previous plays the one before it", u"collect", 5,
         {{kLibrary, 5}}, QN_MUSIC_PLAYER_MSG_PREV, 4},
        {"the follower goes too, in the same job", u"collect", 4,
         {{kLibrary, 4}, {kFavourite, 5}, {kLibrary, 6}}, QN_MUSIC_PLAYER_MSG_NEXT, 7},
        {"the last song goes: next wraps in repeat all", u"collect", 7,
         {{kLibrary, 7}}, QN_MUSIC_PLAYER_MSG_NEXT, 0, QN_PLAYER_MODE_LOOP},
        {"the last song goes: previous plays the one before it", u"collect", 7,
         {{kLibrary, 6}, {kLibrary, 7}}, QN_MUSIC_PLAYER_MSG_PREV, 5},
        {"a folder list: songs and a leading folder row before it go", kFolder, 5,
         {{kCardSong, 1}, {kFolderRow, 1}, {kCardSong, 3}}, QN_MUSIC_PLAYER_MSG_NEXT, 6},
        {"a folder list: its own song goes", kFolder, 2,
         {{kFolderRow, 2}, {kCardSong, 2}}, QN_MUSIC_PLAYER_MSG_PREV, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fill();  // every row starts from the whole library
        const int32_t lead = r.key == std::u16string(kFolder) ? 2 : 0;
        ASSERT_TRUE(play(r.key, r.playing, lead, r.mode));
        for (const gone& g : r.removals) remove(g.how, g.n);
        EXPECT_EQ(step(r.code), r.expected);
    }
}

// Two jobs at once, each taking rows of the list the player plays (its own song among them):
// neither job's row numbers are the other's, and the player still steps from its place.
TEST_F(PlayerPlace, TwoRemovalsAtOnce) {
    ASSERT_TRUE(play(u"collect", 5, 0, QN_PLAYER_MODE_ORDER));
    std::thread first([] {
        for (int32_t n : {0, 2}) remove(kFavourite, n);
    });
    std::thread second([] {
        for (int32_t n : {1, 5, 3}) remove(kLibrary, n);
    });
    first.join();
    second.join();
    EXPECT_EQ(step(QN_MUSIC_PLAYER_MSG_NEXT), 6);
    EXPECT_EQ(step(QN_MUSIC_PLAYER_MSG_PREV), 4);
    EXPECT_EQ(step(QN_MUSIC_PLAYER_MSG_NEXT), 6);
}

// Rows before the resume point leave while the player is not running (a removal the database's
// open replays after a crash): the next start resumes the song the resume point names.
TEST_F(PlayerPlace, TheNextStartResumesItsSongWhereverRowsLeftMovedIt) {
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY, 1);
    ASSERT_TRUE(play(u"collect", 5, 0, QN_PLAYER_MODE_ORDER));
    settle();
    qn_music_player_done();  // the resume point is written
    remove(kLibrary, 1);
    remove(kFavourite, 3);
    qn_music_player_init();
    EXPECT_EQ(qn_music_player_load_list_file(), 3);
    EXPECT_EQ(get(QN_PLAYER_PARAM_INDEX), 3);
}

}  // namespace
