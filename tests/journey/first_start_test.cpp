// First start: the language question, the library update from the empty song list, the songs
// listed; a tap plays a song, and now playing shows it with its time moving.
#include "tests/journey/journey.h"

namespace {

// Screen places of the default theme.
constexpr int kEnglishRowY = 245;      // third row of the language list
constexpr int kUpdateButtonY = 377;    // "Update library" on the empty song list
constexpr int kMorningRoadRowY = 265;  // third song of the list, by title
constexpr int kElapsed[] = {20, 405, 60, 22};  // now playing: the elapsed time

}  // namespace

TEST(Journey, FirstStart) {
    qn_journey::tree tree("first_start");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(20.0));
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
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    const qn_test::image songs = p.shot("songs");
    // Six rows of titles and artists where the empty-library notice was.
    EXPECT_GT(qn_journey::changed_pixels(empty, songs, 0, 120, 360, 360), 10000);

    p.tap(120, kMorningRoadRowY);
    ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\Music\\Aria Vale\\First Light\\01 Morning Road.flac"));
    ASSERT_TRUE(p.wait_log("av player source change."));
    // Now playing lies to the right of the lists: a swipe to the left brings it.
    p.send("drag 300 300 40 300 300 8");
    p.send("wait 1200");
    const qn_test::image first = p.shot("now_playing");
    p.send("wait 2200");
    const qn_test::image later = p.shot("now_playing_later");
    EXPECT_GT(qn_journey::drawn_pixels(first, 20, 40, 320, 250), 20000) << "no cover drawn";
    EXPECT_GT(qn_journey::changed_pixels(first, later, kElapsed[0], kElapsed[1], kElapsed[2],
                                         kElapsed[3]),
              0)
        << "the elapsed time did not move";
    EXPECT_EQ(p.quit(), 0);
    EXPECT_EQ(p.log().find("no enough timer to used"), std::string::npos);
}
