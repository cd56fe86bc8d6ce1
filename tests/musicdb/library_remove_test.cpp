// Removing songs and folders from a small library: category rows and counts, CUE tracks,
// formats, time-order rows, folder lists and the climb above an emptied one.
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "music_db_fixture.h"
#include "tests/musicdb/unframed_note.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"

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
    // A deletion noted and its file gone, then a crash before its rows went: what the next open
    // logged.
    std::string crash_mid_deletion(const qn_media_record& r, const char16_t* key, const char* song,
                                   const std::string& name) {
        const int64_t note = qn_music_db_note_file_removal(&r, key);
        EXPECT_GT(note, 0);
        delete_file(song);
        crash_snapshot(name);
        qn_music_db_file_removal_done(note);
        return restart_after(name);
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

    // A deletion that ran to its end leaves nothing noted once the database is closed (its
    // commit on the disk); a crash before that finds nothing more to take out.
    const qn_media_record disc = media(4);
    note = qn_music_db_note_file_removal(&disc, u"all");
    delete_file("cue/disc.wav");
    qn_music_db_remove_song(&disc, nullptr, u"all");
    qn_music_db_file_removal_done(note);
    crash_snapshot("ran_to_its_end");
    restart_after("ran_to_its_end");
    EXPECT_EQ(rows_of(4), 0);
    EXPECT_FALSE(journal_left());
    qn_music_db_close();
    EXPECT_FALSE(journal_left());
}

namespace {

std::string unframed(const qn_media_record& r, int64_t number, std::u16string_view key) {
    return unframed_note(r.path, key, number, r.cue_id, r.id);
}

std::string bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// What a crash in the middle of an append leaves (a torn note at the end, or, from an earlier
// version, a whole note written behind a torn one) is no note, and hides none: the open reads
// every whole note, cuts the torn end off, and a deletion after it is found by the next open.
// Notes of one.flac (deleted) and near.mp3 (still there) as the journals written before their
// entries were framed hold them, and notes of three.mp3 and one.flac as framed now.
struct note_bytes {
    std::string one, near, framed_three, framed_one;
};

struct torn_case {
    const char* what;
    std::string (*journal)(const note_bytes& notes);  // as the crash left it
    bool one_noted;
};

class TornJournal : public DeletionCrash, public ::testing::WithParamInterface<torn_case> {};

TEST_P(TornJournal, HidesNoWholeNote) {
    const qn_media_record one = media(1), two = media(2), three = media(3), near = media(7);
    note_bytes notes{unframed(one, 1, u"collect"), unframed(near, 2, u"all"), {}, {}};
    for (auto [record, bytes] :
         {std::pair{&three, &notes.framed_three}, {&one, &notes.framed_one}}) {
        std::filesystem::remove(file() + "-removals");
        const int64_t note = qn_music_db_note_file_removal(record, u"collect");
        *bytes = bytes_of(file() + "-removals");
        qn_music_db_file_removal_done(note);
        ASSERT_GT(bytes->size(), 40u);
    }
    delete_file("solo/one.flac");
    std::ofstream(file() + "-removals", std::ios::binary) << GetParam().journal(notes);
    crash_snapshot("torn");
    const std::string log = restart_after("torn");
    EXPECT_EQ(rows_of(1), GetParam().one_noted ? 0 : 3) << log;
    EXPECT_EQ(rows_of(3) + rows_of(7), 6);
    EXPECT_EQ(log.find("cannot be read"), std::string::npos) << "no note was damaged: " << log;

    // A deletion after that open, and a crash: its rows go at the next open.
    crash_mid_deletion(two, u"all", "duo/two.flac", "after");
    EXPECT_EQ(rows_of(2), 0);
    EXPECT_EQ(rows_of(3) + rows_of(7), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, TornJournal,
    ::testing::Values(
        torn_case{"a torn note alone", [](const note_bytes& n) { return n.near.substr(0, 500); },
                  false},
        torn_case{"a whole note, then a torn one",
                  [](const note_bytes& n) { return n.one + n.near.substr(0, 300); }, true},
        torn_case{"a whole note behind a torn one",
                  [](const note_bytes& n) { return n.near.substr(0, 500) + n.one; }, true},
        torn_case{"a framed note cut short",
                  [](const note_bytes& n) {
                      return n.one + n.framed_three.substr(0, n.framed_three.size() - 9);
                  },
                  true},
        torn_case{"junk between framed notes",
                  [](const note_bytes& n) {
                      return n.framed_three + std::string(7, 'x') + n.framed_one +
                             n.framed_three.substr(0, 20);
                  },
                  true}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A note damaged in the journal after it was written (one byte flipped) cannot say which song it
// named, nor whether its file went: the open says it cannot be read, keeps the journal's bytes
// beside it, and leaves that song's rows alone (two.flac's, gone from the drive: a library
// update takes them out); the whole notes around it are finished, and the next open finds the
// journal sound. Bytes that cannot be kept aside stay in the journal, kept whole.
struct damage_case {
    const char* what;
    bool last;          // two.flac's note is the last of three, not the second
    size_t byte;        // the byte flipped in it
    bool copy_blocked;  // no copy can be written beside the journal
};

class DamagedJournal : public DeletionCrash, public ::testing::WithParamInterface<damage_case> {};

TEST_P(DamagedJournal, IsReportedAndGuessesNoSong) {
    std::string one, two, three;
    for (auto [id, bytes] : {std::pair{1, &one}, {2, &two}, {3, &three}}) {
        std::filesystem::remove(file() + "-removals");
        const qn_media_record r = media(id);
        const int64_t note = qn_music_db_note_file_removal(&r, u"all");
        *bytes = bytes_of(file() + "-removals");
        qn_music_db_file_removal_done(note);
    }
    for (const char* song : {"solo/one.flac", "duo/two.flac", "duo/three.mp3"}) delete_file(song);
    two[GetParam().byte] = char(~two[GetParam().byte]);
    const std::string damaged = GetParam().last ? one + three + two : one + two + three;
    const std::string journal = file() + "-removals";
    std::ofstream(journal, std::ios::binary) << damaged;
    crash_snapshot("damaged");
    if (GetParam().copy_blocked) std::filesystem::create_directories(journal + ".damaged");

    std::string log = restart_after("damaged");
    const size_t at = GetParam().last ? one.size() + three.size() : one.size();
    EXPECT_NE(log.find("the removal journal " + journal + " cannot be read: a damaged note of " +
                       std::to_string(two.size()) + " bytes at byte " + std::to_string(at) + ";"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("torn"), std::string::npos) << log;
    EXPECT_EQ(rows_of(1) + rows_of(3), 0);
    EXPECT_EQ(rows_of(2), 3);
    if (GetParam().copy_blocked) {
        EXPECT_NE(log.find("the damaged removal journal " + journal + " is kept whole"),
                  std::string::npos)
            << log;
        qn_music_db_close();
        EXPECT_EQ(bytes_of(journal), damaged);
        return;
    }
    EXPECT_EQ(bytes_of(journal + ".damaged"), damaged);
    EXPECT_FALSE(journal_left());

    qn_music_db_close();
    log = open();
    EXPECT_EQ(log.find("cannot be read"), std::string::npos) << log;
    EXPECT_EQ(rows_of(2), 3);
}

INSTANTIATE_TEST_SUITE_P(
    FlippedBytes, DamagedJournal,
    ::testing::Values(damage_case{"a byte of its path", false, 50, false},
                      damage_case{"its frame's mark", false, 0, false},
                      damage_case{"its length", false, 5, false},
                      damage_case{"its check", false, 9, false},
                      damage_case{"a byte of the last note's path", true, 50, false},
                      damage_case{"no room for a copy", false, 50, true}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A note whose file cannot be looked at (its card out, its drive's folder missing) may name a
// file that is still there: its rows stay, and the note waits, across opens, until the drive is
// back; then the rows of a file that went go.
TEST_F(DeletionCrash, ANoteWaitsForItsDrive) {
    const qn_media_record one = media(1);
    const int64_t note = qn_music_db_note_file_removal(&one, u"collect");
    delete_file("solo/one.flac");
    crash_snapshot("drive");
    qn_music_db_file_removal_done(note);
    const std::filesystem::path drive = root_ / "sys", aside = root_ / "sys_aside";

    using path = std::filesystem::path;
    const struct {
        const char* what;
        void (*away)(const path& drive, const path& aside);
        void (*back)(const path& drive, const path& aside);
    } kCases[] = {
        {"card out", [](const path&, const path&) { system_if_set_storage_present("sdcard0", 0); },
         [](const path&, const path&) { system_if_set_storage_present("sdcard0", 1); }},
        {"drive's folder missing",
         [](const path& d, const path& a) { std::filesystem::rename(d, a); },
         [](const path& d, const path& a) { std::filesystem::rename(a, d); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        c.away(drive, aside);
        std::string log = restart_after("drive");
        EXPECT_NE(log.find("the removal of a:\\music\\solo\\one.flac waits"), std::string::npos)
            << log;
        EXPECT_EQ(rows_of(1), 3);
        // Another open with the drive still away: the note is kept again.
        qn_music_db_close();
        open();
        EXPECT_EQ(rows_of(1), 3);
        EXPECT_TRUE(journal_left());

        c.back(drive, aside);
        qn_music_db_close();
        log = open();
        EXPECT_NE(log.find("finishing the removal of a:\\music\\solo\\one.flac"), std::string::npos)
            << log;
        EXPECT_EQ(rows_of(1), 0);
        EXPECT_EQ(rows_of(2), 3);
        EXPECT_FALSE(journal_left());
    }
}

// A journal that cannot be read is said so at the open and kept whole for a later open; a
// deletion that cannot be noted says it goes ahead unnoted.
TEST_F(DeletionCrash, AnUnreadableJournalIsLoggedAndKept) {
    qn_music_db_close();
    const std::filesystem::path journal = file() + "-removals";
    std::filesystem::create_directories(journal);  // open, but no read succeeds
    std::string log = open();
    EXPECT_NE(log.find("the removal journal " + journal.string() + " cannot be read"),
              std::string::npos)
        << log;
    const qn_media_record one = media(1);
    ::testing::internal::CaptureStdout();
    const int64_t note = qn_music_db_note_file_removal(&one, u"all");
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(note, 0);
    EXPECT_NE(log.find("the removal of a:\\music\\solo\\one.flac goes ahead not noted"),
              std::string::npos)
        << log;
    qn_music_db_close();
    EXPECT_TRUE(std::filesystem::is_directory(journal));
}

// A bulk removal syncs the journal once a row (the note, before the file goes), never while it
// holds the database lock, which every list's page read waits for, also while another removal
// is under way (the link deleting a folder meanwhile). The journal's entry in its folder is
// synced when it is made; the settled notes leave the journal in batches, and a crash after the
// last row still finds every row gone.
TEST_F(DeletionCrash, ABulkRemovalSyncsOnceARowOutsideTheLock) {
    constexpr int kRows = 150;
    std::string sql = "BEGIN;";
    for (int i = 0; i < kRows; ++i) {
        const std::string name = "bulk/" + std::to_string(i) + ".mp3";
        std::filesystem::create_directories(root_ / "sys/music/bulk");
        std::ofstream(root_ / "sys/music" / name) << "x";
        sql += "INSERT INTO MEDIA_TABLE(id,path,name,cue_id) VALUES(" + std::to_string(100 + i) +
               ",'a:\\music\\" + name + "'||char(0),'b'||char(0),-1);";
    }
    ASSERT_EQ(sqlite3_exec(db(), (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    qn_removal_sync_counts before{}, made{}, after{};
    qn_music_db_removal_syncs(&before);
    qn_media_record folder{};
    copy16(folder.path, u"a:\\music\\rock\\*");
    folder.has_child_file = 3;
    const int64_t other = qn_music_db_note_file_removal(&folder, u"a:\\music\\*");
    ASSERT_GT(other, 0);
    qn_music_db_removal_syncs(&made);
    EXPECT_EQ(made.folders - before.folders, 1);
    for (int i = 0; i < kRows; ++i) {
        const qn_media_record r = media(100 + i);
        ASSERT_EQ(r.id, 100 + i);
        const int64_t note = qn_music_db_note_file_removal(&r, u"all");
        ASSERT_GT(note, 0);
        ASSERT_EQ(qfremove(r.path), 0);
        qn_music_db_remove_song(&r, nullptr, u"all");
        qn_music_db_file_removal_done(note);
    }
    qn_music_db_removal_syncs(&after);
    EXPECT_EQ(after.under_db_lock - before.under_db_lock, 0);
    // One a row, and a few for the batches (the database's log, the journal and its folder).
    EXPECT_LE(after.all - made.all, kRows + 10);
    const std::filesystem::path journal = file() + "-removals";
    EXPECT_LT(std::filesystem::exists(journal) ? std::filesystem::file_size(journal) : 0,
              64u * 200u);
    crash_snapshot("bulk");
    qn_music_db_file_removal_done(other);
    restart_after("bulk");
    EXPECT_EQ(rows("MEDIA_TABLE", "id >= 100"), 0);
    EXPECT_EQ(rows_of(6), 3);  // the folder's deletion had not begun
}
