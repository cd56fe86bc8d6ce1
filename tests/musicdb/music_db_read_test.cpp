// Paged reads, single records, counts, positions, the letter index and membership on small
// libraries written with the record writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "music_db_fixture.h"
#include "music_library_fixture.h"
#include "musicdb/music_db_read.h"
#include "quarn/system/list.h"

namespace musicdb_test {
namespace {

class Reads : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
        for (int32_t slot = 0; slot < QN_MUSIC_DB_OPTIONS; ++slot) qn_music_db_set_option(slot, 0);
        list_ = qn_list_create_default(16, sizeof(qn_media_record));
    }
    void TearDown() override {
        qn_list_destroy(list_);
        MusicDb::TearDown();
    }
    std::vector<int32_t> ids() {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < qn_list_get_count(list_); ++i)
            v.push_back(static_cast<qn_media_record*>(qn_list_get(list_, i))->id);
        return v;
    }
    qn_media_record* item(int32_t i) { return static_cast<qn_media_record*>(qn_list_get(list_, i)); }
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db(), sql, nullptr, nullptr, nullptr), 0) << sql; }
    qn_list* list_ = nullptr;
};

std::vector<int32_t> range(int32_t first, int32_t n) {
    std::vector<int32_t> v(n);
    for (int32_t i = 0; i < n; ++i) v[i] = first + i;
    return v;
}

// Ids of the library ordered by a time, ascending.
std::vector<int32_t> by_time(std::vector<library_song> songs, bool ctime) {
    std::sort(songs.begin(), songs.end(), [ctime](const library_song& a, const library_song& b) {
        return ctime ? a.ctime < b.ctime : a.mtime < b.mtime;
    });
    std::vector<int32_t> v;
    for (const auto& s : songs) v.push_back(s.id);
    return v;
}

std::vector<int32_t> slice(const std::vector<int32_t>& v, size_t from, size_t n) {
    return {v.begin() + std::min(from, v.size()), v.begin() + std::min(from + n, v.size())};
}

TEST_F(Reads, PagesOfTheLibraryFollowTheSortSlot) {
    constexpr int32_t kSongs = 6100;
    const auto songs = build_library(db(), kSongs);
    const auto ctime = by_time(songs, true);
    const auto mtime = by_time(songs, false);
    auto reversed = [](std::vector<int32_t> v) {
        std::reverse(v.begin(), v.end());
        return v;
    };
    struct page_case {
        const char* what;
        int32_t sort, offset, count;
        std::vector<int32_t> expected;
    };
    const page_case cases[] = {
        {"name order, first page", 0, 0, 20, range(1, 20)},
        {"name order, shallow", 0, 4990, 20, range(4991, 20)},
        {"name order, deep", 0, 6000, 20, range(6001, 20)},
        {"name order, deep, cut at the end", 0, 6090, 20, range(6091, 10)},
        {"name order, past the end", 0, 7000, 20, {}},
        {"ctime ascending, deep", 3, 6000, 20, slice(ctime, 6000, 20)},
        {"ctime descending", 4, 10, 5, slice(reversed(ctime), 10, 5)},
        {"mtime ascending", 5, 3000, 7, slice(mtime, 3000, 7)},
        {"mtime descending, deep", 6, 6095, 20, slice(reversed(mtime), 6095, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qn_music_db_set_option(QN_SLOT_ALL, c.sort);
        qn_list_clear(list_);
        EXPECT_EQ(qn_select_music_db(list_, c.offset, c.count, QN_SELECT_APPEND, u"all"), 0);
        EXPECT_EQ(ids(), c.expected);
    }

    // One record: newest first and oldest last under a descending sort; deep rows by name.
    struct record_case {
        int32_t sort, offset, id;
    };
    const record_case records[] = {{4, 0, ctime.back()},     {4, kSongs - 1, ctime.front()},
                                   {6, 0, mtime.back()},     {3, 17, ctime[17]},
                                   {0, 6050, 6051},          {0, 12, 13}};
    auto r = std::make_unique<qn_media_record>();
    for (const auto& c : records) {
        SCOPED_TRACE(testing::Message() << "sort " << c.sort << " offset " << c.offset);
        qn_music_db_set_option(QN_SLOT_ALL, c.sort);
        std::memset(r.get(), 0, sizeof *r);
        EXPECT_EQ(qn_select_music_db(r.get(), c.offset, 1, QN_SELECT_RECORD, u"all"), 0);
        EXPECT_EQ(r->id, c.id);
        EXPECT_EQ(std::u16string(r->name), library_name(c.id - 1));
    }
    // Nothing found leaves the record untouched.
    r->id = 4242;
    qn_music_db_set_option(QN_SLOT_ALL, 4);
    qn_select_music_db(r.get(), kSongs, 1, QN_SELECT_RECORD, u"all");
    qn_music_db_set_option(QN_SLOT_ALL, 0);
    qn_select_music_db(r.get(), kSongs + 5, 1, QN_SELECT_RECORD, u"all");
    EXPECT_EQ(r->id, 4242);

    // Mode 15 keeps only the ids.
    qn_list_clear(list_);
    qn_select_music_db(list_, 0, 3, QN_SELECT_IDS, u"all");
    ASSERT_EQ(ids(), range(1, 3));
    EXPECT_EQ(item(1)->name[0], 0);
    EXPECT_EQ(item(1)->sample_rate, 0);

    // The count of "all" and positions in each order.
    EXPECT_EQ(qn_get_table_record_count(u"all"), kSongs);
    auto song = std::make_unique<qn_media_record>();
    qn_select_record_by_id(song.get(), 4321, u"all");
    ASSERT_EQ(song->id, 4321);
    const struct {
        int32_t sort, position;
    } positions[] = {
        {0, 4320},
        {3, int32_t(std::find(ctime.begin(), ctime.end(), 4321) - ctime.begin())},
        {4, int32_t(std::find(ctime.begin(), ctime.end(), 4321) - ctime.begin())},
        {6, int32_t(std::find(mtime.begin(), mtime.end(), 4321) - mtime.begin())}};
    for (const auto& p : positions) {
        qn_music_db_set_option(QN_SLOT_ALL, p.sort);
        EXPECT_EQ(qn_get_record_position(u"all", song.get()), p.position) << p.sort;
        EXPECT_EQ(qn_get_record_position_by_name("all", song.get()), p.position) << p.sort;
    }
}

// Pages of "all" by name are found near where the last page ended rather than by stepping over
// every row before them. Whatever the order of the reads, and after rows come and go (by this
// connection, in a transaction rolled back, or by another connection), each page must hold the
// rows that OFFSET over the table in rowid order gives, across the rowid gaps deletions leave.
class PagesByName : public Reads {
protected:
    void SetUp() override {
        Reads::SetUp();
        build_library(db(), 7000);
        // Gaps: every seventh row and a block, so ranks and rowids part ways.
        exec("DELETE FROM MEDIA_TABLE WHERE rowid % 7 = 3 OR rowid BETWEEN 5200 AND 5450");
        recount();
    }
    void recount() {
        exec("UPDATE COUNT_TABLE SET cn = (SELECT count(*) FROM MEDIA_TABLE)");
    }
    // The ids OFFSET gives for the page, on `connection`.
    static std::vector<int32_t> expected(sqlite3* connection, int32_t offset, int32_t count) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(connection,
                           "SELECT id FROM MEDIA_TABLE ORDER BY rowid LIMIT ? OFFSET ?", -1, &s,
                           nullptr);
        sqlite3_bind_int(s, 1, count);
        sqlite3_bind_int(s, 2, offset);
        std::vector<int32_t> v;
        while (sqlite3_step(s) == SQLITE_ROW) v.push_back(sqlite3_column_int(s, 0));
        sqlite3_finalize(s);
        return v;
    }
    void check_page(int32_t offset, int32_t count) {
        SCOPED_TRACE(testing::Message() << "page " << offset << " +" << count);
        qn_list_clear(list_);
        qn_select_music_db(list_, offset, count, QN_SELECT_APPEND, u"all");
        EXPECT_EQ(ids(), expected(db(), offset, count));
    }
    void check_record(int32_t offset) {
        auto r = std::make_unique<qn_media_record>();
        qn_select_music_db(r.get(), offset, 1, QN_SELECT_RECORD, u"all");
        const auto want = expected(db(), offset, 1);
        EXPECT_EQ(r->id, want.empty() ? 0 : want[0]) << "record " << offset;
    }
};

TEST_F(PagesByName, MatchOffsetWhateverTheOrderOfReads) {
    const int32_t total = qn_get_table_record_count(u"all");
    ASSERT_EQ(total, int32_t(expected(db(), 0, 100000).size()));
    struct read {
        int32_t offset, count;
    };
    std::vector<read> reads;
    for (int32_t at = 5600; at < 5800; at += 37) reads.push_back({at, 40});  // flung down
    for (int32_t at = 5800; at > 5500; at -= 23) reads.push_back({at, 40});  // and back up
    const read jumps[] = {
        {0, 30},           {4990, 30},          {5001, 30},         {4000, 30},
        {1, 1},            {0, 1},              {total - 10, 40},   {total - 1, 5},
        {total, 20},       {total + 50, 20},    {total - 40, 40},   {2500, 3000},
        {4450, 700},       {4449, 1},           {5150, 60},         {3000, 20},
    };
    reads.insert(reads.end(), std::begin(jumps), std::end(jumps));
    for (const read& r : reads) check_page(r.offset, r.count);
    for (const int32_t at : {5731, 5730, 0, total - 1, 12, total})
        check_record(at);
}

TEST_F(PagesByName, FollowTheTableWhenRowsComeAndGo) {
    // Each change is made between two reads near one place, which a stale mark would answer
    // with the rows it found before the change.
    check_page(5000, 40);
    // Rows removed and added before the page by this connection.
    exec("DELETE FROM MEDIA_TABLE WHERE rowid BETWEEN 100 AND 160");
    recount();
    check_page(5040, 40);
    check_page(5000, 40);
    exec("WITH RECURSIVE n(r) AS (SELECT 10 UNION ALL SELECT r + 7 FROM n WHERE r < 400) "
         "INSERT INTO MEDIA_TABLE (rowid, id, path, cue_id) SELECT r, 90000 + r, 'added', -1 "
         "FROM n");  // into the gaps
    recount();
    check_page(5040, 40);
    // Rows removed in a transaction rolled back come back.
    exec("BEGIN");
    exec("DELETE FROM MEDIA_TABLE WHERE rowid < 300");
    recount();
    check_page(5080, 40);
    exec("ROLLBACK");
    check_page(5080, 40);
    // Another connection to the file removes rows.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    check_page(5120, 40);
    ASSERT_EQ(sqlite3_exec(other, "DELETE FROM MEDIA_TABLE WHERE rowid BETWEEN 1000 AND 1100; "
                                  "UPDATE COUNT_TABLE SET cn = (SELECT count(*) FROM MEDIA_TABLE)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    check_page(5160, 40);
    check_page(5120, 40);
    EXPECT_GT(qn_get_table_record_count(u"all"), 5400);  // every page above was a full one
}

TEST_F(Reads, KeysAndTheirEdges) {
    build_library(db(), 30);
    auto r = std::make_unique<qn_media_record>();
    // Favourites in the sort of their slot, and a song without a name shown by its key.
    auto fav = std::make_unique<qn_media_record>();
    const int64_t times[] = {30, 10, 20};
    for (int32_t i = 0; i < 3; ++i) {
        std::memset(fav.get(), 0, sizeof *fav);
        fav->id = i + 1;
        fav->cue_id = -1;
        const std::u16string path = u"a:\\fav\\" + std::u16string(1, char16_t(u'a' + i));
        std::copy(path.begin(), path.end(), fav->path);
        if (i) fav->name[0] = u'N';
        write_song(db(), "COLLECT_TABLE", *fav, times[i], 0);
    }
    qn_music_db_set_option(QN_SLOT_COLLECT, 3);
    qn_select_music_db(list_, 0, 10, QN_SELECT_APPEND, u"collect");
    EXPECT_EQ(ids(), (std::vector<int32_t>{2, 3, 1}));
    qn_select_music_db(r.get(), 2, 1, QN_SELECT_RECORD, u"collect");
    EXPECT_EQ(std::u16string(r->name), u"collect");

    // Membership and the largest and smallest id.
    EXPECT_EQ(qn_check_data_is_in_table("collect", fav.get()), 1);
    fav->cue_id = 4;
    EXPECT_EQ(qn_check_data_is_in_table("collect", fav.get()), 0);
    fav->cue_id = -1;
    EXPECT_EQ(qn_check_data_is_in_table("history", fav.get()), 0);
    EXPECT_EQ(qn_check_data_is_in_table("nothing", fav.get()), 0);
    EXPECT_EQ(qn_check_data_is_in_table("m3u_1; DROP TABLE MEDIA_TABLE", fav.get()), 0);
    EXPECT_EQ(table_max_id(-1, "COLLECT_TABLE"), 3);
    EXPECT_EQ(table_min_id(-1, "COLLECT_TABLE"), 1);
    EXPECT_EQ(table_max_id(-1, "HISTORY_TABLE"), 0);
    EXPECT_EQ(table_max_id(7, "m3u_"), 0);

    // Search keys: SEARCH_TABLE unless the key names a drive or a streaming service.
    write_song(db(), "SEARCH_TABLE", *fav, 0, 0);
    const struct {
        const char16_t* key;
        int32_t answer, rows;
    } search[] = {{u"search", 0, 1}, {u"my_search", 0, 1}, {u"tidal_search", -1, 0},
                  {u"a:\\search", -1, 0}, {u"qobuzsearch", -1, 0}};
    for (const auto& s : search) {
        qn_list_clear(list_);
        EXPECT_EQ(qn_select_music_db(list_, 0, 5, QN_SELECT_APPEND, s.key), s.answer);
        EXPECT_EQ(qn_list_get_count(list_), s.rows);
        EXPECT_EQ(qn_get_table_record_count(s.key), s.rows);
    }

    // A null key and an unknown list key deliver nothing.
    qn_list_clear(list_);
    EXPECT_EQ(qn_select_music_db(list_, 0, 5, QN_SELECT_APPEND, nullptr), 0);
    EXPECT_EQ(qn_select_music_db(list_, 0, 5, QN_SELECT_APPEND, u"a:\\music\\folder"), -1);
    EXPECT_EQ(qn_list_get_count(list_), 0);
    EXPECT_EQ(qn_get_record_position(u"a:\\music\\folder", fav.get()), -1);

    // Counts of the fixed keys; keys shorter than their prefix count nothing.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "INSERT INTO STEP_TABLE(date_col, step) VALUES (?, 5)", -1, &s, nullptr);
    for (const char16_t* d : {u"2026-12-01", u"2026-12-02", u"2026-11-30"}) {
        bind16(s, 1, d);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    const struct {
        const char16_t* key;
        int32_t count;
    } counts[] = {{u"", 0},          {u"dlna", 1},          {u"collect", 3},
                  {u"history", 0},   {u"step", 3},          {u"step_2026-12", 2},
                  {u"step_2026-11-30", 1}, {u"step_", 3},   {u"bookmark=", 0},
                  {u"bookmark", 0},  {u"ctime", 30},        {u"a:\\no\\list", 0}};
    for (const auto& c : counts)
        EXPECT_EQ(qn_get_table_record_count(c.key), c.count) << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
}

TEST_F(Reads, DecodedFieldsKeepTheirWidths) {
    auto r = std::make_unique<qn_media_record>();
    std::memset(r.get(), 0, sizeof *r);
    r->id = 1;
    r->cue_id = -1;
    std::fill_n(r->path, 259, u'p');
    std::fill_n(r->album, 127, u'b');
    std::copy_n(u"Artist", 6, r->artist);
    r->quality = 3;
    write_song(db(), "MEDIA_TABLE", *r, 0, 0);
    // A stored path of 260 units and an album of 128 units, as another tool may write them.
    exec("INSERT INTO MEDIA_TABLE (id,path,name,album,artist,cue_id,quality) VALUES "
         "(2, printf('%.260c', 'q'), 'x', printf('%.128c', 'a'), 'Art', -1, 19)");
    insert_count_into_count_table(2);
    qn_select_music_db(list_, 0, 5, QN_SELECT_APPEND, u"all");
    ASSERT_EQ(qn_list_get_count(list_), 2);
    EXPECT_EQ(std::u16string(item(0)->path).size(), 259u);
    EXPECT_EQ(item(0)->quality, 3);
    EXPECT_EQ(item(0)->mqa, 0);
    EXPECT_EQ(std::u16string(item(1)->path), std::u16string(259, u'q'));
    EXPECT_EQ(std::u16string(item(1)->album), std::u16string(127, u'a'));
    EXPECT_EQ(std::u16string(item(1)->artist), u"Art");
    EXPECT_EQ(item(1)->quality, 3);  // stored 0x13
    EXPECT_EQ(item(1)->mqa, 1);

    // By path: a hit decodes, a miss clears the record.
    auto found = std::make_unique<qn_media_record>();
    *found = *r;
    EXPECT_EQ(qn_select_record_by_path(u"all", found.get()), 0);
    EXPECT_EQ(found->id, 1);
    EXPECT_EQ(std::u16string(found->artist), u"Artist");
    char16_t artist[128] = {}, album[128] = {};
    qn_get_song_tags_by_path(r.get(), artist, album);
    EXPECT_EQ(std::u16string(artist), u"Artist");
    found->path[3] = u'x';
    qn_select_record_by_path(u"all", found.get());
    EXPECT_EQ(found->path[0], 0);
    EXPECT_EQ(found->id, 0);

    int64_t ctime = -1, mtime = -1;
    EXPECT_EQ(qn_get_recent_times(-1, &ctime, &mtime), -1);
    EXPECT_EQ(qn_get_recent_times(0, &ctime, &mtime), 0);
    EXPECT_EQ(ctime, 0);
    EXPECT_EQ(mtime, 0);
}

TEST_F(Reads, CategoriesPositionsAndLetters) {
    // Artists in their stored order: A x3, B x2, D x4, # x1, with scattered change times.
    const struct {
        const char16_t* name;
        char16_t letter;
        int64_t mtime;
    } artists[] = {{u"Abba", u'A', 50},  {u"Adele", u'A', 20}, {u"Air", u'A', 90},
                   {u"Beck", u'B', 10},  {u"Bjork", u'B', 70}, {u"Daft", u'D', 30},
                   {u"Delta", u'D', 80}, {u"Dido", u'D', 40},  {u"Doors", u'D', 60},
                   {u"50 Cent", u'#', 0}};
    for (int32_t i = 0; i < 10; ++i)
        write_category(db(), "ARTIST_TABLE", i + 1, artists[i].name, artists[i].letter, i,
                       0, artists[i].mtime);
    const struct {
        char letter;
        int32_t position, count;
    } letters[] = {{'A', 0, 3}, {'B', 3, 2}, {'C', 5, 0}, {'D', 5, 4}, {'#', 9, 1}, {'d', 5, 4}};
    for (const auto& l : letters) {
        int32_t count = -1;
        EXPECT_EQ(qn_music_db_get_letter_position(u"artist", l.letter, &count), l.position) << l.letter;
        EXPECT_EQ(count, l.count) << l.letter;
    }
    EXPECT_EQ(qn_music_db_get_letter_position(nullptr, 'A', nullptr), -1);
    EXPECT_EQ(qn_music_db_get_letter_position(u"genre", 'A', nullptr), -1);

    // Category pages: path and name hold the artist, ck_id the song count.
    qn_select_music_db(list_, 3, 2, QN_SELECT_APPEND, u"artist");
    ASSERT_EQ(ids(), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(std::u16string(item(0)->path), u"Beck");
    EXPECT_EQ(std::u16string(item(0)->name), u"Beck");
    EXPECT_EQ(item(1)->ck_id, 4);
    // Mode 1 sets only id and name.
    auto r = std::make_unique<qn_media_record>();
    std::memset(r.get(), 0, sizeof *r);
    r->year = 1999;
    qn_select_music_db(r.get(), 6, 1, QN_SELECT_RECORD, u"artist");
    EXPECT_EQ(r->id, 7);
    EXPECT_EQ(std::u16string(r->name), u"Delta");
    EXPECT_EQ(r->path[0], 0);
    EXPECT_EQ(r->year, 1999);

    // Position by name in stored order; an artist not in the list stands at 0.
    std::copy_n(u"Dido", 5, r->name);
    EXPECT_EQ(qn_get_record_position(u"artist", r.get()), 7);
    std::copy_n(u"Dido", 5, r->artist);
    EXPECT_EQ(qn_get_record_position_by_name("artist", r.get()), 7);
    std::copy_n(u"Zappa", 6, r->name);
    EXPECT_EQ(qn_get_record_position(u"artist", r.get()), 0);

    // Time-sorted: a whole read refills SORT_TABLE, and a single read at k gives its k-th row.
    qn_music_db_set_option(QN_SLOT_ARTIST, 5);
    qn_list_clear(list_);
    qn_select_music_db(list_, 0, 20, QN_SELECT_APPEND, u"artist");
    const std::vector<int32_t> order{10, 4, 2, 6, 8, 1, 9, 5, 7, 3};
    EXPECT_EQ(ids(), order);
    std::vector<int32_t> sorted;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "SELECT s_id FROM SORT_TABLE ORDER BY rowid", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) sorted.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    EXPECT_EQ(sorted, order);
    for (int32_t k : {0, 4, 9}) {
        qn_select_music_db(r.get(), k, 1, QN_SELECT_RECORD, u"artist");
        EXPECT_EQ(r->id, order[k]) << k;
        EXPECT_EQ(qn_get_record_position(u"artist", r.get()), k) << k;
    }
    std::copy_n(u"Dido", 5, r->artist);
    EXPECT_EQ(qn_get_record_position_by_name("artist", r.get()), 4);
}

TEST_F(Reads, FullWidthNamesStayOutsideTheLetterIndex) {
    pinyin_rank_table_init();
    build_library(db(), 10);  // names cycle Latin "S", CJK "L", full-width, star '#', digits '#'
    const struct {
        char letter;
        int32_t count;
    } letters[] = {{'S', 2}, {'L', 2}, {'F', 0}, {'#', 4}};
    for (const auto& l : letters) {
        int32_t count = -1;
        qn_music_db_get_letter_position(u"all", l.letter, &count);
        EXPECT_EQ(count, l.count) << l.letter;
    }
    int32_t count = -1;
    const char16_t full_f = 0xFF26;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "SELECT count(*) FROM MEDIA_TABLE WHERE character = ?", -1, &s, nullptr);
    sqlite3_bind_text16(s, 1, &full_f, 2, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 2);
    sqlite3_finalize(s);
    (void)count;
}

}  // namespace
}  // namespace musicdb_test
