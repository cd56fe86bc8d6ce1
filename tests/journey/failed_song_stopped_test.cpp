// A song that cannot play, in an album beside two that play: the play/pause key pressed while
// its notice shows stops the player on it, and the notice, for the rest of its second, no longer
// says that the next song plays. A tap on the failed song then opens that song again (it fails
// again, with its notice), not the song after it.
#include <optional>

#include "tests/journey/albums.h"
#include "tests/journey/journey.h"

namespace {

constexpr int kFailedSongY = 120;  // the album's first song, under its title bar
constexpr int kPlayKey = 13;
// The notice, and its line that says (while a next song follows) that it plays.
constexpr int kNotice[] = {24, 168, 312, 144};
constexpr int kNextLine[] = {40, 248, 280, 32};
constexpr const char* kFailedOpened = "av_open file a:\\Music\\Mixed\\01 Crackle.flac";
constexpr const char* kNextOpened = "av_open file a:\\Music\\Mixed\\02 Daylight.flac";
constexpr const char* kNoticeShown = "create wmtview=vg_dialog_song_nosupport";
constexpr const char* kNoticeGone = "remove wmtview=vg_dialog_song_nosupport";
constexpr const char* kNoNextSong = "song_nosupport: stopped on the song, no next song announced";

}  // namespace

TEST(Journey, TheFailedSongStoppedOnIsNoLongerFollowedAndATapOpensIt) {
    qn_journey::tree tree("failed_song_stopped");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(qn_journey::write_mixed_album(tree));
    // The pause after the failure lasts until the key: the journey presses it at its own pace.
    std::optional<qn_journey::scoped_env> pause(std::in_place, "QN_FAILURE_PAUSE_MS", "600000");
    qn_journey::player p(tree, "stopped");
    pause.reset();
    ASSERT_TRUE(qn_journey::open_library(p));
    ASSERT_TRUE(qn_journey::open_first_album(p));
    const qn_test::image songs = p.shot("album_songs");

    // The notice lasts a second: a busy machine may take its picture after it went. The road is
    // walked again then, from a tap on the failed song, the player stopped on it.
    bool seen = false;
    for (int walk = 0; walk < 3 && !seen; ++walk) {
        SCOPED_TRACE(walk);
        p.mark();
        p.tap(150, kFailedSongY);
        ASSERT_TRUE(p.wait_log(kNoticeShown));
        p.mark();
        p.press(kPlayKey);
        ASSERT_TRUE(p.wait_log(kNoNextSong));
        const qn_test::image notice = p.shot("stopped_notice_" + std::to_string(walk), 100);
        seen = qn_journey::changed_pixels(songs, notice, kNotice[0], kNotice[1], kNotice[2],
                                          kNotice[3]) > 3000;
        if (seen) {
            EXPECT_EQ(qn_journey::drawn_pixels(notice, kNextLine[0], kNextLine[1], kNextLine[2],
                                               kNextLine[3]),
                      0)
                << "the notice still announces the next song";
        }
        // Stopped on the failed song: its notice goes by its own time-out (also while the
        // picture waited: the harness still finds that line).
        ASSERT_TRUE(p.wait_log(kNoticeGone));
        ASSERT_TRUE(p.settle());
    }
    EXPECT_TRUE(seen) << "no picture of the notice in three walks";

    // A tap on the failed song opens it again, not the song after it.
    p.mark();
    p.tap(150, kFailedSongY);
    ASSERT_EQ(p.wait_log_any({kFailedOpened, kNextOpened}), 0) << "the song after it opened";
    ASSERT_TRUE(p.wait_log(kNoticeShown));
    p.shot("tapped_again");
    EXPECT_EQ(qn_journey::occurrences(p.log(), kNextOpened), 0);
    EXPECT_EQ(p.quit(), 0);
}
