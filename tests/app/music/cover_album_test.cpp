// The album cover loader on generated song folders: the folder picture rules, the embedded
// picture (and the signal that skips it), the same song asked twice, the bright flag, and a
// loader freed in the middle of a run.
#include <condition_variable>
#include <mutex>

#include "app/music/cover_private.h"
#include "app/music/music.h"
#include "tests/app/music/cover_fixture.h"
#include "tests/app/music/music_fixture.h"
#include "tests/support/media_fixtures.h"

namespace {

using namespace cover_test;

// Builds song folders in a temporary tree, asks for their covers and judges the answer by pixels,
// state and callback. The first two tests call the folder search directly. The others share a
// fixture in which a request stores the song and a signal starts the run; the loader's thread then
// reports through the callback. Checks therefore wait for the report first and for the loader's
// state after it, where 1 is a run in progress, 2 no picture and 3 a picture.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

TEST(CoverFolderPicture, NamedAfterTheSongFirstThenFrontCoverFolder) {
    struct row {
        const char* what;
        std::vector<const char*> files;
        const char16_t* expected;  // under a:\m\, or null for none
    } const rows[] = {
        {"song name wins", {"front.png", "Song.jpg"}, u"Song.jpg"},
        {"cover before folder", {"Folder.JPG", "cover.bmp"}, u"cover.bmp"},
        {"front before cover", {"cover.bmp", "FRONT.jpeg"}, u"FRONT.jpeg"},
        {"a shorter name counts", {"cov.png"}, u"cov.png"},
        {"other pictures and kinds do not", {"back.jpg", "cover.gif", "Song.txt"}, nullptr},
        {"a folder named like a picture is skipped", {"Song.jpg/"}, nullptr},
    };
    // The ranking shown is song name, front, cover, folder, with case ignored. A shortened word
    // such as cov also matches, while gif is not an accepted kind.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_test::temp_data_root tree;
        // A trailing slash in the table makes a folder instead of a file. The content x is no
        // picture, so the search must be going by names alone.
        for (const char* f : r.files) {
            const std::string name(f);
            if (name.back() == '/')
                std::filesystem::create_directories(tree.path("sys/m/" + name));
            else
                tree.write("sys/m/" + name, "x");
        }
        char16_t out[260];
        const int32_t found = qn_cover_find_folder_picture(u"a:\\m\\Song.flac", out);
        if (r.expected == nullptr) {
            EXPECT_EQ(found, 0);
            continue;
        }
        ASSERT_EQ(found, 1);
        EXPECT_EQ(std::u16string(out), std::u16string(u"a:\\m\\") + r.expected);
    }
    char16_t out[260];
    // Song paths without a folder give 0.
    EXPECT_EQ(qn_cover_find_folder_picture(u" ", out), 0);
    EXPECT_EQ(qn_cover_find_folder_picture(u"", out), 0);
}

TEST(CoverFolderPicture, StopTestEndsTheSearchAtTheNextEntry) {
    qn_test::temp_data_root tree;
    for (const char* f : {"a.txt", "b.txt", "c.txt", "front.jpg"}) tree.write(std::string("sys/m/") + f, "x");
    int asked = 0;
    // The first question is answered false and the second true, so the search ends with asked at
    // 2. It must return 0 in whatever order the folder lists front.jpg.
    auto stop = [](void* user) { return ++*static_cast<int*>(user) > 1; };
    char16_t out[260];
    EXPECT_EQ(cover_find_folder_picture(u"a:\\m\\Song.flac", out, stop, &asked), 0);
    EXPECT_EQ(asked, 2);
}

// Records the callbacks of one loader.
struct reports {
    // Guards the fields below, which the loader's thread writes while the test waits.
    std::mutex m;
    std::condition_variable cv;
    int calls = 0, found = -1, bright = -1;
    std::u16string path;
    // Static, so it can be passed as a plain function pointer; the object itself travels in user.
    static void done(qn_album_cover*, const char16_t* path, int32_t found, int32_t bright,
                     void* user) {
        auto* r = static_cast<reports*>(user);
        std::lock_guard<std::mutex> hold(r->m);
        ++r->calls;
        r->found = found;
        r->bright = bright;
        r->path = path;
        r->cv.notify_all();
    }
    // n is the total since the object was made, not a number of new calls. A report that arrives
    // before the wait begins still counts, and after 20 seconds the result is false.
    bool wait_calls(int n) {
        std::unique_lock<std::mutex> hold(m);
        return cv.wait_for(hold, std::chrono::seconds(20), [&] { return calls >= n; });
    }
};

class AlbumCoverTest : public music_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        target = qn_bitmap_create(32, 32, QN_FORMAT_RGB565);
        loader = qn_album_cover_init();
        ASSERT_NE(loader, nullptr);
        qn_bitmap* none = nullptr;
        // A new loader already answers 3, before any song was asked for.
        EXPECT_EQ(qn_album_cover_get_result(loader, &none), 3);
    }
    void TearDown() override {
        // The loader goes before the bitmap, because its thread may still be drawing into the
        // target.
        EXPECT_EQ(qn_album_cover_free(loader), 0);
        qn_bitmap_free(target);
        PlayerTest::TearDown();
    }
    // Asks for a song's cover and waits for the report.
    void look_up(const char16_t* song, int32_t skip = 0) {
        // Taken before the request, so the report of this run is the one waited for.
        const int before = seen.calls;
        ASSERT_EQ(qn_album_cover_request(loader, "", song, target, reports::done, &seen), 0);
        qn_album_cover_signal(loader, skip);
        ASSERT_TRUE(seen.wait_calls(before + 1));
        // The report can arrive before the state has settled, so a check of the state straight
        // after it could fail.
        ASSERT_TRUE(eventually([&] { return qn_album_cover_state() != 1 && qn_album_cover_state() != 0; }));
    }

    qn_bitmap* target = nullptr;
    qn_album_cover* loader = nullptr;
    reports seen;
};

TEST_F(AlbumCoverTest, FolderPictureFillsTheTargetAndSameSongAnswersMinus3) {
    write_picture(tree.path("sys/m/Song.jpg"), 40, 40, solid(kRed));
    write_picture(tree.path("sys/m/front.png"), 40, 40, solid(kBlue));
    ASSERT_EQ(qn_album_cover_request(loader, "", u"a:\\m\\Song.flac", target, reports::done, &seen), 0);
    // The first request has not been signalled yet, so the same song is turned away with -3 and a
    // single report follows.
    EXPECT_EQ(qn_album_cover_request(loader, "", u"a:\\m\\Song.flac", target, reports::done, &seen), -3);
    qn_album_cover_signal(loader, 0);
    ASSERT_TRUE(seen.wait_calls(1));
    ASSERT_TRUE(eventually([&] { return qn_album_cover_state() == 3; }));
    EXPECT_EQ(seen.found, 1);
    EXPECT_EQ(seen.path, u"a:\\m\\Song.flac");
    // Red shows that Song.jpg won over the blue front.png. JPEG is lossy, hence a threshold
    // instead of an exact value.
    EXPECT_GT(at(target, 16, 16).r, 200u);
    qn_bitmap* result = nullptr;
    EXPECT_EQ(qn_album_cover_get_result(loader, &result), 3);
    // The result is the caller's own bitmap, not a copy.
    EXPECT_EQ(result, target);
    // Once the run has finished, the same song may be asked for again.
    look_up(u"a:\\m\\Song.flac");
    EXPECT_EQ(seen.calls, 2);
    // No picture anywhere: state 2, found 0, the target keeps its pixels.
    // A newer song replaces one that was asked for but not started.
    ASSERT_EQ(qn_album_cover_request(loader, "", u"a:\\x\\Old.flac", target, reports::done, &seen), 0);
    EXPECT_EQ(qn_album_cover_request(loader, "", u"a:\\m\\Song.flac", target, reports::done, &seen), -2);
    qn_album_cover_signal(loader, 0);
    // The third report in total: the replaced Old.flac never gets one.
    ASSERT_TRUE(seen.wait_calls(3));
    EXPECT_EQ(seen.path, u"a:\\m\\Song.flac");
    ASSERT_TRUE(eventually([&] { return qn_album_cover_state() == 3; }));
    look_up(u"a:\\empty\\Other.flac");
    EXPECT_EQ(seen.found, 0);
    EXPECT_EQ(qn_album_cover_state(), 2);
    // Still red from the earlier song, so the found flag, not the pixels, tells whether there is a
    // cover.
    EXPECT_GT(at(target, 16, 16).r, 200u);
    EXPECT_EQ(qn_album_cover_get_result(loader, &result), 2);
    EXPECT_EQ(result, nullptr);
}

TEST_F(AlbumCoverTest, BrightFlagAbove128) {
    // One sample in four of a lighter grey lifts 128 to 129 (the picture is decoded 1:1).
    const uint32_t grey = 0x848484, lighter = 0x908090;
    write_picture(tree.path("sys/a/front.bmp"), 32, 32, solid(grey));
    // The lighter pixels are 4 by 4 = 16 of 1024. On a grid of every fourth row and column, 8 by 8
    // = 64 samples, they are one in four.
    write_picture(tree.path("sys/b/front.bmp"), 32, 32,
                  [&](int x, int y) { return x % 8 == 0 && y % 8 == 0 ? lighter : grey; });
    struct row {
        const char16_t* song;
        int32_t luma, bright;
    } const rows[] = {{u"a:\\a\\s.flac", 128, 0}, {u"a:\\b\\s.flac", 129, 1}};
    for (const row& r : rows) {
        look_up(r.song);
        EXPECT_EQ(qn_bitmap_average_luma(target), r.luma);
        // The limit itself is not bright: 128 gives 0 and 129 gives 1.
        EXPECT_EQ(seen.bright, r.bright);
    }
}

TEST_F(AlbumCoverTest, EmbeddedPictureUnlessSignalledToSkipIt) {
    setenv("QN_AUDIO_SINK", "silent", 1);
    qn_audio_recorder_remove();
    ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    const std::string song = tree.path("sys/e/Track.flac").string();
    std::filesystem::create_directories(tree.path("sys/e"));
    ASSERT_TRUE(qn_test::write_tone(song, "flac", {.seconds = 0.2}));
    qn_test::media_tags tags;
    tags.cover = jpeg_bytes(64, 64, solid(kGreen));
    ASSERT_TRUE(qn_test::write_tags(song, "flac", tags));
    ASSERT_EQ(qn_track_info_read(u"a:\\e\\Track.flac", qn_music_player_get_song_info(), 0), 0);
    // The song info must hold the embedded picture before the lookup; otherwise a failure below
    // would not point at the loader.
    ASSERT_GT(qn_music_player_get_song_info()->picture_size, 0u);

    look_up(u"a:\\e\\Track.flac");
    EXPECT_EQ(seen.found, 1);
    EXPECT_GT(at(target, 16, 16).g, 200u);
    // The folder has no picture file, so skipping the embedded one leaves nothing to find.
    look_up(u"a:\\e\\Track.flac", 1);
    EXPECT_EQ(seen.found, 0);
    EXPECT_EQ(qn_album_cover_state(), 2);
    sa_library_unload();
}

TEST_F(AlbumCoverTest, FreeDuringARunReturnsAfterTheThreadEnded) {
    write_picture(tree.path("sys/m/front.bmp"), 40, 40, solid(kRed));
    qn_music_player_set_busy(1);  // the run waits for the player's track opening
    ASSERT_EQ(qn_album_cover_request(loader, "", u"a:\\m\\Song.flac", target, reports::done, &seen), 0);
    qn_album_cover_signal(loader, 0);
    ASSERT_TRUE(eventually([&] { return qn_album_cover_state() == 1; }));
    // The player is still marked busy, so the free has to end the waiting run itself.
    EXPECT_EQ(qn_album_cover_free(loader), 0);
    // TearDown frees a loader, so a new one takes the place of the freed one.
    loader = qn_album_cover_init();
    qn_music_player_clear_busy();
    // A thread that outlived the free could go on once the player is no longer busy, and would
    // show up here as a call.
    EXPECT_EQ(seen.calls, 0);  // the replaced run was not reported
    EXPECT_EQ(qn_album_cover_free(nullptr), -1);
    EXPECT_EQ(qn_album_cover_request(nullptr, "", u"x", target, nullptr, nullptr), -1);
}

}  // namespace
