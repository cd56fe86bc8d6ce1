// The record writers and deletion helpers on an opened database, and four threads writing,
// reading and nesting transactions at once.
#include <thread>
#include <vector>

#include "music_db_fixture.h"

namespace {

using namespace musicdb_test;

// track.path and track.name point into the path string beside them, so the holder must outlive
// every use of the track and must not be copied or moved: a short string keeps its characters
// inside the object, and the pointers would still aim at the old place.
struct track_holder {
    qn_scan_track track;
    std::u16string path;
};

// Answers the holder on the heap, so its address, and with it the two pointers, stays put when the
// unique_ptr is handed on. Leaving out the album gives an empty one, which the unknown-album test
// relies on.
std::unique_ptr<track_holder> track(int32_t id, std::u16string path, std::u16string album = u"") {
    auto t = std::make_unique<track_holder>();
    std::memset(&t->track, 0, sizeof t->track);
    t->path = std::move(path);
    t->track.id = id;
    t->track.path = t->path.c_str();
    // For a:\lists\mix.m3u the last backslash is at index 8, so the name starts at 9 and reads
    // mix.m3u. Without a backslash, npos + 1 wraps to 0 and the name is the whole path.
    t->track.name = t->path.c_str() + t->path.rfind(u'\\') + 1;
    copy16(t->track.album, album);
    copy16(t->track.artist, u"Artist");
    copy16(t->track.genre, u"Rock");
    t->track.cue_id = -1;
    return t;
}

// Answers the first column of the first row, or an empty text when there is no row or the value is
// NULL. The length comes from the stored bytes, so a terminator that was stored is part of the
// result and must be part of the expected text.
std::u16string text16(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::u16string t;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text16(s, 0))
        t.assign(static_cast<const char16_t*>(sqlite3_column_text16(s, 0)),
                 sqlite3_column_bytes16(s, 0) / 2);
    sqlite3_finalize(s);
    return t;
}

class Writers : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
        copy16(qn_music_db_unknown_texts()->album, u"Unknown album");
        copy16(qn_music_db_unknown_texts()->artist, u"Unknown artist");
        copy16(qn_music_db_unknown_texts()->genre, u"Unknown genre");
    }
    // Takes the kind before the record, the reverse of the function it calls. What a3 to a5 mean
    // depends on the kind: running count, limit and extra for 1, a counter for 9 and 10, times for
    // 22.
    int32_t add(int32_t kind, const void* record, int32_t* a3 = nullptr, int32_t* a4 = nullptr,
                int32_t* a5 = nullptr) {
        return insert_into_music_db_by_kind(record, kind, a3, a4, a5);
    }
};

TEST_F(Writers, RowWritersAnswerNewAndDuplicateRows) {
    const qn_media_record fav = song(1, u"Song_1", u"Artist");
    int32_t version = 20200101;
    struct row {
        const char* what;
        int32_t kind;
        const void* record;
        int32_t first, again;
        const char* count;
    };
    const auto m3u = track(4, u"a:\\lists\\mix.m3u");
    // The answer to a duplicate depends on the kind: -1 for most, 2 for a playlist row, 19
    // (SQLITE_CONSTRAINT) for a playlist file. The version answers 0 both times, yet its table
    // still grows by just one row.
    const row rows[] = {
        {"favourite", 6, &fav, 0, -1, "SELECT count(*) FROM COLLECT_TABLE"},
        {"favourite edit", 7, &fav, 0, -1, "SELECT count(*) FROM COLLECT_OPERATE_TABLE"},
        {"history", 12, &fav, 0, -1, "SELECT count(*) FROM HISTORY_TABLE"},
        {"playlist", 14, &fav, 0, 2, "SELECT count(*) FROM PLAYLIST_TABLE"},
        {"playlist file", 13, &m3u->track, 101, 19, "SELECT count(*) FROM M3U_TABLE"},
        {"version", 8, &version, 0, 0, "SELECT count(*) FROM VERSION_TABLE"},
        {"recent", 22, &fav, 0, -1, "SELECT count(*) FROM RECENT_TABLE"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Counting from the state before the pair keeps the check independent of rows the table
        // already holds.
        const int64_t before = value(r.count);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(add(r.kind, r.record), r.first);
        EXPECT_EQ(add(r.kind, r.record), r.again);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "") << "a duplicate is not a failure";
        EXPECT_EQ(value(r.count), before + 1);
    }
    EXPECT_EQ(add(6, nullptr), 1);
    EXPECT_EQ(add(23, &fav), 0);
    EXPECT_EQ(add(-1, &fav), 0);
    EXPECT_EQ(add(0, &fav), 0) << "no media order: nothing runs";
    EXPECT_EQ(delete_table(3), -1);
    // Texts keep their terminator; the letter column holds one character.
    EXPECT_EQ(text16(db(), "SELECT name FROM COLLECT_TABLE"), std::u16string(u"Song_1\0", 7));
    EXPECT_EQ(text16(db(), "SELECT character FROM COLLECT_TABLE"), u"S");
    int32_t mtime = 1700000000;
    // The favourite was added without times, and the missing ctime is stored as NULL, not as 0.
    EXPECT_EQ(value("SELECT ctime IS NULL FROM COLLECT_TABLE"), 1);
    qn_media_record later = song(2, u"later");
    // With kind 22 the fourth argument lands in the mtime column; version merely serves as some
    // valid number for the third.
    EXPECT_EQ(add(22, &later, &version, &mtime), 0);
    EXPECT_EQ(value("SELECT mtime FROM RECENT_TABLE WHERE id = 2"), mtime);
}

TEST_F(Writers, EqualsMeetsAStoredTextOnlyWithItsTerminator) {
    const qn_media_record fav = song(1, u"Song");
    ASSERT_EQ(add(6, &fav), 0);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "SELECT count(*) FROM COLLECT_TABLE WHERE name = ?", -1, &s, nullptr);
    // SQLite compares texts over their full length: 5 units (10 bytes) include the terminator and
    // match the stored row, 4 units (8 bytes) do not.
    for (int32_t units : {5, 4}) {
        sqlite3_bind_text16(s, 1, u"Song", units * 2, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), units == 5 ? 1 : 0) << units;
        // A stepped statement refuses new bindings until it is reset, so the second round needs
        // this.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

TEST_F(Writers, SongLimitWithItsExtra) {
    struct limit_case {
        int32_t extra;
        int32_t written;
    };
    // The count starts at the limit, 3 of 3, so only the extra leaves room. With extra 5, tracks 0
    // to 4 answer 101 and track 5 answers 10, leaving the count at 8; with extra 0 the first track
    // already answers 10.
    for (const limit_case c : {limit_case{5, 5}, limit_case{0, 0}}) {
        SCOPED_TRACE(c.extra);
        // Both rounds use the same ids and paths, so the rows of the first must be gone before the
        // second counts.
        delete_table(1);
        int32_t inserted = 3, limit = 3, extra = c.extra;
        int32_t written = 0, answer = 0;
        // The bound of ten ends the loop even if the limit is never reported; the check on the
        // answer then fails.
        for (int32_t i = 0; i < 10 && answer != 10; ++i) {
            const auto t = track(i, u"a:\\m\\s" + std::u16string(1, u'a' + i) + u".mp3");
            answer = add(1, &t->track, &inserted, &limit, &extra);
            if (answer == 101) ++written;
        }
        EXPECT_EQ(answer, 10);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(inserted, 3 + c.written);
        EXPECT_EQ(value("SELECT count(*) FROM MEDIA2_TABLE"), c.written);
    }
}

TEST_F(Writers, UnknownAlbumIsCountedAcrossItsSongs) {
    int32_t inserted = 0, limit = 100, extra = 0, albums = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const auto t = track(i, u"a:\\m\\" + std::u16string(1, u'a' + i) + u".mp3");
        ASSERT_EQ(add(1, &t->track, &inserted, &limit, &extra), 101);
        auto row = std::make_unique<qn_scan_name_row>();
        std::memset(row.get(), 0, sizeof *row);
        row->id = i;
        // The name row is empty, so all three songs fall under the unknown album: the first
        // creates its row and raises albums to 1, the later two raise only cn, to 3.
        EXPECT_EQ(add(9, row.get(), &albums), 0);
    }
    EXPECT_EQ(text16(db(), "SELECT album FROM MEDIA2_TABLE WHERE id = 1"),
              std::u16string(u"Unknown album\0", 14));
    EXPECT_EQ(albums, 1);
    EXPECT_EQ(value("SELECT cn FROM ALBUM2_TABLE"), 3);
    EXPECT_EQ(text16(db(), "SELECT character FROM ALBUM2_TABLE"), u"U");
    // Categories merged in pinyin order by the scan's INSERT ... SELECT kinds.
    EXPECT_EQ(add(3, &albums), 101);
    EXPECT_EQ(value("SELECT count(*) FROM ALBUM_TABLE"), 1);
}

TEST_F(Writers, FormatRowsPerExtension) {
    // Format rows are written only while a scan mode is set; the end of this test repeats a write
    // with -1 and expects none.
    qn_music_db_set_scan_walk_mode(0);
    int32_t inserted = 0, limit = 100, extra = 0;
    // Six tracks give three formats: the two flac files share one row, m4a and M4A meet after
    // upper-casing, noext adds none, and abcdefghi is cut to seven letters.
    const char16_t* paths[] = {u"a:\\m\\one.flac", u"a:\\m\\two.m4a",     u"a:\\m\\three.M4A",
                               u"a:\\m\\noext",    u"a:\\m\\x.abcdefghi", u"a:\\m\\four.flac"};
    int32_t id = 0;
    for (const char16_t* p : paths) {
        const auto t = track(++id, p);
        add(1, &t->track, &inserted, &limit, &extra);
    }
    EXPECT_EQ(add(21, &inserted), SQLITE_OK);
    std::vector<std::u16string> formats;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "SELECT format, id FROM FORMAT_TABLE", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        formats.emplace_back(static_cast<const char16_t*>(sqlite3_column_text16(s, 0)),
                             sqlite3_column_bytes16(s, 0) / 2);
    sqlite3_finalize(s);
    // The query has no ORDER BY, so the alphabetical order is that of the table as kind 21 filled
    // it. Unlike names, formats are stored without a terminator.
    EXPECT_EQ(formats, (std::vector<std::u16string>{u"ABCDEFG", u"FLAC", u"M4A"}));
    // The later FLAC track, id 6, leaves the id at 1. The plain literal matches because no
    // terminator is stored.
    EXPECT_EQ(value("SELECT id FROM FORMAT_TABLE WHERE format = 'FLAC'"), 1);
    // No scan state: no format rows.
    qn_music_db_set_scan_walk_mode(-1);
    delete_table(1);
    sqlite3_exec(db(), "DELETE FROM FORMAT2_TABLE", 0, 0, 0);
    const auto t = track(9, u"a:\\m\\nine.wav");
    add(1, &t->track, &inserted, &limit, &extra);
    EXPECT_EQ(value("SELECT count(*) FROM FORMAT2_TABLE"), 0);
}

TEST_F(Writers, MediaOrderSortsByPinyinAndKind) {
    int32_t inserted = 0, limit = 100, extra = 0;
    struct row {
        const char16_t* path;
        int32_t kind;
    };
    // Ids follow this order: track10 is 1, cue 2, track2 is 3. Plain text order would put cue
    // first and track10 before track2, so the expected 3, 1, 2 shows both the numeric comparison
    // and the kind taking precedence over the name.
    const row rows[] = {
        {u"a:\\m\\track10.mp3", 0}, {u"a:\\m\\cue.flac", 1}, {u"a:\\m\\track2.mp3", 0}};
    int32_t id = 0;
    for (const row& r : rows) {
        auto t = track(++id, r.path);
        t->track.has_child_file = r.kind;
        add(1, &t->track, &inserted, &limit, &extra);
    }
    int32_t order = 1;
    EXPECT_EQ(add(0, &order, nullptr, &order), 0);
    std::vector<int64_t> ids;
    sqlite3_stmt* s = nullptr;
    // The rowid gives the order in which the sorted rows were written.
    sqlite3_prepare_v2(db(), "SELECT id FROM MEDIA_TABLE ORDER BY rowid", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    EXPECT_EQ(ids, (std::vector<int64_t>{3, 1, 2})) << "track2, track10, then the CUE row";
}

TEST_F(Writers, ListRemovalDeletesOneNameOnly) {
    struct song_row {
        int32_t id;
        const char16_t* artist;
        const char16_t* album;
    };
    // As LIKE patterns, a_c would also match abc and % would match every artist, so these names
    // tell an exact comparison from a pattern match.
    const song_row songs[] = {
        {1, u"a_c", u"One"}, {2, u"abc", u"Two"}, {3, u"abc", u"Two"}, {4, u"%", u"Three"}};
    begin_transaction(db());
    for (const song_row& r : songs) {
        const qn_media_record rec =
            song(r.id, u"s" + std::u16string(1, u'0' + r.id), r.artist, r.album);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(), "INSERT INTO MEDIA_TABLE SELECT * FROM COLLECT_TABLE", -1, &s,
                           nullptr);
        // Each song goes through the favourites into MEDIA_TABLE. The copy, prepared above, runs
        // only at the step below, and the favourites are emptied afterwards so that the next copy
        // carries one song.
        ASSERT_EQ(add(6, &rec), 0);
        sqlite3_step(s);
        sqlite3_finalize(s);
        sqlite3_exec(db(), "DELETE FROM COLLECT_TABLE", 0, 0, 0);
        auto artist = std::make_unique<qn_scan_name_row>();
        std::memset(artist.get(), 0, sizeof *artist);
        copy16(artist->name, r.artist);
        int32_t n = 0;
        add(10, artist.get(), &n);
    }
    add(4, &songs);
    // The count rows start at 0 although four songs exist. Reading 3 after the first removal
    // therefore shows a fresh count, not a subtraction.
    for (int i = 0; i < 4; ++i) insert_count_into_count_table(0);
    commit_transaction(db());
    ASSERT_EQ(value("SELECT count(*) FROM ARTIST_TABLE"), 3);

    struct removal {
        const char16_t* key;
        int64_t songs_left, artists_left;
    };
    // From four songs and three artists: a_c takes song 1, ABC takes songs 2 and 3 with their
    // shared artist row, x% takes nothing, and % takes song 4.
    const removal steps[] = {
        {u"artist\\a_c", 3, 2},  // the namesake "abc" survives
        {u"artist\\ABC", 1, 1},  // ASCII case ignored
        {u"artist\\x%", 1, 1},   // a wildcard matches nothing
        {u"artist\\%", 0, 0},    // "%" is a name like any other
    };
    for (const removal& r : steps) {
        SCOPED_TRACE(std::string(r.key, r.key + std::char_traits<char16_t>::length(r.key)).c_str());
        // The answer is SQLITE_DONE even for x%, which removes nothing, so it does not tell
        // whether a row matched.
        EXPECT_EQ(delete_record_from_ab_ar_gn(r.key), SQLITE_DONE);
        EXPECT_EQ(value("SELECT count(*) FROM MEDIA_TABLE"), r.songs_left);
        EXPECT_EQ(value("SELECT count(*) FROM ARTIST_TABLE"), r.artists_left);
        EXPECT_EQ(value("SELECT cn FROM COUNT_TABLE WHERE rowid = 1"), r.songs_left);
        EXPECT_EQ(value("SELECT cn FROM COUNT_TABLE WHERE rowid = 3"), r.artists_left);
    }
    EXPECT_EQ(delete_record_from_ab_ar_gn(u"folder\\x"), -1);
}

TEST_F(Writers, EmptyingLeavesTheUsersTables) {
    const qn_media_record fav = song(1, u"kept");
    add(6, &fav);
    add(14, &fav);
    int32_t inserted = 0, limit = 10, extra = 0;
    const auto t = track(1, u"a:\\m\\gone.mp3");
    add(1, &t->track, &inserted, &limit, &extra);
    EXPECT_EQ(delete_music_db_table(db()), 0);
    EXPECT_EQ(value("SELECT count(*) FROM MEDIA2_TABLE"), 0);
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 1);
    EXPECT_EQ(value("SELECT count(*) FROM PLAYLIST_TABLE"), 1);
}

// Four threads: each adds favourites inside nested transactions, reads through a shared
// statement under the lock, and one keeps an outer transaction open across its calls as the
// scan does, so the others' writes join it.
TEST_F(Writers, FourThreadsLeaveEveryRowOnce) {
    constexpr int32_t kRows = 150;
    ::testing::internal::CaptureStdout();
    auto worker = [this](int32_t t) {
        for (int32_t i = 0; i < kRows; ++i) {
            // Ids start at 0, 1000 and 2000 per worker and at 9000 for the scan, so no two threads
            // write the same row and every add must answer 0.
            const qn_media_record r = song(t * 1000 + i, u"t" + std::u16string(1, u'0' + t));
            begin_transaction(db());
            begin_transaction(db());
            EXPECT_EQ(add(6, &r), 0);
            // This ends only the inner level; the history row below still belongs to the outer
            // transaction.
            commit_transaction(db());
            EXPECT_EQ(add(12, &r), 0);
            commit_transaction(db());
            // Statement 152 is shared by the workers, so the lock has to cover both the step and
            // the reset; otherwise one thread could reset it while another reads.
            qn_music_db_lock();
            sqlite3_stmt* count = qn_music_db_stmt(152);
            EXPECT_EQ(sqlite3_step(count), SQLITE_ROW);
            sqlite3_reset(count);
            qn_music_db_unlock();
            qn_music_db_set_option(t, i);
        }
    };
    auto scan = [this] {
        begin_transaction(db());
        for (int32_t i = 0; i < kRows; ++i) {
            const qn_media_record r = song(9000 + i, u"scan");
            EXPECT_EQ(add(7, &r), 0);
            // Yielding with the transaction still open gives the workers a chance to write in the
            // middle of it.
            std::this_thread::yield();
        }
        commit_transaction(db());
    };
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 3; ++t) threads.emplace_back(worker, t);
    threads.emplace_back(scan);
    // All threads must have ended before the output and the tables are read.
    for (std::thread& th : threads) th.join();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "");
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 3 * kRows);
    EXPECT_EQ(value("SELECT count(DISTINCT id) FROM HISTORY_TABLE"), 3 * kRows);
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_OPERATE_TABLE"), kRows);
    // SQLite reports autocommit as 1 only when no transaction is open, so an unmatched begin would
    // show here.
    EXPECT_EQ(sqlite3_get_autocommit(db()), 1) << "every transaction ended";
    EXPECT_EQ(qn_music_db_get_handle()->options[0], kRows - 1);
}

}  // namespace
