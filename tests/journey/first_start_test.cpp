// First start on a card of a thousand songs: the language question, the library update from the
// empty song list and its count, the songs listed by title; a tap plays a song (now playing is
// the now_playing journey).
#include "tests/journey/journey.h"

namespace {

constexpr int kSongs = 1000;

// Screen places of the default theme.
constexpr int kEnglishRowY = 245;      // third row of the language list
constexpr int kUpdateButtonY = 377;    // "Update library" on the empty song list
constexpr int kThirdSongRowY = 265;    // third song of the list, by title
constexpr int kDialog[] = {24, 140, 312, 200};  // the update dialog

}  // namespace

TEST(Journey, FirstStart) {
    qn_journey::tree tree("first_start");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_bulk_music(kSongs));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());

    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    const qn_test::image language = p.shot("language");
    p.tap(180, kEnglishRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    const qn_test::image empty = p.shot("empty_library");
    EXPECT_GT(qn_journey::changed_pixels(language, empty, 0, 80, 360, 400), 10000);

    p.tap(180, kUpdateButtonY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_music_update"));
    // Every song is read, none is lost.
    ASSERT_TRUE(p.wait_log("library update: " + std::to_string(kSongs) +
                           " files read, 0 kept, 0 failed"));
    // Once the songs are saved the dialog shows how many the library holds and closes by itself
    // a moment later: pictures until it is gone; the last one taken while it was open shows it.
    qn_test::image counted;
    size_t removed = std::string::npos;
    for (int i = 0; i < 600 && removed == std::string::npos; ++i) {
        qn_test::image img = p.shot("update", 100);
        const std::string log = p.log();
        removed = log.find("remove wmtview=vg_dialog_music_update");
        if (removed == std::string::npos || removed > log.rfind("script: shot")) counted = img;
    }
    ASSERT_NE(removed, std::string::npos);
    ASSERT_FALSE(counted.pixels.empty());
    qn_test::write_png((tree.shots() / "run_update_count.png").string(), counted);
    EXPECT_GT(qn_journey::changed_pixels(empty, counted, kDialog[0], kDialog[1], kDialog[2],
                                         kDialog[3]),
              10000);
    // The song list comes back after the dialog (the pictures above leave the cursor before
    // both lines).
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_music_update"));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    ASSERT_TRUE(p.settle()) << "the song list's rows never came to rest";
    const qn_test::image songs = p.shot("songs");
    // Rows of titles and artists where the empty-library notice was.
    EXPECT_GT(qn_journey::changed_pixels(empty, songs, 0, 120, 360, 360), 10000);

    p.tap(120, kThirdSongRowY);
    ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\Music\\Artist 01\\Album 001\\03 Track 0003.flac"));
    EXPECT_EQ(p.quit(), 0);
    EXPECT_EQ(p.log().find("no enough timer to used"), std::string::npos);
}
