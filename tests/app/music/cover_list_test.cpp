// The list cover loader over generated song folders: covers served again from the cache
// without their files, the 32-entry first-in first-out cache, album sharing only in an album's
// song list, a picture row showing itself, the drop request, a stopped pass, rows limited to
// the row targets; the online sizes and kept-download names.
#include <condition_variable>
#include <map>
#include <mutex>

#include "app/music/cover_list_private.h"
#include "app/music/music.h"
#include "lists/listview/gestures.h"
#include "quarn/system/timer.h"
#include "tests/app/music/cover_fixture.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/http_test_server.h"

namespace {

using namespace cover_test;

// What the list view was handed back: per path, whether a cover came and its colour.
struct handed {
    // Guards calls and rows, which done() writes on the loader's thread while the test thread
    // waits or reads.
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    std::map<std::u16string, std::pair<int, uint32_t>> rows;
    // The callback carries no user pointer, so the receiving object is found through the static
    // g_user.
    static void done(qn_cover_parser* p, const char*, qn_cover_item* row) {
        auto* h = static_cast<handed*>(g_user);
        std::lock_guard<std::mutex> hold(h->m);
        ++h->calls;
        uint32_t colour = 0;
        if (row->found) {
            // The target is read only when a cover was found, and inside the callback, so the test
            // keeps a colour and not a pointer to the bitmap.
            const qn_rgb c = at(row->target, row->target->width / 2, row->target->height / 2);
            // Rounds each channel to full or nothing, which hides JPEG and RGB565 errors: (250, 4,
            // 2) becomes 0xFF0000.
            colour = (c.r > 128 ? 0xFF0000 : 0) | (c.g > 128 ? 0x00FF00 : 0) | (c.b > 128 ? 0xFF : 0);
        }
        EXPECT_GE(qn_cover_parser_row_index(p), 0);
        // Rows are keyed by path, so two rows with the same path leave one entry here but raise
        // calls by two.
        h->rows[row->path] = {row->found, colour};
        h->cv.notify_all();
    }
    static inline void* g_user = nullptr;
};

class ListCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The no-album text is written for both languages; the album test uses the same words as
        // an album name.
        for (const char* language : {"english", "simplified_chinese"})
            tree.write_utf16(std::string("res/MIREL/str/") + language + "/exception.ini",
                             u"<unknow_album>No album</unknow_album>");
        // Set before the loader exists, so a callback cannot reach the object of an earlier test.
        handed::g_user = &seen;
        templ = qn_bitmap_create(16, 16, QN_FORMAT_RGB565);
        // The 9 is the number of row targets, which is also the most rows one pass can take.
        loader = qn_cover_parser_init(handed::done, "music_listview", templ, 9);
        ASSERT_NE(loader, nullptr);
        qn_cover_parser_request(loader, QN_COVER_REQ_EMBEDDED, 0, 0);  // no engine here
    }
    void TearDown() override {
        // The loader is freed before the template it was created with.
        EXPECT_EQ(qn_cover_parser_free(loader), nullptr);
        qn_bitmap_free(templ);
    }

    struct song {
        std::u16string path, album;
    };
    // One pass over the rows, as the list view sends it; waits for every row to come back.
    void pass(const std::vector<song>& songs, const char16_t* key = u"music") {
        // The loader receives pointers into this local vector. It is sized once, so the addresses
        // hold, and the wait at the end keeps it alive until the rows have come back.
        std::vector<qn_cover_item> items(songs.size());
        std::vector<qn_cover_item*> pointers;
        for (size_t i = 0; i < songs.size(); ++i) {
            // copy() writes no terminator; the zeroed item supplies it, and the limit of 259
            // bounds the text.
            items[i] = qn_cover_item{};
            songs[i].path.copy(items[i].path, 259);
            songs[i].album.copy(items[i].album, 259);
            std::u16string(key).copy(items[i].list_key, 259);
            pointers.push_back(&items[i]);
        }
        {
            // Reset before the rows are sent, so the count covers this pass alone.
            std::lock_guard<std::mutex> hold(seen.m);
            seen.rows.clear();
            seen.calls = 0;
        }
        qn_cover_parser_request(loader, QN_COVER_REQ_KEPT, 1, 0);
        qn_cover_parser_request(loader, QN_COVER_REQ_ROWS, reinterpret_cast<intptr_t>(pointers.data()),
                                static_cast<intptr_t>(pointers.size()));
        // The rows are in place before the loader is set running, and the wake comes last because
        // it starts the pass.
        qn_cover_parser_request(loader, QN_COVER_REQ_RUNNING, 1, 0);
        qn_cover_parser_wake(loader);
        std::unique_lock<std::mutex> hold(seen.m);
        // The predicate also covers callbacks that came before the wait began. Rows without a
        // cover are handed back too, so the count reaches the number of songs. A timeout leaves
        // only this helper, and the test goes on with its failure recorded.
        ASSERT_TRUE(seen.cv.wait_for(hold, std::chrono::seconds(20),
                                     [&] { return seen.calls >= static_cast<int>(songs.size()); }));
    }
    // A path that never came back is inserted as (0, 0), which reads the same as a row without a
    // cover.
    std::pair<int, uint32_t> row(const std::u16string& path) {
        std::lock_guard<std::mutex> hold(seen.m);
        return seen.rows[path];
    }
    void picture(const std::string& name, uint32_t colour) {
        write_picture(tree.path("sys/" + name), 8, 8, solid(colour));
    }
    // A file that is already gone is no error here.
    void remove(const std::string& name) { std::filesystem::remove(tree.path("sys/" + name)); }

    qn_test::temp_data_root tree;
    handed seen;
    qn_bitmap* templ = nullptr;
    qn_cover_parser* loader = nullptr;
};

TEST_F(ListCoverTest, ScrollingBackServesCachedCoversWithoutTheirFiles) {
    // Three ways to an answer: a picture named like the song, the folder's front picture for
    // x.mp3, and none for the row with an empty path.
    picture("m/One.jpg", 0xFF0000);
    picture("m/Two.bmp", 0x00FF00);
    picture("n/front.png", 0x0000FF);
    const std::vector<song> songs = {{u"a:\\m\\One.mp3", u""}, {u"a:\\m\\Two.mp3", u""},
                                     {u"a:\\n\\x.mp3", u""}, {u"", u""}};
    pass(songs);
    EXPECT_EQ(row(u"a:\\m\\One.mp3"), std::make_pair(1, 0xFF0000u));
    EXPECT_EQ(row(u"a:\\m\\Two.mp3"), std::make_pair(1, 0x00FF00u));
    EXPECT_EQ(row(u"a:\\n\\x.mp3"), std::make_pair(1, 0x0000FFu));
    EXPECT_EQ(row(u"").first, 0);
    // Four rows give three entries: the row without a cover takes no place in the cache.
    EXPECT_EQ(qn_cover_parser_cache_count(loader), 3);
    // The files are gone: only the cache can answer.
    remove("m/One.jpg");
    remove("m/Two.bmp");
    remove("n/front.png");
    pass(songs);
    EXPECT_EQ(row(u"a:\\m\\One.mp3"), std::make_pair(1, 0xFF0000u));
    EXPECT_EQ(row(u"a:\\n\\x.mp3"), std::make_pair(1, 0x0000FFu));
    // Still three, so serving a cover from the cache does not add it a second time.
    EXPECT_EQ(qn_cover_parser_cache_count(loader), 3);
    // Kind 7 drops one cached cover: that song is read again (and now has none).
    qn_cover_parser_request(loader, QN_COVER_REQ_DROP, reinterpret_cast<intptr_t>(u"a:\\m\\One.mp3"), 0);
    pass(songs);
    EXPECT_EQ(row(u"a:\\m\\One.mp3").first, 0);
    EXPECT_EQ(row(u"a:\\m\\Two.mp3"), std::make_pair(1, 0x00FF00u));
    // Only the dropped entry is missing; the failed new read of One.mp3 has not been cached.
    EXPECT_EQ(qn_cover_parser_cache_count(loader), 2);
}

TEST_F(ListCoverTest, TheThirtyThirdCoverPushesOutTheOldest) {
    std::vector<song> all;
    // Two digits each, so no name begins with another song's name.
    auto name = [](int i) { return std::string(i < 10 ? "S0" : "S") + std::to_string(i); };
    for (int i = 0; i < 33; ++i) {
        picture("c/" + name(i) + ".bmp", 0xFF0000);
        const std::string path = "a:\\c\\" + name(i) + ".mp3";
        all.push_back({std::u16string(path.begin(), path.end()), u""});
    }
    // Batches of 8 stay below the nine row targets; a longer pass would be cut and pass() would
    // wait for rows that never come. The 33 songs go as 8, 8, 8, 8 and 1.
    for (size_t i = 0; i < all.size(); i += 8)
        pass(std::vector<song>(all.begin() + i, all.begin() + std::min(all.size(), i + 8)));
    EXPECT_EQ(qn_cover_parser_cache_count(loader), 32);
    for (int i = 0; i < 33; ++i) remove("c/" + name(i) + ".bmp");
    // With the files deleted, a found cover can only come from the cache. Song 0 is asked for
    // first and fails, and that miss must not push out song 1, now the oldest of the 32.
    pass({all[0], all[1], all[32]});
    EXPECT_EQ(row(all[0].path).first, 0);  // pushed out
    EXPECT_EQ(row(all[1].path).first, 1);
    EXPECT_EQ(row(all[32].path).first, 1);
}

TEST_F(ListCoverTest, SongsOfOneAlbumShareACoverOnlyInAnAlbumList) {
    // Folder b holds no picture, so Second.mp3 can get a cover only by sharing the one of
    // First.mp3.
    picture("a/First.jpg", 0x00FF00);
    struct row_case {
        const char* what;
        const char16_t* key;
        const char16_t* album;
        // The found flag expected for Second.mp3: 1 when the album's cover is shared.
        int shared;
    } const rows[] = {
        {"album list", u"album\\X", u"X", 1},
        {"other list", u"music", u"X", 0},
        {"album named like the no-album text", u"album\\No album", u"No album", 0},
        {"empty album", u"album\\", u"", 0},
    };
    for (const row_case& r : rows) {
        SCOPED_TRACE(r.what);
        // Each case starts with a new loader and so an empty cache; a cover cached by an earlier
        // case could otherwise answer. The embedded setting went with the old loader and is made
        // again.
        qn_cover_parser_free(loader);
        loader = qn_cover_parser_init(handed::done, "music_listview", templ, 9);
        qn_cover_parser_request(loader, QN_COVER_REQ_EMBEDDED, 0, 0);
        // First.mp3 comes first in the rows, so its cover is there to share when Second.mp3 is
        // looked up.
        pass({{u"a:\\a\\First.mp3", r.album}, {u"a:\\b\\Second.mp3", r.album}}, r.key);
        EXPECT_EQ(row(u"a:\\a\\First.mp3").first, 1);
        EXPECT_EQ(row(u"a:\\b\\Second.mp3").first, r.shared);
    }
}

TEST_F(ListCoverTest, APictureRowShowsItself) {
    // The row's own picture is blue and the folder's front picture red, so the colour tells which
    // one was used.
    picture("p/Photo.PNG", 0x0000FF);
    picture("p/front.jpg", 0xFF0000);
    pass({{u"a:\\p\\Photo.PNG", u""}});
    EXPECT_EQ(row(u"a:\\p\\Photo.PNG"), std::make_pair(1, 0x0000FFu));
}

// Rows of a folder list that are no song's file hold no embedded picture: folders, playlist
// files, books, and the tracks of a CUE sheet whose audio file is not there are not read as songs
// (no engine answers here, so a song's row would log its failed read).
TEST_F(ListCoverTest, RowsThatAreNoSongFileAreNotReadAsSongs) {
    // Turns embedded pictures back on, which SetUp had turned off; without this no song would be
    // read and the log check would prove nothing.
    qn_cover_parser_request(loader, QN_COVER_REQ_EMBEDDED, 1, 0);
    // The upper-case extension must be recognised as a playlist too.
    tree.write("sys/p/mix.M3U", "#EXTM3U\n");
    tree.write("sys/p/Sub/x.mp3", "x");
    tree.write("sys/p/Tales.txt", "Once upon a time\n");
    tree.write("sys/p/Live.cue", "FILE \"Live.flac\" WAVE\n");
    ::testing::internal::CaptureStdout();
    // A folder row is a path ending in \*. Live.flac is named by the sheet but was never written.
    pass({{u"a:\\p\\Sub\\*", u""},
          {u"a:\\p\\mix.M3U", u""},
          {u"a:\\p\\Tales.txt", u""},
          {u"a:\\p\\Live.flac", u""}});  // the sheet's tracks; its audio file is missing
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("meta star fail"), std::string::npos) << log;
    ::testing::internal::CaptureStdout();
    // The counter-check: a song file that exists does log the failed read, so the silence above
    // means the rows were skipped.
    pass({{u"a:\\p\\Sub\\x.mp3", u""}});
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("meta star fail"), std::string::npos) << "the test reads no song at all";
}

TEST_F(ListCoverTest, StoppedLoaderHandsNothingBackAndRowsStopAtTheTargets) {
    picture("m/One.jpg", 0xFF0000);
    qn_cover_item item{};
    std::u16string(u"a:\\m\\One.mp3").copy(item.path, 259);
    // Twenty pointers to one item are enough, since only the number of rows taken is looked at and
    // no pass runs.
    std::vector<qn_cover_item*> many(20, &item);
    qn_cover_parser_request(loader, QN_COVER_REQ_ROWS, reinterpret_cast<intptr_t>(many.data()), 20);
    EXPECT_EQ(qn_cover_parser_row_count(loader), 9);  // one per row target
    qn_cover_parser_request(loader, QN_COVER_REQ_RUNNING, 0, 0);
    qn_cover_parser_wake(loader);
    // A callback that must not come cannot be waited for, so the test allows a fixed time for a
    // wrong one to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(seen.calls, 0);
    // One.jpg exists, so a pass that had run would have left an entry.
    EXPECT_EQ(qn_cover_parser_cache_count(loader), 0);
}

// Every wake answers the list's cover timer: a pass that ran and one that was stopped both
// leave no timer 20 behind.
TEST_F(ListCoverTest, EachWakeStopsTheListsCoverTimer) {
    picture("m/One.jpg", 0xFF0000);
    // The 60 s period is longer than the 20 s that gone() polls (2000 times 10 ms), so a vanished
    // timer was stopped and did not run out.
    auto armed = [] { qn_timer_set(QN_LISTVIEW_COVER_TIMER, 60000, [](intptr_t, void*) {}, nullptr); };
    auto gone = [] {
        // Polls because pass() returns on the last row's callback, which may come before the
        // loader stops the timer.
        for (int i = 0; i < 2000 && qn_timer_exists(QN_LISTVIEW_COVER_TIMER); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !qn_timer_exists(QN_LISTVIEW_COVER_TIMER);
    };
    armed();
    pass({{u"a:\\m\\One.mp3", u""}});
    EXPECT_TRUE(gone());
    // Armed again, since the first pass has removed the timer; this time the wake finds the loader
    // stopped.
    armed();
    qn_cover_parser_request(loader, QN_COVER_REQ_RUNNING, 0, 0);
    qn_cover_parser_wake(loader);
    EXPECT_TRUE(gone());
}

// The covers one streaming list received, by loader.
struct side {
    // Guards colours; the test thread reads its size while a loader is still adding to it.
    std::mutex m;
    std::vector<uint32_t> colours;
    static void done(qn_cover_parser* p, const char*, qn_cover_item* row) {
        EXPECT_EQ(qn_cover_parser_online(p), 1);
        // Both loaders share this callback and are told apart by address. The test enters a loader
        // in the map before waking it, so this lookup finds an existing key and does not insert
        // from two threads at once.
        auto* s = static_cast<side*>(g_sides[p]);
        // The centre of the 16 x 16 template.
        const qn_rgb c = at(row->target, 8, 8);
        std::lock_guard<std::mutex> hold(s->m);
        s->colours.push_back((c.r > 128 ? 0xFF0000u : 0) | (c.b > 128 ? 0xFFu : 0));
    }
    static inline std::map<qn_cover_parser*, void*> g_sides;
};

// Two loaders of streaming lists download at the same time; each shows its own pictures.
TEST(ListCoverOnline, TwoLoadersDownloadingAtOnceDecodeTheirOwnCovers) {
    qn_test::temp_data_root tree;
    const std::string served = tree.path("served").string();
    // Separate files per row and per loader, so a mix-up between the two downloads shows as a
    // wrong colour.
    for (int i = 0; i < 4; ++i) {
        write_bytes(served + "/r" + std::to_string(i) + ".jpg", jpeg_bytes(64, 64, solid(0xFF0000)));
        write_bytes(served + "/b" + std::to_string(i) + ".jpg", jpeg_bytes(64, 64, solid(0x0000FF)));
    }
    qn_test::HttpTestServer server(served);
    ASSERT_TRUE(server.ok());

    // Declared before the loaders and alive until they are freed, as the callbacks write into
    // them.
    side red, blue;
    qn_bitmap* templ = qn_bitmap_create(16, 16, QN_FORMAT_RGB565);
    // Items and pointers are kept beside their loader because it reads them after the request
    // calls have returned.
    struct loader_rows {
        qn_cover_parser* loader;
        std::vector<qn_cover_item> items;
        std::vector<qn_cover_item*> pointers;
    } loaders[2];
    for (int l = 0; l < 2; ++l) {
        loaders[l].loader = qn_cover_parser_init(side::done, "qobuz_album_listview", templ, 5);
        side::g_sides[loaders[l].loader] = l == 0 ? static_cast<void*>(&red) : &blue;
        // Sized before any address is taken; growing the vector later would leave the stored
        // pointers dangling.
        loaders[l].items.resize(4);
        for (int i = 0; i < 4; ++i) {
            qn_cover_item& item = loaders[l].items[i];
            item = qn_cover_item{};
            const std::string url = server.url((l == 0 ? "/r" : "/b") + std::to_string(i) + ".jpg");
            url.copy(item.picture_text, 259);
            std::u16string(u"qobuz_album").copy(item.list_key, 259);
            // All eight rows carry the same path, so only the picture address and the loader tell
            // their covers apart.
            std::u16string(u"row").copy(item.path, 259);
            loaders[l].pointers.push_back(&item);
        }
        qn_cover_parser_request(loaders[l].loader, QN_COVER_REQ_ONLINE, 1, 0);
        qn_cover_parser_request(loaders[l].loader, QN_COVER_REQ_ROWS,
                                reinterpret_cast<intptr_t>(loaders[l].pointers.data()), 4);
        qn_cover_parser_request(loaders[l].loader, QN_COVER_REQ_RUNNING, 1, 0);
    }
    // Woken only when both are fully set up, so that their downloads overlap.
    for (auto& l : loaders) qn_cover_parser_wake(l.loader);
    for (side* s : {&red, &blue})
        EXPECT_TRUE(eventually([s] {
            std::lock_guard<std::mutex> hold(s->m);
            return s->colours.size() == 4;
        }));
    // Compares the whole list: one blue picture among the red ones fails.
    EXPECT_EQ(red.colours, std::vector<uint32_t>(4, 0xFF0000u));
    EXPECT_EQ(blue.colours, std::vector<uint32_t>(4, 0x0000FFu));
    // Without the cover switch the downloads leave no folder behind.
    EXPECT_FALSE(std::filesystem::exists(tree.path("sys/list_cover")));
    for (auto& l : loaders) qn_cover_parser_free(l.loader);

    // With the cover switch, downloads are kept under a:\list_cover\, named after the row.
    std::filesystem::create_directories(tree.path("sys/list_cover"));
    qn_cover_parser* keeper = qn_cover_parser_init(side::done, "qobuz_album_listview", templ, 5);
    // Set directly in the loader before it runs, so the download of this pass is kept.
    keeper->cover_switch = 1;
    // The new loader may have the address of a freed one; the assignment then replaces the old
    // entry.
    side::g_sides[keeper] = &red;
    red.colours.clear();
    // The items belong to the test, so they can still be copied after their loader was freed.
    qn_cover_item kept = loaders[0].items[0];
    // Longer than the old text "row", so it covers all of it, and the zeroed rest of the array
    // ends the string.
    std::u16string(u"album/../../x").copy(kept.path, 259);
    qn_cover_item* one[] = {&kept};
    qn_cover_parser_request(keeper, QN_COVER_REQ_ONLINE, 1, 0);
    qn_cover_parser_request(keeper, QN_COVER_REQ_ROWS, reinterpret_cast<intptr_t>(one), 1);
    qn_cover_parser_request(keeper, QN_COVER_REQ_RUNNING, 1, 0);
    qn_cover_parser_wake(keeper);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> hold(red.m);
        return red.colours.size() == 1;
    }));
    // Checked straight after the callback, so the file has to be written before the row is handed
    // back. The seven characters of /../../ become seven underscores, and the name stays a single
    // file in the folder.
    EXPECT_TRUE(std::filesystem::exists(tree.path("sys/list_cover/album_______x.jpg")));
    qn_cover_parser_free(keeper);
    // The map is static and would otherwise keep pointers to red and blue after they are gone.
    side::g_sides.clear();
    qn_bitmap_free(templ);
}

TEST(ListCoverNames, OnlineSizesAndKeptFilesStayInTheirFolder) {
    // The larger sizes need the exact key: tidal_playlist gives 160 x 107, but tidal_playlist_x
    // falls back to 80 x 80. With the switch on, tidal_playlist gives 320 x 320.
    struct size_case {
        const char16_t* key;
        int32_t cover_switch, w, h;
    } const sizes[] = {
        {u"tidal_album", 0, 80, 80},        {u"tidal_playlist", 0, 160, 107},
        {u"tidal_playlist_x", 0, 80, 80},   {u"tidal_artists", 0, 160, 160},
        {u"tidal_artists_y", 0, 80, 80},    {u"tidal_playlist", 1, 320, 320},
    };
    for (const size_case& s : sizes) {
        // Starting from 0 makes an output that was never written fail the comparison.
        int32_t w = 0, h = 0;
        qn_cover_online_size(s.key, s.cover_switch, &w, &h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(s.w, s.h)) << s.cover_switch;
    }
    struct name_case {
        const char16_t* path;
        const char16_t* file;
    } const names[] = {
        {u"ab12-cd_34", u"a:\\list_cover\\ab12-cd_34.jpg"},
        {u"..\\..\\z:\\user", u"a:\\list_cover\\______z__user.jpg"},
        {u"/etc/passwd", u"a:\\list_cover\\_etc_passwd.jpg"},
    };
    for (const name_case& n : names) {
        char16_t out[260];
        ASSERT_EQ(qn_list_cover_file(n.path, out), 0);
        EXPECT_EQ(std::u16string(out), std::u16string(n.file));
    }
    char16_t out[260];
    // An empty path has nothing to name a file after and is refused.
    EXPECT_EQ(qn_list_cover_file(u"", out), -1);
    // 300 characters cannot fit the 260-character buffer; the answer is -1, not a shortened name
    // that two rows could share.
    EXPECT_EQ(qn_list_cover_file(std::u16string(300, u'a').c_str(), out), -1);
}

}  // namespace
