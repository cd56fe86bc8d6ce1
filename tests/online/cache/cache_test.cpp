// The streaming cache on one fixture database in a temporary folder: the stored bytes and rows,
// the artist list texts and their split, the playlist round trip, row limits, refusals, an
// unopenable file and two connections on two threads.
#include "online/cache/cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "online/cache/cache_private.h"

namespace {

// Runs the cache against a real SQLite file, so that what the cache answers can be compared with
// what its tables hold. The fixture opens a cache on a new folder for each test, and `rows` and
// `count` read tidal.db there through a second connection, which sees committed data only. Test
// objects are built by `image`, `artist` and `list_of`; a put leaves them with the test, which
// deletes them, just as it deletes what the cache hands out. TearDown closes whatever `cache_`
// holds, so a test that reopens the cache must store the new pointer there.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qn_cache_XXXXXX";
        dir_ = mkdtemp(pattern);
        cache_ = tidal_cache_open(dir_.c_str());
        // Both checks are needed: a cache whose file can't be opened is still a non-null object,
        // with a null `db`. A fatal failure here skips the test body.
        ASSERT_NE(cache_, nullptr);
        ASSERT_NE(cache_->db, nullptr);
    }
    void TearDown() override {
        // The connection is closed before its folder is removed, so no database file is deleted
        // while the cache has it open.
        tidal_cache_close(cache_);
        std::filesystem::remove_all(dir_);
    }

    // Rows of `sql` as "a|b|c" texts, read through a connection of its own.
    std::vector<std::string> rows(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open((dir_ + "/tidal.db").c_str(), &db);
        sqlite3_stmt* s = nullptr;
        std::vector<std::string> out;
        // SQL that doesn't prepare, for example because a table is absent, gives an empty result
        // and no failure of its own; the caller's comparison has to catch it.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(s); ++c) {
                    // The text pointer lives only until the next step, so it is copied at once. A
                    // blob comes back as its raw bytes and the copy ends at a zero byte, which is
                    // why the test images hold plain letters.
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    // A NULL column prints as "NULL", which keeps it apart from an empty text: two
                    // empty columns give "|", two NULL ones "NULL|NULL".
                    row += (c ? "|" : "") + std::string(t ? t : "NULL");
                }
                out.push_back(row);
            }
        }
        // The statement goes first, because sqlite3_close refuses a connection that still has an
        // unfinalized one.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    int count(const char* table) {
        // An absent table gives no row, so at(0) throws and the test fails; a count of 0 therefore
        // also proves that the table exists.
        return std::atoi(rows(std::string("SELECT COUNT(*) FROM ") + table).at(0).c_str());
    }

    std::string dir_;
    tidal_cache* cache_ = nullptr;
};

// `cls` must be the class that describes `Image`, since the cast from obj_new's untyped pointer is
// not checked. Empty `bytes` skips set_data altogether, which makes the image without data that
// the "u3" case needs.
template <typename Image = tidal_image>
Image* image(const obj_class* cls, const char* uuid, int w, int h, const std::string& bytes) {
    auto* im = static_cast<Image*>(obj_new(cls));
    im->set_uuid(im, uuid);
    im->set_size(im, w, h);
    if (!bytes.empty()) im->set_data(im, bytes.data(), int32_t(bytes.size()));
    return im;
}

// The name is a heap copy, so the caller's buffer may go away: the long-name test passes
// temporaries that end with the statement. A null name stays null and stands for an artist without
// one.
tidal_artist_ref* artist(int id, const char* name) {
    auto* a = static_cast<tidal_artist_ref*>(obj_new(&tidal_artist_ref_class));
    a->id = id;
    a->name = name ? strdup(name) : nullptr;
    return a;
}

// The items go with the list: the tests delete the list and not its items, so an item must not be
// deleted separately or put into a second list.
obj_list* list_of(std::initializer_list<void*> items) {
    auto* l = static_cast<obj_list*>(obj_new(&obj_list_class));
    for (void* i : items) l->append(l, i);
    return l;
}

TEST_F(CacheTest, ImagesAreStoredOnceAndFoundBySize) {
    // The same uuid in two sizes makes two rows, so the uuid alone is not the key.
    tidal_image* small = image(&tidal_image_class, "u1", 320, 320, "ABC");
    tidal_image* large = image(&tidal_image_class, "u1", 640, 640, "DEFG");
    EXPECT_EQ(tidal_cache_put(cache_, small), 0);
    EXPECT_EQ(tidal_cache_put(cache_, large), 0);
    // The same key again answers 1 and leaves the stored bytes as they were.
    tidal_image* again = image(&tidal_image_class, "u1", 320, 320, "XYZ");
    EXPECT_EQ(tidal_cache_put(cache_, again), 1);
    // Sorting by width fixes the order of two rows that share their uuid.
    EXPECT_EQ(rows("SELECT uuid,width,dataSize,data FROM TIDAL_IMAGE ORDER BY width"),
              (std::vector<std::string>{"u1|320|3|ABC", "u1|640|4|DEFG"}));

    obj_list* both = tidal_cache_get_list(cache_, &tidal_image_class, "u1");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->count, 2u);
    obj_delete(both);
    auto* one = static_cast<tidal_image*>(tidal_cache_get(cache_, &tidal_image_class, "u1"));
    ASSERT_NE(one, nullptr);
    // A get by uuid may answer either size, so the test only demands that the bytes belong to the
    // width that came back. The length is passed because the data need not end in a zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(one->data), size_t(one->dataSize)),
              one->width == 320 ? "ABC" : "DEFG");
    obj_delete(one);
    EXPECT_EQ(tidal_cache_get(cache_, &tidal_image_class, "missing"), nullptr);

    // A list whose first image is stored already still stores its second.
    tidal_image* fresh = image(&tidal_image_class, "u2", 80, 80, "Q");
    // `again` repeats the key of `small`. Put alone it answered 1, but within a list that stores
    // something new the answer is 0. From here on `mixed` holds both images.
    obj_list* mixed = list_of({again, fresh});
    EXPECT_EQ(tidal_cache_put(cache_, mixed), 0);
    EXPECT_EQ(count("TIDAL_IMAGE"), 3);

    // An image without bytes is stored but never handed out.
    tidal_image* empty = image(&tidal_image_class, "u3", 10, 10, "");
    EXPECT_EQ(tidal_cache_put(cache_, empty), 0);
    // The row is there, so the null list below comes from the read side and not from a refused
    // put.
    EXPECT_EQ(count("TIDAL_IMAGE"), 4);
    EXPECT_EQ(tidal_cache_get_list(cache_, &tidal_image_class, "u3"), nullptr);

    // A Qobuz cache on the same folder sees the Tidal pictures.
    qobuz_cache* q = qobuz_cache_open(dir_.c_str());
    // The first cache stays open meanwhile, so the row put through one connection is read through
    // another.
    auto* seen = static_cast<qobuz_image*>(qobuz_cache_get(q, &qobuz_image_class, "u2"));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->width, 80);
    obj_delete(seen);
    qobuz_cache_close(q);

    // `again` and `fresh` are left out because deleting `mixed` takes them along. The casts give
    // the braces a single element type.
    for (void* o : {(void*)small, (void*)large, (void*)mixed, (void*)empty}) obj_delete(o);
}

TEST_F(CacheTest, RefusalsWriteNothing) {
    obj_list* empty = list_of({});
    // A class the cache has no table for: put and clear answer -1, get answers null.
    void* subscription = obj_new(&tidal_subscription_class);
    EXPECT_EQ(tidal_cache_put(cache_, nullptr), -1);
    EXPECT_EQ(tidal_cache_put(cache_, empty), -1);
    EXPECT_EQ(tidal_cache_put(cache_, subscription), -1);
    EXPECT_EQ(tidal_cache_get(cache_, &tidal_subscription_class, "x"), nullptr);
    EXPECT_EQ(tidal_cache_clear(cache_, &tidal_subscription_class), -1);

    // The Qobuz cache keeps pictures only: other objects are refused rather than stored as
    // rows of NULLs.
    qobuz_cache* q = qobuz_cache_open(dir_.c_str());
    for (const obj_class* cls :
         {&qobuz_album_class, &qobuz_artist_class, &qobuz_playlist_class, &qobuz_track_class}) {
        void* o = obj_new(cls);
        EXPECT_EQ(qobuz_cache_put(q, o), -1);
        // The key is passed untyped and its form depends on the class: albums and tracks take a
        // pointer to an int32_t, images and playlists a text. Four zero bytes are valid either
        // way, as id 0 or as an empty text.
        int32_t id = 0;
        EXPECT_EQ(qobuz_cache_get(q, cls, &id), nullptr);
        obj_delete(o);
    }
    qobuz_cache_close(q);
    for (const char* t :
         {"TIDAL_ALBUM", "TIDAL_ARTIST", "TIDAL_PLAYLIST", "TIDAL_TRACK", "TIDAL_IMAGE"})
        EXPECT_EQ(count(t), 0) << t;

    // Every wrapper with a null cache answers its fixed value.
    int32_t id = 1;
    EXPECT_EQ(tidal_cache_clear(nullptr, &tidal_album_class), -1);
    EXPECT_EQ(tidal_cache_clear_all(nullptr), -1);
    EXPECT_EQ(tidal_cache_delete(nullptr, &tidal_album_class, &id), -1);
    EXPECT_EQ(tidal_cache_drop(nullptr, &tidal_album_class), -1);
    EXPECT_EQ(tidal_cache_get(nullptr, &tidal_album_class, &id), nullptr);
    EXPECT_EQ(tidal_cache_get_list(nullptr, &tidal_album_class, &id), nullptr);
    EXPECT_EQ(tidal_cache_get_all(nullptr, &tidal_album_class), nullptr);
    EXPECT_EQ(tidal_cache_get_version(nullptr), -1);
    EXPECT_EQ(tidal_cache_set_limit(nullptr, &tidal_album_class, 1), -1);
    EXPECT_EQ(tidal_cache_open_file(nullptr, "x"), -1);
    EXPECT_EQ(tidal_cache_put(nullptr, empty), -1);
    EXPECT_EQ(tidal_cache_set_version(nullptr, 1), -1);
    EXPECT_EQ(qobuz_cache_get_all(nullptr, &qobuz_image_class), nullptr);
    EXPECT_EQ(tidal_cache_open(nullptr), nullptr);
    obj_delete(empty);
    obj_delete(subscription);
}

// The artists are stored as two comma-joined texts, one of ids and one of names, and reading pairs
// them by position. That is lossy, and the table records what comes back: "X, Y,Z" splits into
// three names for the ids "1,2", so the second artist returns as " Y" and "Z" is dropped.
TEST_F(CacheTest, ArtistListTextsAndTheirSplit) {
    // `ids` and `names` are the expected column texts, `back` the artists after reading, which may
    // differ from those put in. The empty list comes back as one artist with id 0 and no name.
    struct row {
        const char* what;
        std::vector<std::pair<int, const char*>> artists;
        bool null_list;
        const char* ids;
        const char* names;
        std::vector<std::pair<int, std::string>> back;
    } const cases[] = {
        {"two artists", {{12, "A"}, {34, "B"}}, false, "12,34", "A,B", {{12, "A"}, {34, "B"}}},
        {"empty list", {}, false, "", "", {{0, ""}}},
        {"a comma in a name",
         {{1, "X, Y"}, {2, "Z"}},
         false,
         "1,2",
         "X, Y,Z",
         {{1, "X"}, {2, " Y"}}},
        {"first without a name", {{5, nullptr}, {6, "B"}}, false, "5,6", ",B", {{5, ""}, {6, "B"}}},
        {"no list", {}, true, "NULL", "NULL", {}},
    };
    int32_t id = 100;
    for (const row& r : cases) {
        SCOPED_TRACE(r.what);
        auto* album = static_cast<tidal_album*>(obj_new(&tidal_album_class));
        // Each case gets an id of its own, 101 to 105, so that no put meets an earlier row. The
        // same variable serves as the key of the get below.
        album->id = ++id;
        album->title = strdup("T");
        if (!r.null_list) {
            album->artists = list_of({});
            for (auto& [i, n] : r.artists) album->artists->append(album->artists, artist(i, n));
        }
        EXPECT_EQ(tidal_cache_put(cache_, album), 0);
        EXPECT_EQ(rows("SELECT artistInfosId,artistInfosName FROM TIDAL_ALBUM WHERE id=" +
                       std::to_string(id)),
                  std::vector<std::string>{std::string(r.ids) + "|" + r.names});
        auto* back = static_cast<tidal_album*>(tidal_cache_get(cache_, &tidal_album_class, &id));
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->title, "T");
        std::vector<std::pair<int, std::string>> got;
        for (uint32_t i = 0; back->artists && i < back->artists->count; ++i) {
            auto* a = static_cast<tidal_artist_ref*>(back->artists->get(back->artists, i));
            // A null name and an empty one count as equal here, since the stored text cannot tell
            // them apart.
            got.emplace_back(a->id, a->name ? a->name : "");
        }
        EXPECT_EQ(got, r.back);
        // `got` is empty for a null list and for a list without elements alike, so the pointer is
        // checked as well.
        EXPECT_EQ(back->artists == nullptr, r.null_list);
        obj_delete(back);
        obj_delete(album);
    }
}

TEST(CacheArtistTexts, OnlyWholeElementsThatFitInBoth) {
    obj_list* many = list_of({});
    for (int i = 0; i < 20; ++i) many->append(many, artist(1000 + i, "Name"));
    const stream_cache::artist_texts t = stream_cache::make_artist_texts(many);
    EXPECT_LE(t.ids.size(), 63u);
    // Twelve ids of four digits and eleven commas make 59 characters; a thirteenth would make 64,
    // one above the 63 checked above. The names stop at the same artist, so that both texts keep
    // the same number of elements.
    EXPECT_EQ(t.ids, "1000,1001,1002,1003,1004,1005,1006,1007,1008,1009,1010,1011");
    EXPECT_EQ(t.names, "Name,Name,Name,Name,Name,Name,Name,Name,Name,Name,Name,Name");
    obj_delete(many);

    obj_list* long_names = list_of({artist(1, std::string(200, 'a').c_str()),
                                    artist(2, std::string(60, 'b').c_str()), artist(3, "c")});
    const stream_cache::artist_texts u = stream_cache::make_artist_texts(long_names);
    // The second name would bring the names to 200 + 1 + 60 = 261 characters and is left out
    // whole. The third would need only 202, yet it is not taken either: the texts end at the first
    // artist that doesn't fit.
    EXPECT_EQ(u.ids, "1");
    EXPECT_EQ(u.names, std::string(200, 'a'));
    obj_delete(long_names);
}

TEST_F(CacheTest, PlaylistsAndTracksComeBackWhole) {
    auto* p = static_cast<tidal_playlist*>(obj_new(&tidal_playlist_class));
    p->uuid = strdup("pl-1");
    p->created2 = strdup("2020-01-01");
    p->title = strdup("Mix");
    p->numberOfTracks = 7;
    p->creatorId = 42;
    p->creatorName = strdup("Ann");
    p->creatorType = strdup("USER");
    p->description = strdup("d");
    p->duration = 600;
    p->publicPlaylist = 1;
    p->popularity = 9;
    p->set_etag(p, "\"etag-5\"");
    EXPECT_EQ(tidal_cache_put(cache_, p), 0);
    auto* back =
        static_cast<tidal_playlist*>(tidal_cache_get(cache_, &tidal_playlist_class, "pl-1"));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->title, "Mix");
    EXPECT_STREQ(back->created2, "2020-01-01");
    EXPECT_EQ(back->numberOfTracks, 7);
    EXPECT_EQ(back->creatorId, 42);
    EXPECT_STREQ(back->creatorName, "Ann");
    EXPECT_STREQ(back->etag, "\"etag-5\"");
    EXPECT_EQ(back->duration, 600);
    EXPECT_EQ(back->publicPlaylist, 1);
    // creatorType and popularity were set to "USER" and 9 above but return as null and 0: the
    // cache does not keep these two fields.
    EXPECT_EQ(back->creatorType, nullptr);
    EXPECT_EQ(back->popularity, 0);
    obj_delete(back);
    obj_delete(p);

    auto* t = static_cast<tidal_track*>(obj_new(&tidal_track_class));
    t->id = 77;
    // -7.5 has an exact binary form, so the value read back can be compared with plain equality.
    t->replayGain = -7.5;
    t->copyright = strdup("(c)");
    t->artists = list_of({artist(3, "C")});
    // The new track may already carry an album; one is made only when it doesn't, so that none is
    // replaced and leaked.
    if (t->album == nullptr)
        t->album = static_cast<tidal_album_ref*>(obj_new(&tidal_album_ref_class));
    t->album->id = 8;
    t->album->title = strdup("Alb");
    t->album->cover = strdup("cov");
    EXPECT_EQ(tidal_cache_put(cache_, t), 0);
    int32_t key = 77;
    obj_list* all = tidal_cache_get_all(cache_, &tidal_track_class);
    ASSERT_NE(all, nullptr);
    // `tb` belongs to the list and must not be used once `all` is deleted. The track is the only
    // one in this test's new database, so index 0 is the right one.
    auto* tb = static_cast<tidal_track*>(all->get(all, 0));
    EXPECT_EQ(tb->replayGain, -7.5);
    EXPECT_STREQ(tb->copyright, "(c)");
    ASSERT_NE(tb->album, nullptr);
    EXPECT_EQ(tb->album->id, 8);
    EXPECT_STREQ(tb->album->title, "Alb");
    EXPECT_STREQ(tb->album->cover, "cov");
    obj_delete(all);
    EXPECT_EQ(tidal_cache_delete(cache_, &tidal_track_class, &key), 0);
    EXPECT_EQ(tidal_cache_get(cache_, &tidal_track_class, &key), nullptr);
    obj_delete(t);
}

// Trimming runs before the insert, so the table can hold one row more than the limit. With a limit
// of 2 the third put finds 2 rows, removes nothing and leaves 3; the fourth finds 3, drops "lim0"
// and is back at 3.
TEST_F(CacheTest, RowLimitTrimsTheOldestBeforeTheInsert) {
    ASSERT_EQ(tidal_cache_set_limit(cache_, &tidal_image_class, 2), 0);
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        const std::string uuid = "lim" + std::to_string(i);
        tidal_image* im = image(&tidal_image_class, uuid.c_str(), 1, 1, "x");
        EXPECT_EQ(tidal_cache_put(cache_, im), 0);
        counts.push_back(count("TIDAL_IMAGE"));
        obj_delete(im);
    }
    tidal_cache_set_limit(cache_, &tidal_image_class, -1);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3}));
    // Row ids grow with each insert here, so this order shows that the oldest row was the one to
    // go.
    EXPECT_EQ(rows("SELECT uuid FROM TIDAL_IMAGE ORDER BY rowid"),
              (std::vector<std::string>{"lim1", "lim2", "lim3"}));
}

TEST_F(CacheTest, VersionsClearAndDrop) {
    // -1 means that no version has been stored yet, the same answer a null cache gives.
    EXPECT_EQ(tidal_cache_get_version(cache_), -1);
    EXPECT_EQ(tidal_cache_set_version(cache_, 3), 0);
    EXPECT_EQ(tidal_cache_set_version(cache_, 4), 0);
    EXPECT_EQ(tidal_cache_get_version(cache_), 4);
    // The second set replaced the first; versions do not pile up as rows.
    EXPECT_EQ(count("TIDAL_VERSION"), 1);

    tidal_image* im = image(&tidal_image_class, "c", 1, 1, "x");
    tidal_cache_put(cache_, im);
    EXPECT_EQ(tidal_cache_clear_all(cache_), 0);
    // Clearing removes the rows and keeps the table, otherwise `count` would throw. The drop below
    // removes the table itself.
    EXPECT_EQ(count("TIDAL_IMAGE"), 0);
    EXPECT_EQ(tidal_cache_drop(cache_, &tidal_image_class), 0);
    EXPECT_EQ(tidal_cache_put(cache_, im), -1);  // no table to insert into
    // The next open makes the table again.
    tidal_cache_close(cache_);
    cache_ = tidal_cache_open(dir_.c_str());
    EXPECT_EQ(tidal_cache_put(cache_, im), 0);
    obj_delete(im);
}

TEST(CacheFile, UnopenableFileFailsEveryOperation) {
    // SQLite creates a missing file but not a missing folder, so this open has to fail. The caller
    // still gets an object, which it must close.
    tidal_cache* c = tidal_cache_open("/nonexistent-folder/below");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->db, nullptr);
    // An unopened file answers 5 here, where a null cache answers -1.
    EXPECT_EQ(tidal_cache_clear_all(c), 5);
    EXPECT_EQ(tidal_cache_get_version(c), -1);
    EXPECT_EQ(tidal_cache_get_list(c, &tidal_image_class, "u"), nullptr);
    tidal_image* im = image(&tidal_image_class, "u", 1, 1, "x");
    EXPECT_EQ(tidal_cache_put(c, im), -1);
    EXPECT_EQ(tidal_cache_drop(c, &tidal_image_class), -1);
    EXPECT_EQ(tidal_cache_open_file(c, nullptr), -1);
    obj_delete(im);
    tidal_cache_close(c);
}

// Two connections on two threads: both read while neither writes; a put that meets the other's
// write lock answers 1 at once.
TEST_F(CacheTest, TwoConnectionsOnTwoThreads) {
    tidal_image* seed = image(&tidal_image_class, "shared", 2, 2, "pic");
    ASSERT_EQ(tidal_cache_put(cache_, seed), 0);
    obj_delete(seed);

    int found_elsewhere = 0;
    std::thread other([&] {
        qobuz_cache* q = qobuz_cache_open(dir_.c_str());
        obj_list* l = qobuz_cache_get_list(q, &qobuz_image_class, "shared");
        // The plain int needs no lock: it is written before the thread ends and read after the
        // join.
        found_elsewhere = l ? int(l->count) : 0;
        obj_delete(l);
        qobuz_cache_close(q);
    });
    // The reader is joined before the lock below is taken, so it never meets a writer.
    other.join();
    EXPECT_EQ(found_elsewhere, 1);

    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    // It is held on the cache's own connection until the COMMIT.
    ASSERT_EQ(sqlite3_exec(cache_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    int32_t put_result = 0;
    std::thread writer([&] {
        tidal_cache* t = tidal_cache_open(dir_.c_str());
        tidal_image* im = image(&tidal_image_class, "blocked", 2, 2, "x");
        put_result = tidal_cache_put(t, im);
        obj_delete(im);
        tidal_cache_close(t);
    });
    // The join comes while the lock is still held, so a put that waited for its release would
    // never get it.
    writer.join();
    sqlite3_exec(cache_->db, "COMMIT", nullptr, nullptr, nullptr);
    // 1 is also the answer for an image already stored, so the get below is what shows that
    // nothing was written.
    EXPECT_EQ(put_result, 1);
    EXPECT_EQ(tidal_cache_get(cache_, &tidal_image_class, "blocked"), nullptr);
}

}  // namespace
