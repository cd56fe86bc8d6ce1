// The start-up upgrade of the music database file, on fixture databases built here: a 20180315
// file gets its favourites, history and playlists rebuilt without new columns; an older file, or
// one without a version row, gets the time columns on every playlist; a current file is only
// opened and closed.
#include <sqlite3.h>

#include <map>

#include "musicdb/musicdb.h"
#include "sysdata_fixture.h"

namespace {

// Each test builds a small SQLite file at db_path(), runs sys_data_upgrade_music_db() on it and
// opens the file again to look at the result. make_db() writes the version row and tables of this
// column list, and tables() reads back column counts, ids, names and the version. The list has 25
// columns, so 25 after an upgrade means that no column was added and 27 that two were. The helpers
// close their own connection before they return, so the upgrade finds the file with no other
// connection open.
constexpr const char* kMediaColumns =
    "(id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE NOCASE,album TEXT COLLATE NOCASE,artist "
    "TEXT COLLATE NOCASE,genre TEXT COLLATE NOCASE,year INT,dis_id INT,ck_id INT,has_child_file "
    "INT,begin_time INT,end_time INT,cue_id INT,character TEXT COLLATE NOCASE,size INT,sample_rate "
    "INT,bit_rate INT,bit INT,channel INT,format INT,quality TEXT COLLATE NOCASE,album_pic_path "
    "TEXT COLLATE NOCASE,lrc_path TEXT COLLATE NOCASE,track_gain REAL,track_peak REAL, PRIMARY "
    "KEY(id, path, cue_id))";

class MusicDbUpgrade : public qn_test::settings_store {
protected:
    std::string db_path() const { return root_.path("res/usrlocal_media.db").string(); }

    // A database with the given version row (none for 0) and media tables whose rows carry the
    // ids 10, 20, ... and the names "<table> <k>".
    void make_db(int32_t version, const std::vector<std::string>& tables, int rows = 3) {
        // A failed ASSERT here or in exec() returns from that helper alone, and the calling test
        // goes on; look at the first reported failure when several follow.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_path().c_str(), &db), SQLITE_OK);
        exec(db, "CREATE TABLE VERSION_TABLE( version_id INT,PRIMARY KEY(version_id))");
        // Version 0 leaves VERSION_TABLE in place but empty, which is how the tests get a file
        // without a version row.
        if (version) exec(db, "INSERT INTO VERSION_TABLE VALUES (" + std::to_string(version) + ")");
        for (const std::string& t : tables) {
            exec(db, "CREATE TABLE " + t + kMediaColumns);
            for (int k = 0; k < rows; ++k) {
                // With three rows the ids are 10, 20 and 30, which cannot be mistaken for the 0, 1
                // and 2 of a rebuilt table.
                exec(db, "INSERT INTO " + t + " (id, path, name, cue_id, quality) VALUES (" +
                             std::to_string(10 * (k + 1)) + ", 'a:\\s" + std::to_string(k) +
                             ".flac', '" + t + " " + std::to_string(k) + "', -1, 17)");
            }
        }
        sqlite3_close(db);
    }
    static void exec(sqlite3* db, const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

    struct table_state {
        int columns = 0;
        std::vector<std::pair<int, std::string>> rows;  // id, name
    };
    // Every table of the file with its column count and rows; and the version row.
    std::map<std::string, table_state> tables(int32_t* version) const {
        std::map<std::string, table_state> out;
        sqlite3* db = nullptr;
        sqlite3_open(db_path().c_str(), &db);
        // The names are gathered first and the statement is finalized, because the loop below uses
        // the same statement variable for each table in turn.
        std::vector<std::string> names;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &s,
                           nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        for (const std::string& n : names) {
            sqlite3_prepare_v2(db, ("SELECT * FROM " + n).c_str(), -1, &s, nullptr);
            table_state& t = out[n];
            // The count comes from the prepared statement and not from a row, so a table without
            // rows still reports its columns.
            t.columns = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW) {
                // VERSION_TABLE has a single column, so column 2 may be read only after this
                // check; its row is kept with an empty name.
                const void* name =
                    sqlite3_column_count(s) > 2 ? sqlite3_column_text(s, 2) : nullptr;
                // The name is copied as a C string before the next step makes SQLite's pointer
                // invalid, so the copy ends at the first NUL.
                t.rows.emplace_back(sqlite3_column_int(s, 0),
                                    name ? reinterpret_cast<const char*>(name) : "");
            }
            sqlite3_finalize(s);
        }
        *version = -1;
        sqlite3_prepare_v2(db, "SELECT version_id FROM VERSION_TABLE", -1, &s, nullptr);
        // Without a row the caller gets -1, which differs from every version the tests expect.
        if (sqlite3_step(s) == SQLITE_ROW) *version = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

TEST_F(MusicDbUpgrade, OldShapeIsRebuiltWithoutNewColumns) {
    make_db(20180315, {"COLLECT_TABLE", "HISTORY_TABLE", "m3u_1", "m3u_7", "MEDIA_TABLE"});
    EXPECT_EQ(sys_data_upgrade_music_db(), SQLITE_OK);
    int32_t version = 0;
    const auto after = tables(&version);
    EXPECT_EQ(version, 20181015);
    for (const char* t : {"COLLECT_TABLE", "HISTORY_TABLE", "m3u_1", "m3u_7"}) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(after.count(t));
        EXPECT_EQ(after.at(t).columns, 25);
        // The ids 10, 20 and 30 have to come back as 0, 1 and 2, with the names still in their old
        // order.
        const std::vector<std::pair<int, std::string>> renumbered = {
            {0, std::string(t) + " 0"}, {1, std::string(t) + " 1"}, {2, std::string(t) + " 2"}};
        ASSERT_EQ(after.at(t).rows.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(after.at(t).rows[k].first, k);
            // Rebuilt rows store their texts with the terminator the writers add.
            EXPECT_EQ(after.at(t).rows[k].second.c_str(), renumbered[k].second);
        }
    }
    EXPECT_EQ(after.at("MEDIA_TABLE").rows[0].first, 10) << "the library is not touched";
    for (const auto& [name, state] : after)
        EXPECT_EQ(name.find("_TEMP"), std::string::npos) << name;
}

TEST_F(MusicDbUpgrade, OlderFilesGetTheTimeColumnsOnEveryPlaylist) {
    for (int32_t version : {20170101, 0}) {
        SCOPED_TRACE(version);
        // The second round needs a fresh file, as CREATE TABLE in make_db() would fail on the
        // tables of the first.
        std::filesystem::remove(db_path());
        make_db(version, {"COLLECT_TABLE", "m3u_1", "m3u_2"});
        testing::internal::CaptureStdout();
        EXPECT_EQ(sys_data_upgrade_music_db(), SQLITE_OK);
        testing::internal::GetCapturedStdout();
        int32_t stored = 0;
        const auto after = tables(&stored);
        EXPECT_EQ(stored, 20181015);
        // The 25 columns of the fixture plus the two time columns make 27.
        EXPECT_EQ(after.at("m3u_1").columns, 27);
        EXPECT_EQ(after.at("m3u_2").columns, 27);
        EXPECT_EQ(after.at("m3u_1").rows[0].first, 10) << "rows keep their ids";
        EXPECT_EQ(after.at("COLLECT_TABLE").columns, 25);
    }
}

TEST_F(MusicDbUpgrade, AColumnThatExistsIsLoggedAndTheNextOneStillAdded) {
    make_db(20170101, {"m3u_3"});
    sqlite3* db = nullptr;
    sqlite3_open(db_path().c_str(), &db);
    // The playlist starts with 26 columns here, so the 27 expected at the end means that one
    // column was refused as a duplicate and the other was added.
    exec(db, "alter table m3u_3 add column ctime INT");
    sqlite3_close(db);
    testing::internal::CaptureStdout();
    sys_data_upgrade_music_db();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("error!!! func:sys_sqlite3_exec line = "), std::string::npos) << log;
    int32_t version = 0;
    EXPECT_EQ(tables(&version).at("m3u_3").columns, 27);
}

TEST_F(MusicDbUpgrade, ACurrentFileIsOnlyOpenedAndClosed) {
    make_db(20181015, {"COLLECT_TABLE", "m3u_1"});
    const std::string before = root_.read("res/usrlocal_media.db");
    EXPECT_EQ(sys_data_upgrade_music_db(), SQLITE_OK);
    // In SQLite's default journal mode a committed write also changes a counter in the file
    // header, so equal bytes rule out even a rewrite of the same version row.
    EXPECT_EQ(root_.read("res/usrlocal_media.db"), before);
}

}  // namespace
