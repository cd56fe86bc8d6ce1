// List tables over a small fixture library: the row order of every list kind and its
// registration, read back through the paged read, the count and the position; the public
// insert's kinds; folder lists over generated folders; removal, the climb and the drops.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "quarn/system/list.h"
#include "tests/musicdb/music_db_fixture.h"
#include "tests/musicdb/music_library_fixture.h"

namespace musicdb_test {
namespace {

// A null pointer gives an empty string, and a unit of 0x80 or above becomes "?", so two names that
// differ only in such units compare equal here. The expected names in the tests are plain ASCII,
// which passes through unchanged.
std::string narrow(const char16_t* t) {
    std::string out;
    for (; t && *t; ++t) out += *t < 0x80 ? char(*t) : '?';
    return out;
}
// Widens char by char without decoding, so only ASCII input keeps its meaning; a multi-byte
// character would come out as several units.
std::u16string wide(const std::string& t) { return std::u16string(t.begin(), t.end()); }

// One row of kLibrary, in the order its initialisers are written. In has_child_file, 0 marks a
// plain song, 1 a track of a CUE sheet and 2 a track of an ISO image; plain songs carry cue_id -1,
// while tracks count from 0 and share one path.
struct fixture_song {
    const char* path;
    const char* name;
    const char* artist;
    const char* album;
    const char* genre;
    int32_t dis_id, ck_id, has_child_file, cue_id;
};

// Numbered and unnumbered tracks, CUE and ISO rows, an album over two sibling folders (and a
// sub-folder of one), the unknown album, an MQA album, names holding "_" and "%" next to names
// such a pattern would match.
constexpr fixture_song kLibrary[] = {
    {"a:\\m\\A1\\b.flac", "Beta", "Ann_1%", "Alb", "Rock", 1, 2, 0, -1},
    {"a:\\m\\A1\\a.flac", "Alpha", "Ann_1%", "Alb", "Rock", 1, 1, 0, -1},
    {"a:\\m\\A2\\c.flac", "Gamma", "Ann_1%", "Alb", "Rock", 2, 1, 0, -1},
    {"a:\\m\\A2\\z.mp3", "Zulu", "Ann_1%", "Alb", "Rock", 0, 0, 0, -1},
    {"a:\\m\\A1\\d.flac", "Delta", "Ann_1%", "Alb", "Rock", 1, 0, 0, -1},
    {"a:\\m\\A1\\sub\\s.flac", "Sub", "Ann_1%", "Alb", "Rock", 1, 3, 0, -1},
    {"a:\\m\\A1\\cue.flac", "Cue two", "Ann_1%", "Alb", "Rock", 0, 2, 1, 1},
    {"a:\\m\\A1\\cue.flac", "Cue one", "Ann_1%", "Alb", "Rock", 0, 1, 1, 0},
    {"a:\\m\\iso\\x.iso", "Iso B", "Ann_1%", "Alb", "Rock", 0, 1, 2, 1},
    {"a:\\m\\iso\\x.iso", "Iso A", "Ann_1%", "Alb", "Rock", 0, 2, 2, 0},
    {"a:\\m\\o\\o.FLAC", "Other", "AnnX1Z", "Alb2", "Rock", 0, 0, 0, -1},
    {"a:\\m\\u\\u1.flac", "U one", "Bob", "No album", "Pop", 1, 2, 0, -1},
    {"a:\\m\\v\\u2.flac", "U two", "Bob", "No album", "Pop", 1, 1, 0, -1},
    {"a:\\m\\v\\u3.flac", "U three", "Bob", "No album", "Pop", 0, 0, 0, -1},
    {"a:\\m\\q\\q.flac", "Quad", "Bob", "Mqa Album", "Pop", 0, 1, 0, -1},
    {"a:\\m\\d\\t.dsf", "Dsd", "Carl", "Dsd", "Jazz", 0, 0, 0, -1},
    {"a:\\m\\p\\50%_off.flac", "Half", "Carl", "Dsd", "Jazz", 0, 0, 0, -1},
};

// Starts from song(), which zeroes the whole record, so a field not set here is 0 or empty in the
// database. The id comes from the caller, because the fixture row has none.
qn_media_record record_of(const fixture_song& f, int32_t id) {
    qn_media_record r = song(id, u"x");
    copy16(r.path, wide(f.path));
    copy16(r.name, wide(f.name));
    copy16(r.artist, wide(f.artist));
    copy16(r.album, wide(f.album));
    copy16(r.genre, wide(f.genre));
    r.dis_id = f.dis_id;
    r.ck_id = f.ck_id;
    r.has_child_file = f.has_child_file;
    r.cue_id = f.cue_id;
    return r;
}

// Builds the record that asks for a list: the path holds the list key, not a file. The name is
// emptied because song() has put "x" there, and some kinds read the name as an argument, such as
// the extension for kind 28.
qn_media_record key_record(const std::u16string& key) {
    qn_media_record r = song(0, u"x");
    copy16(r.path, key);
    copy16(r.name, u"");
    return r;
}

// Opens a database for each test and supplies the steps the tests share: write_library fills the
// tables, build asks the public insert for a list, and read, manager and tables look at the
// outcome from three sides: the rows, the registration in MANAGER_TABLE and the tables that exist.
// A list counts as properly made or dropped only when these agree. Sort options are set through
// the library and are not part of this object, so TearDown puts slot 0 back before the database
// closes.
class ListTables : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        // The unknown texts are reached through a pointer into the library's own state, so the
        // lock is held while the album text is written. The text must equal the "No album" of
        // kLibrary, or those three songs would count as an ordinary album.
        qn_music_db_lock();
        copy16(qn_music_db_unknown_texts()->album, u"No album");
        qn_music_db_unlock();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, possibly with slot 0 still set by one of its cases,
        // so the reset belongs here and not only at the end of the test.
        qn_music_db_set_option(0, 0);
        MusicDb::TearDown();
    }
    // Ids follow the position in kLibrary, counted from 1: kLibrary[2] is song 3 and kLibrary[6]
    // is song 7. Tests that build a record for a lookup depend on this, so a row added in the
    // middle shifts them.
    void write_library() {
        int32_t id = 1;
        for (const fixture_song& f : kLibrary) write_song(db(), "MEDIA_TABLE", record_of(f, id++), 0, 0);
        // Only "Mqa Album" and "Alb" get a category row, with ids 7 and 3 that differ from any
        // insertion order. The other albums are left out so that the entries test can see what an
        // album without such a row gets.
        write_category(db(), "ALBUM_TABLE", 7, u"Mqa Album", u'M', 1);
        write_category(db(), "ALBUM_TABLE", 3, u"Alb", u'A', 10);
        sqlite3_stmt* s = nullptr;
        // The MQA mark sits in ALBUM2_TABLE under the same id and name as the row in ALBUM_TABLE.
        sqlite3_prepare_v2(db(), "INSERT INTO ALBUM2_TABLE (id,album,character,cn,mqa) VALUES "
                                 "(7,?,'M',1,1)", -1, &s, nullptr);
        bind16(s, 1, u"Mqa Album");
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
    // The names of a list as the paged read gives them.
    std::vector<std::string> read(const std::u16string& key) {
        // The element size must be that of qn_media_record, since each element is cast back to
        // that type below. The page starts at 0 and holds at most 100 rows, enough for any list
        // read this way here.
        qn_list* list = qn_list_create_default(32, sizeof(qn_media_record));
        qn_select_music_db(list, 0, 100, QN_SELECT_APPEND, key.c_str());
        std::vector<std::string> names;
        for (int32_t i = 0; i < qn_list_get_count(list); ++i)
            names.push_back(narrow(static_cast<qn_media_record*>(qn_list_get(list, i))->name));
        qn_list_destroy(list);
        return names;
    }
    // Only the path is filled in before the call; the library completes the same record. The
    // zeroed start makes untouched fields read as 0.
    qn_manager_record manager(const std::u16string& key) {
        qn_manager_record m{};
        copy16(m.path, key);
        qn_get_manager_record_by_path(&m);
        return m;
    }
    // Counts real tables in the schema, not registrations, so a table left behind by a failed or
    // emptied list shows up even when MANAGER_TABLE no longer knows it. In LIKE, "_" stands for
    // any one character.
    int64_t tables(const std::string& like = "list_tb_%") {
        return value("SELECT count(*) FROM sqlite_master WHERE type='table' AND name LIKE '" +
                     like + "'");
    }
    // The four texts land in the record's own fields, and the kind decides which of them are read;
    // for kind 28 the name is the extension. For the kinds that make a list the answer is the
    // list's number, the n in "list_tb_n".
    int32_t build(int32_t kind, const std::u16string& key, const char* artist = "",
                  const char* album = "", const char* genre = "", const char* name = "") {
        qn_media_record r = key_record(key);
        copy16(r.artist, wide(artist));
        copy16(r.album, wide(album));
        copy16(r.genre, wide(genre));
        copy16(r.name, wide(name));
        return qn_insert_record(kind, nullptr, &r, -1);
    }
};

using names = std::vector<std::string>;

// Each case builds one list under its own key and checks it from every reading side. The fixture
// rows are chosen so that sort rules disagree: by ck_id "Iso B" (1) comes before "Iso A" (2), by
// cue_id or name it is the other way round.
TEST_F(ListTables, EveryKindListsItsRowsInDisplayOrderAndRegistersItsCount) {
    write_library();
    // slot0 is the value put in option slot 0 for the case, and ext travels in the record's name
    // field through the last argument of build.
    struct fill_case {
        const char* what;
        int32_t kind, slot0;
        const char *artist, *album, *genre, *ext;
        names expected;
    };
    // Numbered songs come first by disc and track: Alpha 1/1, Beta 1/2, Sub 1/3, Gamma 2/1. Then
    // come the songs with ck_id 0, then ISO rows, then CUE rows.
    const names album_by_folder = {"Alpha", "Beta",  "Sub",   "Gamma",   "Zulu",
                                   "Delta", "Iso A", "Iso B", "Cue one", "Cue two"};
    // Differs from album_by_folder in one pair only: Delta, with disc 1 and no track number, and
    // Zulu, with neither, change places.
    const names album_of = {"Alpha", "Beta",  "Sub",   "Gamma",   "Delta",
                            "Zulu",  "Iso A", "Iso B", "Cue one", "Cue two"};
    // A value of 0 in slot 0 mixes all kinds of rows in one run by name; the other values used
    // here put plain songs first, then ISO rows, then CUE rows. "FLAC" must find "o.FLAC" and the
    // lower-case paths alike, CUE tracks included: of the 17 rows, 13 remain after one mp3, one
    // dsf and two ISO rows are taken away.
    const fill_case cases[] = {
        {"artist, one run", 5, 0, "Ann_1%", "", "", "",
         {"Alpha", "Beta", "Cue one", "Cue two", "Delta", "Gamma", "Iso A", "Iso B", "Sub",
          "Zulu"}},
        {"artist, by kind (ISO by track)", 5, 3, "Ann_1%", "", "", "",
         {"Alpha", "Beta", "Delta", "Gamma", "Sub", "Zulu", "Iso B", "Iso A", "Cue one",
          "Cue two"}},
        {"genre, one run", 7, 0, "", "", "Pop", "", {"Quad", "U one", "U three", "U two"}},
        {"genre, by kind", 7, 5, "", "", "Rock", "",
         {"Alpha", "Beta", "Delta", "Gamma", "Other", "Sub", "Zulu", "Iso A", "Iso B", "Cue one",
          "Cue two"}},
        {"format, one run", 28, 0, "", "", "", "FLAC",
         {"Alpha", "Beta", "Cue one", "Cue two", "Delta", "Gamma", "Half", "Other", "Quad",
          "Sub", "U one", "U three", "U two"}},
        {"format, by kind", 28, 4, "", "", "", "mp3", {"Zulu"}},
        {"album, by folder", 6, 0, "", "Alb", "", "", album_by_folder},
        {"the unknown album ignores folders", 6, 0, "", "No album", "", "",
         {"U two", "U one", "U three"}},
        {"album of an artist", 8, 0, "Ann_1%", "Alb", "", "", album_of},
        {"album of a genre", 21, 0, "", "Alb", "Rock", "", album_of},
        {"DSD and ISO", 15, 0, "", "", "", "", {"Dsd", "Iso A", "Iso B"}},
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the build, so that the building and the reading of a list both run under the
        // same order.
        qn_music_db_set_option(0, c.slot0);
        // The text of the case makes the key unique. A key used twice would be answered with the
        // list already registered, and the second case would check the rows of the first.
        const std::u16string key = u"list\\" + wide(c.what);
        const int32_t n = build(c.kind, key, c.artist, c.album, c.genre, c.ext);
        ASSERT_GT(n, 0);
        EXPECT_EQ(read(key), c.expected);
        const int32_t count = int32_t(c.expected.size());
        EXPECT_EQ(qn_get_table_record_count(key.c_str()), count);
        const qn_manager_record m = manager(key);
        // The number answered by the insert and the id in MANAGER_TABLE must be the same, because
        // callers use either to find the table.
        EXPECT_EQ(m.id, n);
        EXPECT_EQ(m.music_count, count);
        EXPECT_EQ(m.dir_count + m.m3u_count, 0);
    }
    // A registered key answers its list as it stands, even after the library changed.
    qn_music_db_set_option(0, 0);
    // Looked up in capitals, so this also shows that the letter case of a key does not matter.
    const int32_t n = qn_get_table_id_by_path(u"LIST\\ARTIST, ONE RUN");
    // The new song belongs to "Ann_1%", so a list built afresh would hold 11 rows. The 10 rows
    // below prove that the old table was answered.
    write_song(db(), "MEDIA_TABLE", record_of({"a:\\m\\n.flac", "New", "Ann_1%", "", "", 0, 0, 0, -1}, 99), 0, 0);
    EXPECT_EQ(build(5, u"list\\artist, one run", "Ann_1%"), n);
    EXPECT_EQ(read(u"list\\artist, one run").size(), 10u);
}

// In lists of albums a row is an album, not a song, and fields change their meaning: id is the
// album's category id, ck_id the number of its songs within the artist or genre, and quality 16
// marks MQA.
TEST_F(ListTables, AlbumEntriesCarryCountLetterAndQuality) {
    write_library();
    struct entry {
        std::string name;
        int64_t id, count;
        std::string letter;
        int64_t quality;
    };
    // Reads the table directly in stored order, because the paged read turns the stored quality
    // into the mqa field and would hide the raw value.
    auto entries = [&](int32_t n) {
        std::vector<entry> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(),
                           ("SELECT name,id,ck_id,character,quality,cue_id FROM list_tb_" +
                            std::to_string(n) + " ORDER BY rowid").c_str(),
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Text pointers from SQLite hold only until the next step, so the texts are copied
            // into the entry at once. A missing letter becomes a zero character, which matches
            // none of the expected ones.
            const auto* letter = static_cast<const char16_t*>(sqlite3_column_text16(s, 3));
            out.push_back({narrow(static_cast<const char16_t*>(sqlite3_column_text16(s, 0))),
                           sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                           std::string(1, char(letter ? letter[0] : 0)), sqlite3_column_int64(s, 4)});
            EXPECT_EQ(sqlite3_column_int(s, 5), 0);
        }
        sqlite3_finalize(s);
        return out;
    };
    // Bob has one song on "Mqa Album" and three on "No album". The second has no category row from
    // write_library, so its id is 0, yet it still carries the letter "N".
    const int32_t bob = build(9, u"artist\\Bob", "Bob");
    const auto b = entries(bob);
    // An ASSERT, since the lines below index both entries and must not run on a shorter list.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].name, "Mqa Album");
    EXPECT_EQ(b[0].id, 7);
    EXPECT_EQ(b[0].count, 1);
    EXPECT_EQ(b[0].letter, "M");
    EXPECT_EQ(b[0].quality, 16);
    EXPECT_EQ(b[1].name, "No album");
    EXPECT_EQ(b[1].id, 0);
    EXPECT_EQ(b[1].count, 3);
    EXPECT_EQ(b[1].letter, "N");
    EXPECT_EQ(b[1].quality, 0);
    // The artist "Ann_1%" names itself only: "AnnX1Z"'s album is not among its albums.
    const auto ann = entries(build(9, u"artist\\Ann_1%", "Ann_1%"));
    ASSERT_EQ(ann.size(), 1u);
    EXPECT_EQ(ann[0].count, 10);
    // Albums of a genre: counts within the genre, no MQA mark.
    const auto rock = entries(build(20, u"genre\\Rock", "", "", "Rock"));
    ASSERT_EQ(rock.size(), 2u);
    EXPECT_EQ(rock[0].name, "Alb");
    EXPECT_EQ(rock[0].id, 3);
    EXPECT_EQ(rock[0].count, 10);
    EXPECT_EQ(rock[1].name, "Alb2");
    EXPECT_EQ(rock[1].count, 1);
    // The registered count is the number of albums, 2, and not the 11 songs they hold together.
    EXPECT_EQ(manager(u"genre\\Rock").count, 2);
    // The paged read decodes the MQA mark.
    qn_media_record first{};
    // With QN_SELECT_RECORD the target is a single record and not a qn_list, so no more than one
    // row may be asked for.
    qn_select_music_db(&first, 0, 1, QN_SELECT_RECORD, u"artist\\Bob");
    EXPECT_EQ(first.mqa, 1);
}

TEST_F(ListTables, FormatPatternsMatchOnlyTheirExtension) {
    write_library();
    // "_" in an extension is a character, not a wildcard: "fl_c" finds nothing and leaves no
    // list behind.
    EXPECT_GT(build(28, u"format\\fl_c", "", "", "", "fl_c"), 0);
    EXPECT_EQ(qn_get_table_id_by_path(u"format\\fl_c"), -1);
    EXPECT_EQ(tables(), 0);
    // An extension too long for the pattern is refused: nothing written, nothing kept.
    const std::string long_ext(62, 'f');
    EXPECT_GT(build(28, u"format\\long", "", "", "", long_ext.c_str()), 0);
    EXPECT_EQ(qn_get_table_id_by_path(u"format\\long"), -1);
    EXPECT_EQ(tables(), 0);
}

// Positions count from 0 in the display order of the list: for "Alb", Gamma is at 3, Zulu at 4 and
// "Cue two" at 9.
TEST_F(ListTables, ListReadsFindRecordsByPositionAndKeysInAnyCase) {
    write_library();
    const int32_t n = build(6, u"album\\Alb", "", "Alb");
    EXPECT_EQ(n, 1);  // the first list after an empty MANAGER_TABLE
    EXPECT_EQ(qn_get_table_id_by_path(u"ALBUM\\alb"), 1);
    qn_media_record gamma = record_of(kLibrary[2], 3);
    EXPECT_EQ(qn_get_record_position(u"album\\Alb", &gamma), 3);
    // Both CUE rows have the path "a:\m\A1\cue.flac", so the path alone could not tell position 8
    // from 9; the record also brings its id and cue_id.
    qn_media_record cue_two = record_of(kLibrary[6], 7);
    EXPECT_EQ(qn_get_record_position(u"album\\Alb", &cue_two), 9);
    qn_media_record page{};
    qn_select_music_db(&page, 4, 1, QN_SELECT_RECORD, u"album\\Alb");
    EXPECT_EQ(narrow(page.name), "Zulu");
    // A key without a list reads nothing and counts nothing.
    EXPECT_EQ(qn_select_music_db(&page, 0, 1, QN_SELECT_RECORD, u"album\\none"), -1);
    EXPECT_EQ(qn_get_table_record_count(u"album\\none"), 0);
}

// The table keeps its rows in the order of insertion, and the folder slot is applied when the list
// is read. One list can thus be checked under both settings without being built again.
TEST_F(ListTables, DriveFolderListsFollowTheFolderSortSlot) {
    const std::u16string key = u"a:\\f\\*";
    const int32_t n = build(26, key);
    struct row {
        int32_t id;
        const char16_t* name;
        int32_t kind;
        int64_t ctime;
    };
    // Ids, names and times are mixed on purpose: "song old" has the smallest ctime, 10, yet must
    // come after both folders once the slot sorts by time.
    const row rows[] = {{1, u"song old", 0, 10}, {2, u"folder new", 3, 40},
                        {3, u"song new", 0, 30}, {4, u"folder old", 3, 20}};
    for (const row& r : rows) {
        qn_media_record m = song(r.id, r.name);
        copy16(m.path, u"a:\\f\\" + std::u16string(r.name));
        m.has_child_file = r.kind;
        // Takes the list's number, not its key.
        qn_insert_list_table_records(n, &m);
        // The times are written by SQL so that they have known, distinct values.
        sqlite3_exec(db(), ("UPDATE list_tb_" + std::to_string(n) + " SET ctime=" +
                            std::to_string(r.ctime) + " WHERE id=" + std::to_string(r.id))
                               .c_str(),
                     nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(read(key), (names{"song old", "folder new", "song new", "folder old"}));
    qn_music_db_set_option(QN_SLOT_FOLDER, QN_SORT_CTIME_ASC);
    // Folders first, each kind by its time.
    EXPECT_EQ(read(key), (names{"folder old", "folder new", "song old", "song new"}));
    // The position must follow the same order as the read: "song new" is at 3 while the slot sorts
    // by time and at 2 in insertion order.
    qn_media_record m = song(3, u"song new");
    copy16(m.path, u"a:\\f\\song new");
    EXPECT_EQ(qn_get_record_position(key.c_str(), &m), 3);
    // TearDown resets slot 0 only, so this slot has to be put back within the test.
    qn_music_db_set_option(QN_SLOT_FOLDER, 0);
    EXPECT_EQ(qn_get_record_position(key.c_str(), &m), 2);
    // Single records of a list key, by path and by id.
    qn_media_record found = m;
    EXPECT_EQ(qn_select_record_by_path(key.c_str(), &found), 0);
    EXPECT_EQ(found.id, 3);
    qn_media_record by_id{};
    // The record comes first and the key last here, the reverse of qn_select_record_by_path above.
    EXPECT_EQ(qn_select_record_by_id(&by_id, 2, key.c_str()), 0);
    EXPECT_EQ(narrow(by_id.name), "folder new");
}

// ---- The public insert ---------------------------------------------------------------------
int32_t g_import_calls = 0;
// Stands in for the playback module: it receives the playlist path and the number of the list,
// inserts the rows itself and answers how many there were. All three records have id 0, so the
// endings ".a", ".b" and ".c" are what keeps them apart; equal rows would be refused as repeats.
int32_t fake_import(const char16_t* path, int32_t n) {
    ++g_import_calls;
    for (int32_t i = 0; i < 3; ++i) {
        qn_media_record r = song(0, u"entry " + std::u16string(1, char16_t(u'a' + i)));
        copy16(r.path, std::u16string(path) + u"." + std::u16string(1, char16_t(u'a' + i)));
        qn_insert_list_table_records(n, &r);
    }
    return 3;
}

// The meaning of the answer depends on the kind: 6, 17 and 26 give a list number, while 11, 18, 22
// and 27 give 0 for success. The steps share one database, so list numbers and row counts depend
// on their order.
TEST_F(ListTables, PublicInsertKinds) {
    write_library();
    // Kind 6 for an album without songs: created, dropped, and its number answered.
    EXPECT_EQ(build(6, u"album\\nothing", "", "nothing"), 1);
    EXPECT_EQ(qn_get_table_id_by_path(u"album\\nothing"), -1);
    EXPECT_EQ(tables(), 0);

    // Kind 11: the first favourite gets id 1, a repeat answers -1 and keeps its id.
    qn_media_record fav = record_of(kLibrary[0], 55);
    EXPECT_EQ(qn_insert_record(11, nullptr, &fav, -1), 0);
    EXPECT_EQ(fav.id, 1);
    fav.id = 55;
    EXPECT_EQ(qn_insert_record(11, nullptr, &fav, -1), -1);
    EXPECT_EQ(fav.id, 55);
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 1);

    // Kind 27: stored, then updated, never inside a transaction of its own.
    qn_media_record day = key_record(u"");
    copy16(day.name, u"2026-12-14");
    // For this kind the name carries the date and list_id the number of steps.
    day.list_id = 1200;
    EXPECT_EQ(qn_insert_record(27, nullptr, &day, -1), 0);
    day.list_id = 3400;
    EXPECT_EQ(qn_insert_record(27, nullptr, &day, -1), 0);
    EXPECT_EQ(value("SELECT step FROM STEP_TABLE WHERE date_col LIKE '2026-12-14%'"), 3400);
    EXPECT_EQ(value("SELECT count(*) FROM STEP_TABLE"), 1);
    // SQLite reports 1 when no transaction is open, so neither insert has left one behind.
    EXPECT_EQ(sqlite3_get_autocommit(db()), 1);

    // Kind 26: a new key gets an empty registered list; a known key answers it and writes
    // nothing.
    const int32_t stream = build(26, u"tidal\\mix");
    EXPECT_EQ(manager(u"tidal\\mix").id, stream);
    EXPECT_EQ(manager(u"tidal\\mix").count, 0);
    const int64_t before = value("SELECT count(*) FROM MANAGER_TABLE");
    EXPECT_EQ(build(26, u"TIDAL\\mix"), stream);
    EXPECT_EQ(value("SELECT count(*) FROM MANAGER_TABLE"), before);

    // Kinds 4 and 32 (and the empty kinds) write nothing.
    const int64_t rows = value("SELECT (SELECT count(*) FROM MANAGER_TABLE) + (SELECT count(*) "
                               "FROM COLLECT_TABLE) + (SELECT count(*) FROM SEARCH_TABLE)");
    for (int32_t kind : {4, 13, 14, 19, 32}) {
        // A complete song of the library, so that a kind which did write would have something to
        // store and the totals would differ.
        qn_media_record r = record_of(kLibrary[1], 9);
        EXPECT_EQ(qn_insert_record(kind, nullptr, &r, -1), 0) << kind;
    }
    EXPECT_EQ(value("SELECT (SELECT count(*) FROM MANAGER_TABLE) + (SELECT count(*) FROM "
                    "COLLECT_TABLE) + (SELECT count(*) FROM SEARCH_TABLE)"),
              rows);

    // Kind 22: "%word%" keeps the songs whose name holds the word in any letter case, and
    // nothing of the search before.
    qn_media_record pattern = key_record(u"");
    // This first search finds 8 names with a "u" in either case. Had the second search added to
    // them instead of replacing them, the count of 2 below would not hold.
    copy16(pattern.name, u"%u%");
    EXPECT_EQ(qn_insert_record(22, nullptr, &pattern, -1), 0);
    copy16(pattern.name, u"%ONE%");
    EXPECT_EQ(qn_insert_record(22, nullptr, &pattern, -1), 0);
    EXPECT_EQ(value("SELECT count(*) FROM SEARCH_TABLE"), 2);  // "U one", "Cue one"

    // Kind 17: the playback module's import fills the list; without it the list is empty and
    // goes.
    EXPECT_GT(build(17, u"a:\\lists\\x.m3u"), 0);
    EXPECT_EQ(qn_get_table_id_by_path(u"a:\\lists\\x.m3u"), -1);
    // Stays in scope until the hooks are taken out again, so the table is valid for as long as it
    // is installed.
    const qn_list_table_hooks hooks{fake_import};
    qn_list_table_set_hooks(&hooks);
    const int32_t m3u = build(17, u"a:\\lists\\x.m3u");
    // Taken out before the checks, so that no later build reaches the fake import.
    qn_list_table_set_hooks(nullptr);
    EXPECT_EQ(g_import_calls, 1);
    EXPECT_EQ(manager(u"a:\\lists\\x.m3u").id, m3u);
    EXPECT_EQ(read(u"a:\\lists\\x.m3u"), (names{"entry a", "entry b", "entry c"}));

    // Kind 18: a playlist row and its own table.
    qn_media_record playlist = key_record(u"a:\\playlist\\Mine.m3u");
    // The playlist's id becomes part of its table's name, here "m3u_4".
    playlist.id = 4;
    copy16(playlist.name, u"Mine");
    EXPECT_EQ(qn_insert_record(18, nullptr, &playlist, -1), 0);
    EXPECT_EQ(tables("m3u_4"), 1);
}

// A list key names a saved playlist only as a file right in "a:\playlist\"; a playlist file in
// a card folder under it reads its entries like one anywhere else on the card.
TEST_F(ListTables, PlaylistFilesInACardFolderNamedPlaylistAreRead) {
    // The cases vary one thing at a time: letter case of the extension, depth below the folder, a
    // folder key ending in "*", another parent folder and another extension.
    const struct {
        const char16_t* key;
        bool saved;
    } keys[] = {
        {u"a:\\playlist\\Saved.m3u", true},
        {u"a:\\playlist\\Other.M3U8", true},
        {u"a:\\playlist\\Live\\mix.m3u", false},
        {u"a:\\playlist\\Live\\Deeper\\mix.M3U8", false},
        {u"a:\\playlist\\Live\\*", false},
        {u"a:\\playlist\\*", false},
        {u"a:\\Music\\Live\\mix.m3u", false},
        {u"a:\\playlist\\mix.txt", false},
    };
    for (const auto& k : keys) EXPECT_EQ(qn_is_playlist_key(k.key), k.saved) << narrow(k.key);
    const qn_list_table_hooks hooks{fake_import};
    qn_list_table_set_hooks(&hooks);
    // The same import runs for a card folder outside "playlist" and for one below it; both must
    // end with the same three rows.
    for (const char16_t* key : {u"a:\\Music\\Live\\mix.m3u", u"a:\\playlist\\Live\\mix.m3u"}) {
        SCOPED_TRACE(narrow(key));
        EXPECT_GT(build(17, key), 0);
        EXPECT_EQ(qn_get_table_record_count(key), 3);
        EXPECT_EQ(read(key), (names{"entry a", "entry b", "entry c"}));
    }
    qn_list_table_set_hooks(nullptr);
}

// Hands over 301 records of which 300 are stored. The count in MANAGER_TABLE has to match the rows
// really in the table, not the length of the list passed in.
TEST_F(ListTables, StreamingListsAppendRecordsAndCountThem) {
    const int32_t n = build(26, u"qobuz\\fav");
    qn_list* items = qn_list_create_default(300, sizeof(qn_media_record));
    for (int32_t i = 0; i < 300; ++i) {
        qn_media_record r = song(i + 1, u"Track " + wide(std::to_string(i)));
        qn_list_append(items, &r);
    }
    // Equal in all three parts to the record made at i = 4: id 5, path "a:\music\Track 4.flac",
    // cue_id -1. The call still answers 0, so one refused row does not fail the rest.
    qn_media_record repeat = song(5, u"Track 4");
    qn_list_append(items, &repeat);  // same (id, path, cue_id): refused, not counted
    EXPECT_EQ(qn_insert_into_list_table(26, n, nullptr, items), 0);
    qn_list_destroy(items);
    const qn_manager_record m = manager(u"qobuz\\fav");
    EXPECT_EQ(m.count, 300);
    EXPECT_EQ(m.music_count, 300);
    EXPECT_EQ(qn_get_list_table_count(n), 300);
    // Kind 32 stores one info row; an unknown kind logs and answers -1.
    qn_info_record info{12, const_cast<char*>("A & B"), const_cast<char*>("x1"),
                        const_cast<char*>("About"), 2020};
    // The list number is 0 because this kind does not write to a list table. The same kind through
    // qn_insert_record stores nothing.
    EXPECT_EQ(qn_insert_into_list_table(32, 0, nullptr, &info), 0);
    EXPECT_EQ(text(db(), "SELECT artists FROM INFO_TABLE WHERE id = 12"), "A & B");
    // Kind 11 is valid for qn_insert_record but unknown to this call, so the two functions do not
    // accept the same kinds. The searched text must match the log letter for letter.
    for (int32_t kind : {11, 12, 33}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_insert_into_list_table(kind, n, &repeat, nullptr), -1);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("unkonw flag = " + std::to_string(kind)),
                  std::string::npos);
    }
}

// ---- Removal, the climb, the drops -----------------------------------------------------------
TEST_F(ListTables, RemovalLowersCountsByTheRowsRemovedAndClimbsOnlyAfterOne) {
    // A folder-shaped list: one folder row, one text row, two songs.
    const int32_t n = build(26, u"dlna\\music\\jazz");
    // Inserts rows directly by number; the registered counts are then set by SQL to agree with
    // them.
    auto add = [&](int32_t id, const std::u16string& path, int32_t kind) {
        qn_media_record r = song(id, u"x");
        copy16(r.path, path);
        r.has_child_file = kind;
        qn_insert_list_table_records(n, &r);
    };
    add(1, u"dlna\\music\\jazz\\sub", 3);
    add(2, u"dlna\\music\\jazz\\read_me.txt", 5);
    add(3, u"dlna\\music\\jazz\\a.flac", 0);
    add(4, u"dlna\\music\\jazz\\b.flac", 0);
    sqlite3_exec(db(), "UPDATE MANAGER_TABLE SET count=4, music_count=2, dir_count=1, m3u_count=1",
                 nullptr, nullptr, nullptr);
    // A path holding "_" names itself only.
    qn_media_record text_row = song(2, u"x");
    // If "_" were taken as a wildcard, "read_me.txt" and "readXme.txt" would be mixed up. The
    // answer 4 and the unchanged m3u_count show that nothing was removed.
    copy16(text_row.path, u"dlna\\music\\jazz\\readXme.txt");
    text_row.has_child_file = 5;
    text_row.cue_id = -1;
    EXPECT_EQ(qn_delete_from_list_by_path(u"dlna\\music\\jazz", &text_row), 4);
    EXPECT_EQ(manager(u"dlna\\music\\jazz").m3u_count, 1);
    copy16(text_row.path, u"dlna\\music\\jazz\\read_me.txt");
    EXPECT_EQ(qn_delete_from_list_by_path(u"dlna\\music\\jazz", &text_row), 3);
    qn_manager_record m = manager(u"dlna\\music\\jazz");
    EXPECT_EQ(m.count, 3);
    EXPECT_EQ(m.m3u_count, 0);
    EXPECT_EQ(m.music_count, 2);
    qn_media_record folder = song(1, u"x");
    folder.has_child_file = 3;
    // Removed by id, with kind 3 lowering dir_count; the two songs are what is left.
    EXPECT_EQ(qn_delete_from_list_by_id(u"dlna\\music\\jazz", &folder), 2);
    EXPECT_EQ(manager(u"dlna\\music\\jazz").dir_count, 0);
    EXPECT_EQ(qn_delete_from_list_by_id(u"no list", &folder), -1);

    // The climb: the parent list holds a row naming the child key; emptying the child drops it
    // and removes that row from the parent, which then goes too. A drive path stops the climb.
    const int32_t parent = build(26, u"dlna\\music");
    // The row names the child in two parts: path "dlna\music" and name "jazz" together make the
    // key "dlna\music\jazz". Unlike a plain song it has cue_id 0.
    qn_media_record link = song(9, u"jazz");
    copy16(link.path, u"dlna\\music");
    link.cue_id = 0;
    qn_insert_list_table_records(parent, &link);
    // A second entry, so the parent still holds one row after the link is gone and stays
    // registered.
    qn_media_record other = song(10, u"rock");
    copy16(other.path, u"dlna\\music\\rock");
    qn_insert_list_table_records(parent, &other);
    // Limited to the parent, because the child's counts from the removals above must stay as they
    // are.
    sqlite3_exec(db(), ("UPDATE MANAGER_TABLE SET count=2, music_count=2 WHERE id=" +
                        std::to_string(parent)).c_str(), nullptr, nullptr, nullptr);
    // Their paths come from song() and are not those stored in the list, so the removal works by
    // id: 3 is "a.flac" and 4 is "b.flac".
    qn_media_record a = song(3, u"x"), b = song(4, u"x");
    // Leaves one song, so the child list stays and the parent is not touched.
    EXPECT_EQ(qn_update_dir_list_tables(&a, u"dlna\\music\\jazz"), 0);
    EXPECT_GT(qn_get_table_id_by_path(u"dlna\\music\\jazz"), 0);
    // A row not in the list lowers nothing and climbs nowhere.
    EXPECT_EQ(qn_update_dir_list_tables(&a, u"dlna\\music\\jazz"), 0);
    EXPECT_EQ(manager(u"dlna\\music\\jazz").count, 1);
    // Removes the last song: the child goes from 1 to 0 and is dropped, then the parent goes from
    // 2 to 1 and keeps "rock".
    EXPECT_EQ(qn_update_dir_list_tables(&b, u"dlna\\music\\jazz"), 0);
    EXPECT_EQ(qn_get_table_id_by_path(u"dlna\\music\\jazz"), -1);
    EXPECT_EQ(manager(u"dlna\\music").count, 1);
    EXPECT_EQ(read(u"dlna\\music"), names{"rock"});

    // A drive key is never climbed: "a:\x" stays whatever happens below it.
    const int32_t drive = build(26, u"a:\\x");
    // Has the same two-part form as the link above, so only the drive key keeps it from being
    // removed.
    qn_media_record d_link = song(1, u"y");
    copy16(d_link.path, u"a:\\x");
    qn_insert_list_table_records(drive, &d_link);
    const int32_t leaf = build(26, u"a:\\x\\y");
    qn_media_record only = song(2, u"only");
    qn_insert_list_table_records(leaf, &only);
    // Covers both "a:\x" and "a:\x\y"; with a count of 1 the single removal below empties the
    // leaf.
    sqlite3_exec(db(), "UPDATE MANAGER_TABLE SET count=1, music_count=1 WHERE path LIKE 'a:%'",
                 nullptr, nullptr, nullptr);
    EXPECT_EQ(qn_update_dir_list_tables(&only, u"a:\\x\\y"), 0);
    EXPECT_EQ(qn_get_table_id_by_path(u"a:\\x\\y"), -1);
    EXPECT_EQ(manager(u"a:\\x").count, 1);
}

// List numbers start at 1 in the fresh database, so "list 7", built eighth, has number 8.
TEST_F(ListTables, DropsTakeEveryListInRounds) {
    for (int32_t i = 0; i < 250; ++i) build(26, u"list " + wide(std::to_string(i)));
    ASSERT_EQ(tables(), 250);
    // Drops by the beginning of the key: 1 + 10 + 100 = 111 lists, which leaves 139.
    qn_drop_list_tables_like(u"list 1");  // "list 1", "list 10".."list 19", "list 100".."list 199"
    EXPECT_EQ(tables(), 250 - 111);
    // Exempts the exact key only: "list 70" to "list 79" begin the same way and still go.
    qn_drop_list_tables_except(u"list 7");
    EXPECT_EQ(tables(), 1);
    EXPECT_EQ(qn_get_table_id_by_path(u"list 7"), 8);
    for (int32_t i = 0; i < 250; ++i) build(26, u"more " + wide(std::to_string(i)));
    qn_drop_list_tables_except(u"");
    EXPECT_EQ(value("SELECT count(*) FROM MANAGER_TABLE"), 0);
    EXPECT_EQ(tables(), 0);
    // Unregistered tables go with the drop of all tables.
    for (int32_t n = 1; n <= 210; ++n) qn_create_media_shaped_table("list_tb_", n);
    qn_drop_all_list_tables();
    EXPECT_EQ(tables(), 0);
    // After all lists are gone numbering starts again at 1; a key without a row drops nothing.
    EXPECT_EQ(qn_delete_folder_list(u"nothing"), 0);
    EXPECT_EQ(build(26, u"again"), 1);
}

// The library is written first, because query_only makes SQLite refuse every later write on this
// connection. Each build must then answer a negative number and leave neither a registration nor a
// table.
TEST_F(ListTables, FailedCreateRegistersNothing) {
    write_library();
    sqlite3_exec(db(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_LT(create_list_table(), 0);
    EXPECT_LT(build(5, u"artist\\Bob", "Bob"), 0);
    EXPECT_LT(build(26, u"tidal\\x"), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("create_list_table"), std::string::npos);
    // Writing is allowed again before the counts are taken and the database is closed.
    sqlite3_exec(db(), "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
    EXPECT_EQ(value("SELECT count(*) FROM MANAGER_TABLE"), 0);
    EXPECT_EQ(tables(), 0);
}

// ---- Folder lists over generated folders ----------------------------------------------------
class FolderLists : public ListTables {
protected:
    // The base must run first, as it creates root_. The folder "sys/Music" under it is what list
    // keys call "A:\Music".
    void SetUp() override {
        ListTables::SetUp();
        std::filesystem::create_directories(root_ / "sys" / "Music");
    }
    // Creates the folders on the way, so a test can name a nested file directly. An existing file
    // is overwritten.
    void touch(const std::string& relative, const std::string& bytes = "x") {
        const auto p = root_ / "sys" / "Music" / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Asks for the list of a folder, building it if the key is not registered. The counts come
    // back through the request, and the answer is 0 for success, not the list's number.
    int32_t list(const std::u16string& key, qn_folder_counts* counts, int32_t mode = 0) {
        qn_folder_list_req req{};
        req.path = key.c_str();
        req.counts = counts;
        req.record = &work_;
        req.keep_name = 1;
        req.mode = mode;
        req.mode_bits = 1;
        return qn_get_folder_list_id(&req);
    }
    // Gives path and cue_id in stored order, which read() cannot show. For an unknown key the
    // number is -1, the statement does not compile, and the result is empty, since SQLite refuses
    // to step a null statement.
    std::vector<std::pair<std::string, int64_t>> rows(const std::u16string& key) {
        std::vector<std::pair<std::string, int64_t>> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(),
                           ("SELECT path, cue_id FROM list_tb_" +
                            std::to_string(qn_get_table_id_by_path(key.c_str())) + " ORDER BY rowid")
                               .c_str(),
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(narrow(static_cast<const char16_t*>(sqlite3_column_text16(s, 0))),
                             sqlite3_column_int64(s, 1));
        sqlite3_finalize(s);
        return out;
    }
    qn_media_record work_{};
};

// Only direct entries count: two folders, one playlist file and three songs make 6. The songs
// inside "A sub" and "B sub" are there to show that the walk does not go down.
TEST_F(FolderLists, FolderIsWalkedOnceAndRegisteredWithItsCounts) {
    touch("F/B sub/x.flac");
    touch("F/A sub/y.flac");
    touch("F/list.m3u", "b.flac\n");
    touch("F/c.flac");
    touch("F/a.mp3");
    touch("F/b.wav");
    qn_folder_counts c{};
    EXPECT_EQ(list(u"A:\\Music\\F\\*", &c), 0);
    EXPECT_EQ(c.entries, 6);
    EXPECT_EQ(c.folders, 2);
    EXPECT_EQ(c.files, 1);
    EXPECT_EQ(c.songs, 3);
    const qn_manager_record m = manager(u"A:\\Music\\F\\*");
    EXPECT_EQ(m.count, 6);
    EXPECT_EQ(m.music_count, 3);
    EXPECT_EQ(m.dir_count, 2);
    EXPECT_EQ(m.m3u_count, 1);
    // Folders, the playlist file, then the songs by name.
    EXPECT_EQ(read(u"A:\\Music\\F\\*"), (names{"A sub", "B sub", "list.m3u", "a.mp3", "b.wav", "c.flac"}));
    // The walk has closed its transaction, and the walk mode below is again the -1 that the
    // fixture set.
    EXPECT_EQ(sqlite3_get_autocommit(db()), 1);
    EXPECT_EQ(qn_music_db_scan_walk_mode(), -1);
    // The second look reads the registration: a new file is not seen, songs are not written.
    touch("F/d.flac");
    qn_folder_counts again{};
    // A value no count can have, so it shows that the field was left untouched. A caller that
    // needs the number of songs must take it from the manager record.
    again.songs = -7;
    EXPECT_EQ(list(u"a:\\music\\f\\*", &again), 0);
    EXPECT_EQ(again.entries, 6);
    EXPECT_EQ(again.folders, 2);
    EXPECT_EQ(again.files, 1);
    EXPECT_EQ(again.songs, -7);
}

TEST_F(FolderLists, EmptyFolderKeepsNoList) {
    std::filesystem::create_directories(root_ / "sys" / "Music" / "Empty");
    qn_folder_counts c{};
    // An empty folder is a success, so the caller has to look at the entries to learn that there
    // is no list.
    EXPECT_EQ(list(u"A:\\Music\\Empty\\*", &c), 0);
    EXPECT_EQ(c.entries, 0);
    EXPECT_EQ(value("SELECT count(*) FROM MANAGER_TABLE"), 0);
    EXPECT_EQ(tables(), 0);
}

// A sheet is matched by its own file name, not by its FILE line: "album.cue" belongs to
// "Album.flac", "Box.flac.cue" to "Box.flac" and "Live.cue" to "Live.wav", although each FILE line
// names something else. The tracks replace the audio file's own row, and the sheets are not
// entries: 1 plain song + 2 + 1 + 1 tracks = 5.
TEST_F(FolderLists, CueSheetsListTracksInTheFilesLetterCase) {
    touch("C/Album.flac");
    touch("C/album.cue", "FILE \"whatever.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    INDEX 01 01:00:00\n");
    touch("C/Box.flac");
    touch("C/Box.flac.cue", "FILE \"Ignored.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    touch("C/Live.wav");
    touch("C/Live.cue", "FILE \"Disc1.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    touch("C/plain.mp3");
    qn_folder_counts c{};
    for (int32_t mode : {0, 2}) {
        SCOPED_TRACE(mode);
        const std::u16string k = u"A:\\Music\\C\\*";
        // The list of the first mode is still registered under this key and would be answered
        // without a walk, so it has to go before mode 2 is tried.
        if (mode == 2) qn_drop_list_tables_except(u"");
        EXPECT_EQ(list(k, &c, mode), 0);
        using rows_t = std::vector<std::pair<std::string, int64_t>>;
        EXPECT_EQ(rows(k), (rows_t{{"A:\\Music\\C\\plain.mp3", -1},
                                   {"A:\\Music\\C\\Album.flac", 0},
                                   {"A:\\Music\\C\\Album.flac", 1},
                                   {"A:\\Music\\C\\Box.flac", 0},
                                   {"A:\\Music\\C\\Live.wav", 0}}));
        EXPECT_EQ(c.entries, 5);
        EXPECT_EQ(c.songs, 5);
    }
}

}  // namespace
}  // namespace musicdb_test
