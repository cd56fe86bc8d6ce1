// Removing songs and folders from a small library: category rows and counts, CUE tracks,
// formats, time-order rows, folder lists and the climb above an emptied one.
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "music_db_fixture.h"

using namespace musicdb_test;

namespace {

class LibraryRemove : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
        // id, path, artist, album, genre, cue_id
        const char* songs[][6] = {
            {"1", "a:\\music\\solo\\one.flac", "Solo", "Lone", "Rock", "-1"},
            {"2", "a:\\music\\duo\\two.flac", "Duo", "Pair", "Rock", "-1"},
            {"3", "a:\\music\\duo\\three.mp3", "Duo", "Pair", "Pop", "-1"},
            {"4", "a:\\music\\cue\\disc.wav", "Cue", "Sheet", "Pop", "0"},
            {"5", "a:\\music\\cue\\disc.wav", "Cue", "Sheet", "Pop", "1"},
            {"6", "a:\\music\\rock\\sub\\deep.mp3", "Duo", "Deep", "Pop", "-1"},
            {"7", "a:\\music\\rock_x\\near.mp3", "Near", "Near", "Pop", "-1"},
        };
        std::string sql = "BEGIN;";
        for (const auto& s : songs) {
            // Texts are stored with their terminator, as the program binds them.
            auto t = [](const char* x) { return "'" + std::string(x) + "'||char(0)"; };
            const std::string v = std::string(s[0]) + "," + t(s[1]) + "," + t(s[1]) + "," +
                                  t(s[3]) + "," + t(s[2]) + "," + t(s[4]) + "," + s[5];
            sql += "INSERT INTO MEDIA_TABLE(id,path,name,album,artist,genre,cue_id) VALUES(" + v +
                   ");INSERT INTO HISTORY_TABLE(id,path,name,album,artist,genre,cue_id) VALUES(" +
                   v + ");INSERT INTO COLLECT_TABLE(id,path,name,album,artist,genre,cue_id) VALUES(" +
                   v + ");INSERT INTO CTIME_TABLE VALUES(" + s[0] + ");INSERT INTO MTIME_TABLE VALUES(" +
                   s[0] + ");";
        }
        for (const char* t : {"ARTIST", "ALBUM", "GENRE"}) {
            const std::string c = t == std::string("ARTIST") ? "artist"
                                  : t == std::string("ALBUM") ? "album"
                                                              : "genre";
            sql += "INSERT INTO " + std::string(t) + "_TABLE(id," + c + ",cn) SELECT 0," + c +
                   ",count(*) FROM MEDIA_TABLE GROUP BY " + c + ";";
        }
        sql += "INSERT INTO FORMAT_TABLE(format) VALUES('flac'||char(0)),('mp3'||char(0)),"
               "('wav'||char(0));"
               "DELETE FROM COUNT_TABLE;INSERT INTO COUNT_TABLE VALUES(7),(6),(5),(2);COMMIT;";
        ASSERT_EQ(sqlite3_exec(db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    qn_media_record media(int id) {
        qn_media_record r{};
        qn_select_record_by_id(&r, id, u"all");
        return r;
    }
    int64_t count_row(int row) {
        return value("SELECT cn FROM COUNT_TABLE WHERE rowid = " + std::to_string(row));
    }
    // A registered folder list of folder rows.
    static int32_t folder_list(const std::u16string& key,
                               std::initializer_list<const char16_t*> folders) {
        const int32_t n = create_list_table();
        for (const char16_t* p : folders) {
            qn_media_record row{};
            copy16(row.path, p);
            row.has_child_file = 3;
            row.cue_id = -2;
            qn_insert_list_table_records(n, &row);
        }
        qn_register_list(n, key.c_str(), int32_t(folders.size()), 0, int32_t(folders.size()));
        return n;
    }
    int64_t rows(const std::string& table, const std::string& where) {
        return value("SELECT count(*) FROM " + table + " WHERE " + where);
    }
};

TEST_F(LibraryRemove, ArtistsFormatsAndCueTracks) {
    qn_media_record one = media(1);
    ASSERT_EQ(one.id, 1);
    EXPECT_EQ(qn_music_db_remove_song(&one, nullptr, u"all"), 0);
    EXPECT_EQ(rows("ARTIST_TABLE", "artist LIKE 'Solo%'"), 0);
    EXPECT_EQ(count_row(3), 3);  // Duo, Cue and Near are left
    EXPECT_EQ(rows("ARTIST_TABLE", "1"), count_row(3));
    EXPECT_EQ(count_row(1), 6);
    EXPECT_EQ(rows("HISTORY_TABLE", "id = 1") + rows("COLLECT_TABLE", "id = 1"), 0);
    EXPECT_EQ(rows("FORMAT_TABLE", "format LIKE 'flac%'"), 1);  // two.flac is left

    qn_media_record two = media(2);
    qn_music_db_remove_song(&two, nullptr, u"all");
    EXPECT_EQ(value("SELECT cn FROM ARTIST_TABLE WHERE artist LIKE 'Duo%'"), 2);  // 3 -> 2
    EXPECT_EQ(rows("FORMAT_TABLE", "format LIKE 'flac%'"), 0);  // the last FLAC went
    EXPECT_EQ(rows("FORMAT_TABLE", "format LIKE 'mp3%'"), 1);

    qn_media_record track = media(4);
    qn_music_db_remove_song(&track, nullptr, u"all");
    EXPECT_EQ(rows("MEDIA_TABLE", "path LIKE 'a:\\music\\cue\\disc.wav%'"), 1);
    EXPECT_EQ(rows("MEDIA_TABLE", "id = 5"), 1);
    EXPECT_EQ(rows("HISTORY_TABLE", "id = 5"), 1);

    EXPECT_EQ(qn_music_db_remove_song(nullptr, nullptr, u"all"), -1);
    EXPECT_EQ(qn_music_db_remove_path(nullptr, nullptr, u"all"), -1);
}

TEST_F(LibraryRemove, TimeRowsGoWhateverTheList) {
    qn_media_record one = media(1);
    qn_music_db_remove_song(&one, nullptr, u"all");
    EXPECT_EQ(rows("CTIME_TABLE", "media_id = 1") + rows("MTIME_TABLE", "media_id = 1"), 0);
    qn_media_record three = media(3);
    three.id = 77;  // an album list's own numbering
    qn_music_db_remove_song(&three, nullptr, u"album_list_key");
    EXPECT_EQ(rows("CTIME_TABLE", "media_id = 3") + rows("MTIME_TABLE", "media_id = 3"), 0);
    EXPECT_EQ(rows("CTIME_TABLE", "1"), 5);
}

TEST_F(LibraryRemove, EmptiedFolderListIsDroppedAndItsParentShrinks) {
    const std::u16string solo = u"a:\\music\\solo\\*", music = u"a:\\music\\*";
    qn_media_record one = media(1);
    const int32_t a = create_list_table();
    qn_insert_list_table_records(a, &one);
    qn_register_list(a, solo.c_str(), 1, 1);
    const int32_t b = folder_list(music, {u"a:\\music\\solo\\*", u"a:\\music\\duo\\*"});

    qn_music_db_remove_song(&one, nullptr, solo.c_str());
    EXPECT_LT(qn_get_table_id_by_path(solo.c_str()), 0);
    ASSERT_EQ(qn_get_table_id_by_path(music.c_str()), b);
    EXPECT_EQ(qn_get_list_table_count(b), 1);
    EXPECT_EQ(qn_get_table_record_count(music.c_str()), 1);

    // A removal that takes no row from the list changes neither it nor its parents.
    qn_media_record gone = media(2);
    copy16(gone.path, u"a:\\music\\elsewhere.flac");
    qn_music_db_remove_song(&gone, nullptr, music.c_str());
    EXPECT_EQ(qn_get_table_record_count(music.c_str()), 1);
}

TEST_F(LibraryRemove, FolderTakesEverySongBelowItAndNoNeighbour) {
    const std::u16string music = u"a:\\music\\*";
    const int32_t b = folder_list(music, {u"a:\\music\\rock\\*", u"a:\\music\\rock_x\\*"});

    EXPECT_EQ(qn_music_db_remove_path(u"a:\\music\\rock\\%", nullptr, music.c_str()), 0);
    EXPECT_EQ(rows("MEDIA_TABLE", "id = 6"), 0);
    EXPECT_EQ(rows("HISTORY_TABLE", "id = 6") + rows("COLLECT_TABLE", "id = 6"), 0);
    EXPECT_EQ(rows("MEDIA_TABLE", "id = 7"), 1);  // rock_x is another folder
    EXPECT_EQ(rows("HISTORY_TABLE", "id = 7"), 1);
    EXPECT_EQ(count_row(1), rows("MEDIA_TABLE", "1"));
    EXPECT_EQ(rows("ALBUM_TABLE", "album LIKE 'Deep%'"), 0);
    EXPECT_EQ(qn_get_list_table_count(b), 1);
    EXPECT_EQ(qn_get_table_record_count(music.c_str()), 1);
}

}  // namespace

// A deletion is noted before its file goes, and the note goes once the rows the file had are
// out and committed. A crash at any point of it leaves no row without its file: the next open
// finishes what the note names. Each crash is what the disk held at that point (the database,
// its log and the journal), opened again once the deletion of this run has let go of its note
// (a new run knows of no deletion under way).
class DeletionCrash : public LibraryRemove {
protected:
    void SetUp() override {
        LibraryRemove::SetUp();
        if (HasFatalFailure()) return;
        for (const char* song : {"solo/one.flac", "duo/two.flac", "duo/three.mp3", "cue/disc.wav",
                                 "rock/sub/deep.mp3", "rock_x/near.mp3"}) {
            const std::filesystem::path p = root_ / "sys/music" / song;
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p) << "x";
        }
    }
    static void delete_file(const char* song) {
        std::filesystem::remove_all(std::filesystem::path(std::getenv("QN_DATA_ROOT")) /
                                    "sys/music" / song);
    }
    // The song's rows in the library, the favourites and the history.
    int64_t rows_of(int id) {
        const std::string where = "id = " + std::to_string(id);
        return rows("MEDIA_TABLE", where) + rows("COLLECT_TABLE", where) +
               rows("HISTORY_TABLE", where);
    }
};

TEST_F(DeletionCrash, TheNextOpenTakesOutTheRowsOfAFileThatWent) {
    // The crash came after the note, before the file went: file and rows stay.
    const qn_media_record one = media(1);
    int64_t note = qn_music_db_note_file_removal(&one, u"collect");
    ASSERT_GT(note, 0);
    EXPECT_TRUE(journal_left());
    crash_snapshot("noted");
    qn_music_db_file_removal_done(note);
    std::string log = restart_after("noted");
    EXPECT_EQ(rows_of(1), 3);
    EXPECT_FALSE(journal_left()) << log;

    // The crash came after the file went, before its rows did: they go at the next open, from
    // every list; the other songs stay.
    note = qn_music_db_note_file_removal(&one, u"collect");
    delete_file("solo/one.flac");
    crash_snapshot("file_gone");
    qn_music_db_file_removal_done(note);
    log = restart_after("file_gone");
    EXPECT_NE(log.find("finishing the removal of a:\\music\\solo\\one.flac"), std::string::npos)
        << log;
    EXPECT_EQ(rows_of(1), 0);
    EXPECT_EQ(rows_of(7), 3);
    EXPECT_EQ(count_row(1), 6);
    EXPECT_FALSE(journal_left());

    // The rows went inside a library update's transaction, still open at the crash: the note
    // waits for that commit, so the rows the crash brings back go at the next open.
    const qn_media_record near = media(7);
    begin_transaction(db());
    note = qn_music_db_note_file_removal(&near, u"all");
    delete_file("rock_x/near.mp3");
    qn_music_db_remove_song(&near, nullptr, u"all");
    qn_music_db_file_removal_done(note);
    EXPECT_TRUE(journal_left());
    crash_snapshot("in_update");
    commit_transaction(db());
    EXPECT_FALSE(journal_left());
    restart_after("in_update");
    EXPECT_EQ(rows_of(7), 0);

    // A playlist's song: it leaves the playlist too.
    qn_media_record list{};
    copy16(list.path, u"a:\\playlist\\Mix.m3u");
    copy16(list.name, u"Mix.m3u");
    list.id = qn_get_table_record_count(u"m3u_max_id") + 1;
    qn_insert_record(18, nullptr, &list, 0);
    qn_media_record deep = media(6);
    ASSERT_EQ(qn_add_to_playlist(u"a:\\playlist\\Mix.m3u", &deep), 1);
    note = qn_music_db_note_file_removal(&deep, u"a:\\playlist\\Mix.m3u");
    delete_file("rock/sub/deep.mp3");
    crash_snapshot("playlist");
    qn_music_db_file_removal_done(note);
    restart_after("playlist");
    EXPECT_EQ(rows_of(6), 0);
    EXPECT_EQ(qn_get_table_record_count(u"a:\\playlist\\Mix.m3u"), 0);

    // A folder: its songs go, with the part of it a crash cut short.
    qn_media_record duo{};
    copy16(duo.path, u"a:\\music\\duo\\*");
    duo.has_child_file = 3;
    duo.cue_id = -2;
    note = qn_music_db_note_file_removal(&duo, u"a:\\music\\*");
    delete_file("duo/two.flac");
    crash_snapshot("folder_half");
    qn_music_db_file_removal_done(note);
    restart_after("folder_half");
    EXPECT_EQ(rows_of(2), 0);
    EXPECT_EQ(rows_of(3), 3);
    note = qn_music_db_note_file_removal(&duo, u"a:\\music\\*");
    delete_file("duo");
    crash_snapshot("folder");
    qn_music_db_file_removal_done(note);
    restart_after("folder");
    EXPECT_EQ(rows_of(3), 0);
    EXPECT_EQ(rows_of(4) + rows_of(5), 6);

    // A deletion that ran to its end leaves nothing noted.
    const qn_media_record disc = media(4);
    note = qn_music_db_note_file_removal(&disc, u"all");
    delete_file("cue/disc.wav");
    qn_music_db_remove_song(&disc, nullptr, u"all");
    qn_music_db_file_removal_done(note);
    EXPECT_FALSE(journal_left());
}
