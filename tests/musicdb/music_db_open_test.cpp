// Opening the music database: the schema a fresh data root gets, a second open that changes
// nothing, damaged files rebuilt and other failures refused untouched, and a writer killed at
// random points that never costs the favourites and playlists committed before.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "music_db_fixture.h"
#include "music_library_fixture.h"

namespace {

using namespace musicdb_test;

// The schema texts as the column upgrades leave them, made on a connection of the test's own.
const char* const kCreates[] = {
    "CREATE TABLE IF NOT EXISTS MEDIA_TABLE(id INT,path TEXT COLLATE NOCASE,"
    "name TEXT COLLATE NOCASE,album TEXT COLLATE NOCASE,artist TEXT COLLATE NOCASE,"
    "genre TEXT COLLATE NOCASE,year INT,dis_id INT,ck_id INT,has_child_file INT,"
    "begin_time INT,end_time INT,cue_id INT,character TEXT COLLATE NOCASE,size INT,"
    "sample_rate INT,bit_rate INT,bit INT,channel INT,format INT,"
    "quality TEXT COLLATE NOCASE,album_pic_path TEXT COLLATE NOCASE,"
    "lrc_path TEXT COLLATE NOCASE,track_gain REAL,track_peak REAL,PRIMARY KEY(id,"
    " path, cue_id))",
    "CREATE TABLE IF NOT EXISTS ALBUM_TABLE(id INT, album TEXT COLLATE NOCASE,"
    "character TEXT COLLATE NOCASE, cn INT, PRIMARY KEY(album))",
    "CREATE TABLE IF NOT EXISTS ARTIST_TABLE(id INT, artist TEXT COLLATE NOCASE,"
    "character TEXT COLLATE NOCASE, cn INT, PRIMARY KEY(artist))",
    "CREATE TABLE IF NOT EXISTS GENRE_TABLE( id INT,genre TEXT COLLATE NOCASE,"
    "character TEXT COLLATE NOCASE, cn INT, PRIMARY KEY(genre))",
    "CREATE TABLE IF NOT EXISTS VERSION_TABLE( version_id INT,"
    "PRIMARY KEY(version_id))",
    "CREATE TABLE IF NOT EXISTS COUNT_TABLE( cn INT)",
    "CREATE TABLE IF NOT EXISTS ALBUM2_TABLE(id INT,album TEXT COLLATE NOCASE,"
    "character TEXT COLLATE NOCASE, cn INT,  PRIMARY KEY(album))",
    "CREATE TABLE IF NOT EXISTS ARTIST2_TABLE(id INT,artist TEXT COLLATE NOCASE,"
    "character TEXT COLLATE NOCASE,cn INT, PRIMARY KEY(artist))",
    "CREATE TABLE IF NOT EXISTS GENRE2_TABLE(id INT,genre TEXT COLLATE NOCASE,"
    "character TEXT COLLATE NOCASE,cn INT, PRIMARY KEY(genre))",
    "CREATE TABLE IF NOT EXISTS M3U_TABLE(id INT,path TEXT COLLATE NOCASE,"
    "name TEXT COLLATE NOCASE,character TEXT COLLATE NOCASE,PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS PLAYLIST_TABLE(id INT,path TEXT COLLATE NOCASE,"
    "name TEXT COLLATE NOCASE,character TEXT COLLATE NOCASE,cn INT,"
    " PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS MANAGER_TABLE(id INT,path TEXT COLLATE NOCASE,"
    "count INT,music_count INT,dir_count INT,m3u_count INT, PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS STEP_TABLE(date_col TEXT COLLATE NOCASE, step INT,"
    " PRIMARY KEY(date_col))",
    "CREATE TABLE IF NOT EXISTS CTIME_TABLE(media_id INT, PRIMARY KEY(media_id))",
    "CREATE TABLE IF NOT EXISTS MTIME_TABLE(media_id INT, PRIMARY KEY(media_id))",
    "CREATE TABLE IF NOT EXISTS SORT_TABLE(s_id INT, PRIMARY KEY(s_id))",
    "CREATE TABLE IF NOT EXISTS FORMAT_TABLE( id INT, format TEXT COLLATE NOCASE,"
    " character TEXT COLLATE NOCASE, cn INT, PRIMARY KEY(format))",
    "CREATE TABLE IF NOT EXISTS FORMAT2_TABLE( id INT, format TEXT COLLATE NOCASE,"
    " character TEXT COLLATE NOCASE, cn INT, PRIMARY KEY(format))",
};

// Maps each table name to the CREATE text SQLite keeps for it. That text drops IF NOT EXISTS but
// holds the rest as typed, spaces and tabs included, so comparing two maps compares the column
// definitions character by character. If the prepare fails, the statement stays null, the loop
// ends at once and the map is empty.
std::map<std::string, std::string> schema(sqlite3* db) {
    std::map<std::string, std::string> tables;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table'", -1, &s,
                       nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        tables[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    sqlite3_finalize(s);
    return tables;
}

// Builds the reference by running the creates and then the column upgrades on an in-memory
// database and reading it back through schema(). SQLite rewrites the stored text on each ALTER, so
// letting it do so here gives the same form as in the real file.
std::map<std::string, std::string> expected_schema() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    std::vector<std::string> texts(std::begin(kCreates), std::end(kCreates));
    // This is a copy, not a reference, because named() reads it after push_back may have moved the
    // strings in the vector.
    const std::string media = texts[0];
    // The length 11 is that of "MEDIA_TABLE". Its first occurrence is the table name, so the
    // column list stays the same for each table derived this way.
    auto named = [&](const char* table) {
        std::string t = media;
        t.replace(t.find("MEDIA_TABLE"), 11, table);
        return t;
    };
    for (const char* t : {"MEDIA2_TABLE", "MEDIA3_TABLE", "COLLECT_TABLE", "COLLECT_OPERATE_TABLE",
                          "HISTORY_TABLE", "SEARCH_TABLE"})
        texts.push_back(named(t));
    std::string recent = named("RECENT_TABLE");
    // The time columns go in front of the key because SQL wants column definitions before table
    // constraints. RECENT_TABLE has them from its creation and so is absent from the ALTER list
    // below.
    recent.insert(recent.find("PRIMARY KEY(id, path"), "ctime INT,mtime INT,");
    texts.push_back(recent);
    // The tabs belong to the stored text, so leaving them out would make the INFO_TABLE comparison
    // fail.
    const std::string tabs(6, '\t');
    texts.push_back("CREATE TABLE IF NOT EXISTS INFO_TABLE(id INT, released_at INT, " + tabs +
                    "artists TEXT COLLATE NOCASE, " + tabs + "album_id TEXT COLLATE NOCASE, " +
                    tabs + "album_description TEXT COLLATE NOCASE, PRIMARY KEY(id))");
    for (const std::string& t : texts)
        EXPECT_EQ(sqlite3_exec(db, t.c_str(), 0, 0, 0), SQLITE_OK) << t;
    // Each ALTER appends its column to the end of the stored text, so the order matters: ctime,
    // then mtime, then mqa for the two album tables.
    for (const char* t :
         {"MEDIA_TABLE", "MEDIA2_TABLE", "MEDIA3_TABLE", "COLLECT_TABLE", "ALBUM_TABLE",
          "ALBUM2_TABLE", "ARTIST_TABLE", "ARTIST2_TABLE", "GENRE_TABLE", "GENRE2_TABLE",
          "COLLECT_OPERATE_TABLE", "HISTORY_TABLE", "SEARCH_TABLE"})
        for (const char* c : {"ctime", "mtime"})
            sqlite3_exec(db,
                         (std::string("alter table ") + t + " add column " + c + " INT").c_str(), 0,
                         0, 0);
    sqlite3_exec(db, "alter table ALBUM_TABLE add column mqa INT", 0, 0, 0);
    sqlite3_exec(db, "alter table ALBUM2_TABLE add column mqa INT", 0, 0, 0);
    // The update's own tables, added after the numbered schema.
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS FILE_STAMP_TABLE(path TEXT, size INT, mtime INT, "
                 "duration INT, PRIMARY KEY(path))",
                 0, 0, 0);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS SCAN_STATE_TABLE(signature TEXT)", 0, 0, 0);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS SCAN_LISTING_TABLE(digest TEXT)", 0, 0, 0);
    auto tables = schema(db);
    sqlite3_close(db);
    return tables;
}

// Looks for lower-case fragments anywhere in the log, so a harmless message on the normal open
// path must avoid words that contain them, such as "interrupt".
bool logged_failure(const std::string& log) {
    return log.find("err") != std::string::npos || log.find("fail") != std::string::npos;
}

// A file that cannot be opened reads as an empty string.
std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MusicDb, FreshRootGetsTheSchemaAndASecondOpenChangesNothing) {
    const std::string first = open();
    ASSERT_NE(db(), nullptr);
    EXPECT_FALSE(logged_failure(first)) << first;
    const auto expected = expected_schema();
    // The 29 are the 18 texts of kCreates, six copies of the media table, RECENT_TABLE, INFO_TABLE
    // and the three tables of the update. The check guards the reference itself before anything is
    // compared with it.
    ASSERT_EQ(expected.size(), 29u);
    EXPECT_EQ(schema(db()), expected);
    // SQLite cannot change the page size of a database already in WAL mode, so the size has to be
    // set before the journal mode.
    EXPECT_EQ(value("PRAGMA page_size"), 1024);
    EXPECT_EQ(text(db(), "PRAGMA journal_mode"), "wal");
    // Unlike the page size and WAL mode, this setting is not stored in the file; it belongs to the
    // connection and must be made at each open.
    EXPECT_EQ(value("PRAGMA synchronous"), 1) << "NORMAL";
    EXPECT_EQ(value("SELECT count(*) FROM VERSION_TABLE"), 1);
    EXPECT_EQ(value("SELECT version_id FROM VERSION_TABLE"), QN_MUSIC_DB_VERSION);
    EXPECT_EQ(std::u16string(qn_music_db_unknown_texts()->album), u"No album");
    EXPECT_EQ(std::u16string(qn_music_db_unknown_texts()->genre), u"No genre");
    // Every working statement is prepared; the unused entries are not.
    for (int32_t entry = 56; entry < QN_MUSIC_DB_STATEMENTS; ++entry)
        EXPECT_EQ(qn_music_db_stmt(entry) != nullptr, entry != 61 && entry != 80) << entry;
    // Time-ordered reads walk an index instead of sorting the whole table on every page.
    for (const char* read :
         {"select * from MEDIA_TABLE order by ctime asc limit 20 offset 0",
          "select * from MEDIA_TABLE order by ctime desc limit 20 offset 0",
          "select * from MEDIA_TABLE order by mtime asc limit 20 offset 0",
          "select * from MEDIA_TABLE order by mtime desc limit 20 offset 0"}) {
        // Column 3 of EXPLAIN QUERY PLAN is the readable step. SQLite writes "USE TEMP B-TREE FOR
        // ORDER BY" there when it has to sort the rows itself, so the absence of that text shows
        // that an index supplies the order.
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db(), (std::string("EXPLAIN QUERY PLAN ") + read).c_str(),
                                     -1, &plan, nullptr),
                  SQLITE_OK);
        std::string steps;
        while (sqlite3_step(plan) == SQLITE_ROW)
            steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)) + std::string(";");
        sqlite3_finalize(plan);
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << read << ": " << steps;
    }
    qn_music_db_close();
    EXPECT_EQ(qn_get_music_db_connection(), nullptr);
    // The loop above found entry 56 prepared, so null here shows that closing also clears the
    // statement entries and leaves no pointer to a finalized statement.
    EXPECT_EQ(qn_music_db_stmt(56), nullptr);

    const std::string second = open();
    EXPECT_FALSE(logged_failure(second)) << second;
    EXPECT_EQ(second.find("rebuilt"), std::string::npos);
    EXPECT_EQ(schema(db()), expected);
    // One row means that the second open did not add its version beside the first.
    EXPECT_EQ(value("SELECT count(*) FROM VERSION_TABLE"), 1);
}

TEST_F(MusicDb, NullHandleAndStatementsNeverCrash) {
    // The test makes no call to open(), so each call below meets a null connection and null
    // statements. Most report failure as 1, while delete_record_from_ab_ar_gn passes back SQLite's
    // own misuse code.
    EXPECT_EQ(qn_get_music_db_connection(), nullptr);
    const qn_media_record r = song(1, u"a");
    EXPECT_EQ(insert_into_music_db_by_kind(&r, 6, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(insert_into_music_db_by_kind(nullptr, 6, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(delete_music_db_table(nullptr), 1);
    EXPECT_EQ(delete_record_from_ab_ar_gn(u"artist\\a"), SQLITE_MISUSE);
    EXPECT_EQ(begin_transaction(nullptr), 1);
    EXPECT_EQ(commit_transaction(nullptr), 1);
    EXPECT_EQ(insert_count_into_count_table(3), 1);
    qn_music_db_set_option(0, 4);
    qn_clear_db_corrupt();
    qn_music_db_unlock();  // not held: nothing happens
}

// ---- Damaged files ----------------------------------------------------------------------------

void make_sqlite(const std::string& path, const char* sql) {
    // No journal mode is chosen, so SQLite uses its rollback journal and the whole database is in
    // this one file after the close. The truncated case relies on that when it cuts the file by
    // size.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, 0, 0, 0);
    sqlite3_close(db);
}

struct damage_case {
    const char* what;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*make)(const std::string& path);
    bool rebuilt;  // else refused and left untouched
    // A fragment that the log of open() must contain; it ties the outcome to the expected cause.
    const char* log;
};

const damage_case kDamage[] = {
    {"empty file", [](const std::string& p) { std::ofstream(p, std::ios::binary); }, true,
     "rebuilt"},
    {"garbage",
     [](const std::string& p) {
         // Writes 3000 times 15 characters, 45,000 bytes that do not begin with SQLite's header
         // string.
         std::ofstream out(p, std::ios::binary);
         for (int i = 0; i < 3000; ++i) out << "not a database ";
     },
     true, "rebuilt"},
    {"truncated",
     [](const std::string& p) {
         // The version table is created first, so its page lies near the front and survives the
         // cut. The 3000 rows of 200 characters add at least 600,000 bytes, so halving the file
         // takes away pages that the header still counts.
         make_sqlite(p,
                     "CREATE TABLE VERSION_TABLE(version_id INT);"
                     "INSERT INTO VERSION_TABLE VALUES (20181015);"
                     "CREATE TABLE t(x TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
                     " INSERT INTO t SELECT printf('%0200d', i) FROM n;");
         std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
     },
     true, "rebuilt"},
    {"foreign SQLite file",
     [](const std::string& p) { make_sqlite(p, "CREATE TABLE photos(id INT);"); }, true,
     "no version table"},
    {"older version",
     [](const std::string& p) {
         make_sqlite(p,
                     "CREATE TABLE VERSION_TABLE(version_id INT);"
                     "INSERT INTO VERSION_TABLE VALUES (20180315);");
     },
     true, "version 20180315"},
    {"version row missing",
     [](const std::string& p) { make_sqlite(p, "CREATE TABLE VERSION_TABLE(version_id INT);"); },
     true, "no version row"},
    {"unreadable (a folder)", [](const std::string& p) { std::filesystem::create_directory(p); },
     false, "not opened"},
};

TEST_F(MusicDb, DamagedFilesAreRebuiltOtherFailuresRefused) {
    for (const damage_case& c : kDamage) {
        SCOPED_TRACE(c.what);
        // Works for a regular file, for the folder the last case makes and for a path that does
        // not exist, so each case starts from nothing.
        std::filesystem::remove_all(file());
        c.make(file());
        // A folder has no bytes to compare, so it gives an empty string here and the comparison
        // below is skipped for it.
        const std::string before = std::filesystem::is_regular_file(file()) ? bytes(file()) : "";
        const std::string log = open();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        const qn_media_record r = song(1, u"kept");
        if (c.rebuilt) {
            ASSERT_NE(db(), nullptr);
            EXPECT_EQ(value("SELECT version_id FROM VERSION_TABLE"), QN_MUSIC_DB_VERSION);
            EXPECT_EQ(text(db(), "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(insert_into_music_db_by_kind(&r, 6, nullptr, nullptr, nullptr), 0);
        } else {
            EXPECT_EQ(db(), nullptr);
            EXPECT_EQ(insert_into_music_db_by_kind(&r, 6, nullptr, nullptr, nullptr), 1);
            // Without a database this call still reports 0, and the checks after it make sure that
            // it left the refused path in place.
            EXPECT_EQ(delete_table(0), 0);
            if (std::filesystem::is_regular_file(file())) {
                EXPECT_EQ(bytes(file()), before);
            }
            EXPECT_TRUE(std::filesystem::exists(file()));
        }
        // Closes before the next round removes the file, so no connection is left open on a
        // deleted database.
        qn_music_db_close();
    }
}

TEST_F(MusicDb, BusyFileIsRefusedAndKept) {
    open();
    const qn_media_record r = song(7, u"favourite");
    ASSERT_EQ(insert_into_music_db_by_kind(&r, 6, nullptr, nullptr, nullptr), 0);
    qn_music_db_close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // The file is in WAL mode, where BEGIN EXCLUSIVE alone would still let others read. Setting
    // the exclusive locking mode before the first access makes this connection lock out every
    // other one.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", 0, 0, 0),
              SQLITE_OK);
    const std::string log = open();
    // A lock says nothing about the file's contents, so open() must refuse instead of rebuilding,
    // which would lose the favourite.
    EXPECT_NE(log.find("not opened"), std::string::npos) << log;
    EXPECT_EQ(db(), nullptr);
    sqlite3_exec(other, "COMMIT", 0, 0, 0);
    // In exclusive locking mode the lock outlives COMMIT, so this close is what frees the file for
    // the open() below.
    sqlite3_close(other);
    qn_music_db_close();
    open();
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 1);
}

// A playlist of `songs` songs at id 1, three favourites and a library of 300 songs.
void fill_user_lists(int32_t songs) {
    for (int32_t i = 0; i < 3; ++i) {
        // Gives ids 10 to 12 named "favouritea" to "favouritec"; a later test reads id 11 back as
        // "favouriteb".
        const qn_media_record r = song(10 + i, u"favourite" + std::u16string(1, u'a' + i));
        // A failed ASSERT leaves just this helper and the calling test goes on, so later count
        // checks may fail as a consequence.
        ASSERT_EQ(insert_into_music_db_by_kind(&r, 6, nullptr, nullptr, nullptr), 0);
    }
    qn_media_record list{};
    copy16(list.path, u"a:\\playlist\\Road.m3u");
    copy16(list.name, u"Road.m3u");
    list.id = 1;
    qn_insert_record(18, nullptr, &list, 0);
    for (int32_t i = 0; i < songs; ++i) {
        qn_media_record r = song(0, u"road" + std::u16string(1, u'a' + i));
        // Success is 1 here, whereas the insert above returns 0. The songs are passed with id 0
        // and get their place in the list from the call: four songs, "roada" to "roadd", end at id
        // 4 in m3u_1.
        ASSERT_EQ(qn_add_to_playlist(u"a:\\playlist\\Road.m3u", &r), 1);
    }
    build_library(qn_get_music_db_connection(), 300);
}

// A rebuild (the scan found the file broken) keeps the handle, empties the library and keeps
// the favourites and playlists.
TEST_F(MusicDb, RebuildKeepsTheHandleAndTheUserLists) {
    open();
    qn_music_db_handle* handle = qn_music_db_get_handle();
    fill_user_lists(2);
    // A nonzero value, so that the check after the rebuild can see the option reset although the
    // handle stays the same.
    qn_music_db_set_option(3, 5);
    ::testing::internal::CaptureStdout();
    qn_music_db_rebuild();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("qfremove ret = 0"), std::string::npos) << log;
    // Code that fetched the handle earlier goes on using it, so a rebuild must reuse the object
    // and not allocate a new one.
    EXPECT_EQ(qn_music_db_get_handle(), handle);
    EXPECT_EQ(handle->options[3], 0);
    EXPECT_EQ(value("SELECT count(*) FROM MEDIA_TABLE"), 0);
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 3);
    EXPECT_EQ(qn_get_playlist_song_count(u"a:\\playlist\\Road.m3u"), 2);
}

// A file whose library pages are destroyed is rebuilt with the user's own rows read out first
// (favourites, playlists, play history, step counts); the kept rows read back as they were
// written, and the book database beside it is not touched.
TEST_F(MusicDb, DamagedFileKeepsTheUsersOwnData) {
    open();
    fill_user_lists(4);
    for (const char16_t* name : {u"heard1", u"heard2"}) {
        const qn_media_record r = song(0, name);
        ASSERT_EQ(qn_update_history_table(&r, 100), 0);
    }
    for (const char16_t* day : {u"2026-12-14", u"2026-12-15"}) {
        qn_media_record r{};
        copy16(r.name, day);
        // For kind 27 the step count travels in list_id and the day in name, as the STEP_TABLE
        // checks below show.
        r.list_id = 4321;
        qn_insert_record(27, nullptr, &r, 0);
    }
    qn_media_record mark{};
    copy16(mark.path, u"a:\\books\\x.txt");
    copy16(mark.name, u"here");
    mark.begin_time = 30;
    qn_book_request request{&mark, 1, 0, 1, {}};
    ASSERT_EQ(qn_book_op("bookmark_table_insert", &request), 0);
    ASSERT_EQ(value("SELECT count(*) FROM HISTORY_TABLE"), 2);
    ASSERT_EQ(value("SELECT count(*) FROM STEP_TABLE"), 2);
    // The page number has to be read while the database is still intact. It cannot be 1, since
    // page 1 holds the schema table.
    const int64_t root = value("SELECT rootpage FROM sqlite_master WHERE name = 'MEDIA_TABLE'");
    const int64_t page = value("PRAGMA page_size");
    // Closing the last connection moves the WAL into the main file. If the page were still in the
    // log, the next open would read that copy and miss the damage.
    qn_music_db_close();
    const std::string books = bytes((root_ / "res" / "book.db").string());
    {
        // Opening for both reading and writing keeps the existing contents, where writing alone
        // would truncate the file. The block closes the stream, and so flushes it, before open()
        // runs.
        std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out);
        // SQLite numbers pages from 1, so with 1024-byte pages root page 2 starts at byte 1024.
        f.seekp((root - 1) * page);
        const std::string junk(size_t(page), '\x5a');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    const std::string log = open();
    EXPECT_NE(log.find("music database rebuilt ("), std::string::npos) << log;
    // The 12 rows are three favourites, one playlist, its four songs, two history entries and two
    // days of steps.
    EXPECT_NE(log.find("12 favourite, playlist, history and step rows kept"), std::string::npos)
        << log;
    EXPECT_EQ(value("SELECT count(*) FROM HISTORY_TABLE"), 2);
    // Reading by rowid shows that the kept rows were put back in their old order, not just that
    // both are present.
    EXPECT_EQ(text(db(), "SELECT name FROM HISTORY_TABLE ORDER BY rowid LIMIT 1"), "heard1");
    EXPECT_EQ(text(db(), "SELECT name FROM HISTORY_TABLE ORDER BY rowid LIMIT 1 OFFSET 1"),
              "heard2");
    EXPECT_EQ(text(db(), "SELECT date_col FROM STEP_TABLE ORDER BY date_col DESC"), "2026-12-15");
    EXPECT_EQ(value("SELECT sum(step) FROM STEP_TABLE"), 2 * 4321);
    EXPECT_EQ(bytes((root_ / "res" / "book.db").string()), books);
    EXPECT_EQ(qn_get_table_record_count(u"bookmark=1a:\\books\\x.txt"), 1);
    EXPECT_EQ(text(db(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(value("SELECT count(*) FROM MEDIA_TABLE"), 0);
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 3);
    EXPECT_EQ(text(db(), "SELECT name FROM COLLECT_TABLE WHERE id = 11"), "favouriteb");
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\Road.m3u"), 1);
    EXPECT_EQ(qn_get_playlist_song_count(u"a:\\playlist\\Road.m3u"), 4);
    EXPECT_EQ(text(db(), "SELECT name FROM m3u_1 ORDER BY id DESC LIMIT 1"), "roadd");
    // The playlist goes on growing after its id.
    qn_media_record more = song(0, u"roade");
    EXPECT_EQ(qn_add_to_playlist(u"a:\\playlist\\Road.m3u", &more), 1);
    // Four songs were kept with ids up to 4, so the next one must get 5; restarting the numbering
    // would collide with the kept rows.
    EXPECT_EQ(value("SELECT max(id) FROM m3u_1"), 5);
}

// ---- A writer killed at random points ----------------------------------------------------------

// Tells the parent through `ready` once its first batch is committed, so a kill lands among the
// writes however slow the open is on a loaded machine.
[[noreturn]] void write_until_killed(int ready) {
    // Runs in the forked child, which opens its own connection because an SQLite connection must
    // not be carried across a fork.
    qn_music_db_init("MEMORY", 1024, kDbPath);
    sqlite3* db = qn_get_music_db_connection();
    auto track = std::make_unique<qn_scan_track>();
    std::memset(track.get(), 0, sizeof *track);
    int32_t inserted = 0, limit = 1 << 30, extra = 0;
    char16_t path[64];
    for (int32_t batch = 0; batch < 100000; ++batch) {
        // The delete and the 2000 inserts share one transaction, so a kill in the middle undoes
        // the whole batch and leaves the last committed one.
        begin_transaction(db);
        delete_table(1);
        for (int32_t i = 0; i < 2000; ++i) {
            const std::u16string p =
                u"a:\\music\\song" + std::u16string(1, u'a' + i % 26) + u".flac";
            copy16(path, p);
            // Paths repeat after 26 songs, so the ids keep the rows apart: batch 3, song 5 gets
            // 6005. The largest, 199,999,999, still fits in 32 bits.
            track->id = batch * 2000 + i;
            track->path = path;
            // The folder part "a:\music\" is 9 characters long, so the name points at "songa.flac"
            // inside the same buffer.
            track->name = path + 9;
            insert_into_music_db_by_kind(track.get(), 1, &inserted, &limit, &extra);
        }
        commit_transaction(db);
        if (batch == 0) {
            const char byte = 1;
            if (write(ready, &byte, 1) != 1) _exit(2);
        }
    }
    // Reached if no kill arrives within all the batches; the parent then sees a normal exit and
    // fails the round. _exit also keeps the child from running the test program's own exit
    // handlers.
    _exit(0);
}

TEST_F(MusicDb, KilledWriterNeverCostsCommittedFavourites) {
    open();
    for (int32_t id = 1; id <= 3; ++id) {
        const qn_media_record r = song(id, u"fav" + std::u16string(1, u'0' + id));
        ASSERT_EQ(insert_into_music_db_by_kind(&r, 6, nullptr, nullptr, nullptr), 0);
    }
    qn_media_record list = song(1, u"Road trip");
    ASSERT_EQ(insert_into_music_db_by_kind(&list, 14, nullptr, nullptr, nullptr), 0);
    // Must come before the fork, so that the child inherits no open connection or lock state.
    qn_music_db_close();

    // The fixed seed repeats the same delays on each run, though where a kill lands still depends
    // on the machine's speed.
    std::mt19937 random(27);
    int64_t most_rows = 0;  // rows of the writer that were committed before a kill
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Anything still buffered would be copied into the child and written out a second time.
        fflush(stdout);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            freopen("/dev/null", "w", stdout);
            write_until_killed(ready[1]);
        }
        // With the parent's copy closed, a child that ends early wakes the poll by hanging up the
        // pipe. That also counts as started, and the WIFSIGNALED check below then catches a child
        // that exited by itself.
        close(ready[1]);
        pollfd wait_ready = {ready[0], POLLIN, 0};
        const bool started = poll(&wait_ready, 1, 60000) == 1;
        close(ready[0]);
        // Waits between 0 and 199,999 microseconds, just under a fifth of a second.
        usleep(random() % 200000);  // somewhere in the later batches
        // SIGKILL cannot be handled, so the child closes nothing and leaves its WAL for the next
        // open to recover.
        kill(child, SIGKILL);
        // Checked after the kill, so a failed round does not leave a writer running.
        ASSERT_TRUE(started) << "the writer never committed its first batch";
        int status = 0;
        // Waits until the child is really gone, so its file locks are released before the parent
        // opens the database.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";

        const std::string log = open();
        ASSERT_NE(db(), nullptr) << log;
        // An interrupted write is not damage: SQLite's own recovery has to be enough, without a
        // rebuild.
        EXPECT_EQ(log.find("rebuilt"), std::string::npos) << log;
        EXPECT_EQ(text(db(), "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 3);
        EXPECT_EQ(value("SELECT count(*) FROM PLAYLIST_TABLE"), 1);
        // Keeps the highest count over all rounds, so the final check shows that the writer's rows
        // reached the file in at least one of them.
        most_rows = std::max(most_rows, value("SELECT count(*) FROM MEDIA2_TABLE"));
        qn_music_db_close();
    }
    EXPECT_GT(most_rows, 0) << "the kills must land among the writes, not only in the open";
}

}  // namespace
