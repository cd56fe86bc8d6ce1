// Playlists on a real database and a temporary drive A: creation, adds, rename and name
// checks, list copies, the exchange folder sync with its conflict answers, export and backup.
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "music_db_fixture.h"
#include "tests/support/full_card.h"

using namespace musicdb_test;

namespace {

// Drives the playlist calls against a live database and a temporary folder tree, then checks them
// by return value, path lookup, SQL and the bytes of written files. The fixture opens the database
// and installs an import hook that stores one fixed song and notes the path it was given. Sync
// conflicts are answered by a second callback from preset globals. These globals outlive a test,
// so each must be set or cleared before the step that relies on it.
std::vector<std::u16string> g_imports;
// Never opens the file: each import adds the same single song, so a freshly imported playlist
// counts 1 whatever the file holds.
int32_t import_file(const char16_t* path, int32_t id) {
    g_imports.emplace_back(path);
    qn_media_record r = song(0, u"from_file");
    return qn_import_m3u_records(id, &r);
}

class Playlists : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
        g_imports.clear();
        const qn_system_list_hooks hooks{nullptr, import_file};
        qn_system_list_set_hooks(&hooks);
        drive_ = root_ / "sys";
        std::filesystem::create_directories(drive_ / "playlist_data");
    }
    void TearDown() override {
        // The hook is taken out before the base class tears down, so it can't stay installed for a
        // later test.
        qn_system_list_set_hooks(nullptr);
        MusicDb::TearDown();
    }
    // Picks the id itself, one above what m3u_max_id reports, and returns it. In a new database
    // the first playlist gets 1, and its songs are in table m3u_1.
    int32_t make(const std::u16string& file) {
        qn_media_record r{};
        copy16(r.path, u"a:\\playlist\\" + file);
        copy16(r.name, file);
        r.id = qn_get_table_record_count(u"m3u_max_id") + 1;
        qn_insert_record(18, nullptr, &r, 0);
        return r.id;
    }
    void drop_file(const std::string& name) {
        std::ofstream(drive_ / "playlist_data" / name) << "x\n";
    }
    // Binary mode keeps line ends and UTF-8 bytes as written, so the export can be compared byte
    // for byte.
    std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path drive_;
};

TEST_F(Playlists, CreateAddRenameAndRefuseHostileNames) {
    EXPECT_EQ(make(u"Road.m3u"), 1);
    EXPECT_GE(value("SELECT count(*) FROM m3u_1"), 0);
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\Road.m3u"), 1);
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\R_ad.m3u"), -1);  // '_' is literal
    EXPECT_EQ(qn_get_playlist_song_count(u"a:\\playlist\\none.m3u"), 0);

    qn_media_record a = song(0, u"a"), b = song(0, u"b");
    EXPECT_EQ(qn_add_to_playlist(u"a:\\playlist\\Road.m3u", &a), 1);
    EXPECT_EQ(qn_add_to_playlist(u"a:\\playlist\\Road.m3u", &a), 0);  // already there
    EXPECT_EQ(qn_add_to_playlist(u"a:\\playlist\\Road.m3u", &b), 1);
    // The refused duplicate used up no number: a has 1 and b has 2.
    EXPECT_EQ(value("SELECT max(id) FROM m3u_1"), 2);
    // Duplicates are judged per list, so a song already in Road.m3u is still new to the
    // favourites.
    EXPECT_EQ(qn_add_to_playlist(u"collect", &a), 1);

    // The dots here are part of a longer name, so it is accepted; only a name that is nothing but
    // dots is refused below.
    EXPECT_EQ(qn_rename_playlist(u"a:\\playlist\\Road.m3u", u"Best of....m3u"), 0);
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\Best of....m3u"), 1);
    EXPECT_EQ(qn_get_playlist_song_count(u"a:\\playlist\\Best of....m3u"), 2);
    for (const char16_t* bad : {u"..", u".", u"a/b.m3u", u"a\\b.m3u", u"c:x.m3u", u"s*.m3u",
                                u"new\nline.m3u", u""})
        EXPECT_EQ(qn_rename_playlist(u"a:\\playlist\\Best of....m3u", bad), -1);
    // The eight refused names left the playlist under its old path with its old id.
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\Best of....m3u"), 1);

    qn_remove_record_from_m3u_table(&a, u"a:\\playlist\\Best of....m3u");
    EXPECT_EQ(qn_get_playlist_song_count(u"a:\\playlist\\Best of....m3u"), 1);
    qn_delete_playlist_table(u"a:\\playlist\\Best of....m3u");
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\Best of....m3u"), -1);
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name = 'm3u_1'"), 0);
}

TEST_F(Playlists, ListCopyAddsOnlyNewSongsNumberedOn) {
    make(u"Mix.m3u");
    qn_media_record a = song(0, u"a");
    qn_add_to_playlist(u"a:\\playlist\\Mix.m3u", &a);
    const int32_t n = create_list_table();
    for (int i = 0; i < 3; ++i) {
        // The list holds a, s1 and s2; only a is already in Mix.m3u, so the copy adds 2.
        qn_media_record r = song(50 + i, i == 0 ? std::u16string(u"a") : u"s" + std::u16string(1, char16_t(u'0' + i)));
        qn_insert_list_table_records(n, &r);
    }
    qn_register_list(n, u"album\\Some", 3, 3);
    EXPECT_EQ(qn_copy_list_to_playlist(u"album\\Some", u"a:\\playlist\\Mix.m3u"), 2);
    // New rows continue the playlist's own numbering after 1, not the 50 to 52 passed to song. The
    // ordered inner query fixes the order in which group_concat joins them.
    EXPECT_EQ(text(db(), "SELECT group_concat(id, ',') FROM (SELECT id FROM m3u_1 ORDER BY rowid)"),
              "1,2,3");
    EXPECT_EQ(qn_copy_list_to_playlist(u"album\\Some", u"collect"), 3);
    EXPECT_EQ(qn_copy_list_to_playlist(u"album\\Some", u"collect"), 0);
    EXPECT_EQ(qn_copy_list_to_playlist(u"a:\\music\\*", u"collect"), 0);  // a folder
}

int g_asked = 0;
int32_t g_answer = 0, g_for_all = 0;
// Counts each question and gives the preset answer, so a test can tell an asked conflict from one
// settled by an earlier "for all".
int32_t ask(const char16_t*, int32_t* action, int32_t* for_all) {
    ++g_asked;
    *action = g_answer;
    *for_all = g_for_all;
    return 0;
}

TEST_F(Playlists, SyncCreatesReservesAndStops) {
    drop_file("Road.m3u8");
    EXPECT_EQ(qn_sync_playlist_files(0, ask), 0);
    const int32_t road = qn_get_playlist_id_by_path(u"a:\\playlist\\Road.m3u8");
    ASSERT_GE(road, 1);
    EXPECT_EQ(text(db(), "SELECT name FROM PLAYLIST_TABLE WHERE id = " + std::to_string(road)),
              "Road");
    EXPECT_EQ(qn_get_playlist_song_count(u"a:\\playlist\\Road.m3u8"), 1);

    // Without this the .m3u8 file would take part in the next sync too, and the count of questions
    // would no longer be about Road.m3u alone.
    std::filesystem::remove(drive_ / "playlist_data" / "Road.m3u8");
    make(u"Road.m3u");
    make(u"Road-copy.m3u");
    drop_file("Road.m3u");
    g_asked = 0;
    g_answer = 3;
    // Answer 3 keeps both under a new name. Road-copy.m3u is taken, so the suffix is added again
    // and gives Road-copy-copy.m3u.
    EXPECT_EQ(qn_sync_playlist_files(0, ask), 0);
    EXPECT_EQ(g_asked, 1);
    EXPECT_GE(qn_get_playlist_id_by_path(u"a:\\playlist\\Road-copy-copy.m3u"), 1);

    // For all: a second conflict is not asked and gets the same answer (ignore here).
    make(u"Hits....m3u");
    // Road.m3u was not removed above, so two files now conflict, yet one question must do.
    drop_file("Hits....m3u");
    g_asked = 0;
    g_answer = 1;
    g_for_all = 1;
    EXPECT_EQ(qn_sync_playlist_files(0, ask), 0);
    EXPECT_EQ(g_asked, 1);
    // Reset so that the stop answer below applies to a single question.
    g_for_all = 0;

    g_answer = 4;
    g_imports.clear();
    // Answer 4 ends the sync with 1, apart from 0 for a finished run and -1 for a missing folder,
    // and nothing is imported.
    EXPECT_EQ(qn_sync_playlist_files(0, ask), 1);
    EXPECT_TRUE(g_imports.empty());

    drop_file("bad\x01name.m3u");
    g_answer = 1;
    qn_sync_playlist_files(0, ask);
    EXPECT_EQ(value("SELECT count(*) FROM PLAYLIST_TABLE WHERE name LIKE 'bad%'"), 0);

    std::filesystem::remove_all(drive_ / "playlist_data");
    EXPECT_EQ(qn_sync_playlist_files(0, ask), -1);
}

TEST_F(Playlists, ScannedFileImportsAndCanBeRenamed) {
    ASSERT_EQ(sqlite3_exec(db(),
                           "INSERT INTO M3U_TABLE(id, path, name) VALUES(1, 'a:\\music\\Hits....m3u'"
                           "||char(0), 'Hits....m3u'||char(0)), (2, 'a:\\x\\..m3u'||char(0), "
                           "'..m3u'||char(0))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    qn_import_scanned_playlists();
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\Hits....m3u"), 1);
    EXPECT_EQ(value("SELECT count(*) FROM PLAYLIST_TABLE"), 1);  // ".." is refused
    ASSERT_EQ(g_imports.size(), 1u);
    // The hook gets the path of the scanned file, while the playlist itself is filed under
    // a:\playlist\.
    EXPECT_EQ(g_imports[0], u"a:\\music\\Hits....m3u");
    EXPECT_EQ(qn_rename_playlist(u"a:\\playlist\\Hits....m3u", u"Best of..."), 0);
    EXPECT_EQ(qn_get_playlist_id_by_path(u"a:\\playlist\\Best of..."), 1);
    qn_import_scanned_playlists();  // known already
    EXPECT_EQ(value("SELECT count(*) FROM PLAYLIST_TABLE"), 2);  // the old path is free again
}

TEST_F(Playlists, ExportWritesLinesAndBackupKeepsOnlyPlaylists) {
    make(u"Out.m3u");
    make(u"Empty.m3u");
    for (const char16_t* p : {u"a:\\m\\one.flac", u"a:\\m\\disc.ISO", u"a:\\m\\é.mp3"}) {
        qn_media_record r{};
        copy16(r.path, p);
        r.cue_id = -1;
        qn_import_m3u_records(1, &r);
    }
    // The export has to create its folder again.
    std::filesystem::remove_all(drive_ / "playlist_data");
    EXPECT_EQ(qn_export_playlist_files(u""), 0);
    // The disc.ISO row is left out, and é is written as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(read(drive_ / "playlist_data" / "Out.m3u"),
              "a:\\m\\one.flac\na:\\m\\\xC3\xA9.mp3\n");
    EXPECT_EQ(read(drive_ / "playlist_data" / "Empty.m3u"), "");

    // These list tables share the database with the playlists and must not turn up in the backup.
    for (int i = 0; i < 300; ++i) create_list_table();
    ASSERT_EQ(qn_backup_playlists(1, nullptr), 0);
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open((drive_ / "playlist.orlo").c_str(), &copy), SQLITE_OK);
    EXPECT_EQ(text(copy, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                         "WHERE type = 'table' ORDER BY name)"),
              "PLAYLIST_TABLE,m3u_1,m3u_2");
    // The backup copies rows as they are, so it keeps the .ISO song that the export skips.
    EXPECT_EQ(value(copy, "SELECT count(*) FROM m3u_1"), 3);
    sqlite3_close(copy);

    // An export that fails midway (a full card) keeps the previous exported file.
    {
        // Each line takes 24 to 26 bytes, about 12,900 in all, far more than the 4096 given to
        // full_card, so the write can't finish.
        for (int i = 0; i < 500; ++i) {
            qn_media_record r{};
            const std::string name = "a:\\m\\song number " + std::to_string(i) + ".flac";
            copy16(r.path, std::u16string(name.begin(), name.end()));
            r.cue_id = -1;
            qn_import_m3u_records(1, &r);
        }
    }
    {
        qn_test::full_card card(4096);
        // The result is 0 even when a file could not be replaced, so the checks below look at the
        // files themselves.
        EXPECT_EQ(qn_export_playlist_files(u""), 0);
    }
    EXPECT_EQ(read(drive_ / "playlist_data" / "Out.m3u"),
              "a:\\m\\one.flac\na:\\m\\\xC3\xA9.mp3\n");
    EXPECT_FALSE(std::filesystem::exists(drive_ / "playlist_data" / "Out.m3u.new"));
}

}  // namespace
