// A song that cannot play: an album whose one song is a FLAC file with its header whole and its
// frames damaged, played in repeat all. The player opens it once, shows that the song cannot be
// played and stops, with now playing showing it stopped; it does not open the file again, nor
// put the song in the history. With resume on, the next start tries it once more and stops the
// same way before any touch. Beside other songs, a song tapped while the notice is up plays, and
// the one after it is not opened in its place. The play/pause key during the notice keeps the
// player stopped on the failed song, and play then goes on past it.
#include <optional>
#include <string>

#include "tests/journey/albums.h"
#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

constexpr int kFirstSongY = 120;  // the album's songs under its title bar
constexpr int kNotice[] = {24, 168, 312, 144};
constexpr int kTitleLine[] = {20, 338, 200, 24};  // now playing: the song's title
constexpr const char* kOpened = "av_open file a:\\Music\\Broken\\Static.flac";
constexpr const char* kHistory = "qn_update_history_table a:\\Music\\Broken\\Static.flac";
constexpr const char* kNoticeShown = "create wmtview=vg_dialog_song_nosupport";
constexpr const char* kNoticeGone = "remove wmtview=vg_dialog_song_nosupport";
constexpr const char* kGaveUp = "qn_music_player_post 10 0x3";  // STOPPED, given up

// From the song played (or resumed) on: the notice comes, the player stops and the notice goes
// by its own time-out. False when a step's line did not come. The player gives up after its
// pause after the failure and the notice comes and times out on another thread: the give-up
// may come before the notice, while it shows or after it went.
bool notice_comes_and_goes(qn_journey::player& p, qn_test::image* notice) {
    const int first = p.wait_log_any({kNoticeShown, kGaveUp});
    if (first < 0 || (first == 1 && !p.wait_log(kNoticeShown))) return false;
    *notice = p.shot("notice");
    return first == 1 ? p.wait_log(kNoticeGone) : p.wait_log_all({kGaveUp, kNoticeGone});
}

}  // namespace

TEST(Journey, UnplayableSongStopsWithANotice) {
    qn_journey::tree tree("unplayable_song");
    ASSERT_TRUE(tree.staged());
    const auto folder = tree.data("sys/Music/Broken");
    qn_journey::fs::create_directories(folder);
    const std::string song = (folder / "Static.flac").string();
    ASSERT_TRUE(qn_test::write_damaged_flac(song, 30.0));
    qn_test::media_tags tags;
    tags.title = "Static";
    tags.artist = "Noise Band";
    tags.album = "Broken Frames";
    ASSERT_TRUE(qn_test::write_tags(song, "flac", tags));
    {
        qn_journey::player p(tree, "tap");
        ASSERT_TRUE(qn_journey::open_library(p));
        ASSERT_TRUE(qn_journey::set_resume_track_and_position(p));
        p.send("settle 300");
        qn_journey::leave_play_settings(p);
        p.send("settle 300");
        ASSERT_TRUE(qn_journey::choose_play_mode(p, 297));  // Repeat all, the fourth choice
        ASSERT_TRUE(qn_journey::open_first_album(p));
        const qn_test::image songs = p.shot("album_songs");
        const size_t from = p.log().size();
        p.mark();
        p.tap(150, kFirstSongY);
        qn_test::image notice;
        ASSERT_TRUE(notice_comes_and_goes(p, &notice));
        EXPECT_GT(qn_journey::changed_pixels(songs, notice, kNotice[0], kNotice[1], kNotice[2],
                                             kNotice[3]),
                  3000)
            << "no notice on screen";
        p.press(27);  // Back to the albums, then now playing beside them
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_songs_of_an_album\n"));
        p.send("settle 300");
        p.send(qn_journey::kToNowPlaying);
        const qn_test::image stopped = p.shot("now_playing_stopped");
        // The song it stopped on, not an empty player (the play key shows the play mark).
        EXPECT_GT(qn_journey::drawn_pixels(stopped, kTitleLine[0], kTitleLine[1], kTitleLine[2],
                                           kTitleLine[3]),
                  50)
            << "now playing shows no song";
        const std::string log = p.log().substr(from);
        EXPECT_EQ(qn_journey::occurrences(log, kOpened), 1) << "the song was opened again";
        EXPECT_EQ(qn_journey::occurrences(log, kHistory), 0) << "played nothing, yet history";
        EXPECT_EQ(p.quit(), 0);
    }
    // Resume on: the next start opens the song by itself, once.
    qn_journey::player p(tree, "resume");
    ASSERT_TRUE(p.wait_log("qn_play_list_item "));
    qn_test::image notice;
    ASSERT_TRUE(notice_comes_and_goes(p, &notice));
    const qn_test::image stopped = p.shot("resumed_stopped");
    EXPECT_GT(qn_journey::drawn_pixels(stopped, kTitleLine[0], kTitleLine[1], kTitleLine[2],
                                       kTitleLine[3]),
              50)
        << "now playing shows no song";
    const std::string log = p.log();
    EXPECT_EQ(qn_journey::occurrences(log, kOpened), 1) << "the song was opened again";
    EXPECT_EQ(qn_journey::occurrences(log, kHistory), 0) << "played nothing, yet history";
    EXPECT_EQ(p.quit(), 0);
}

TEST(Journey, ASongTappedDuringTheNoticeIsTheOneThatPlays) {
    // An album of a song that cannot play and two that play, in order. The failed song's notice
    // is closed by a tap and the song after it tapped, inside the pause before the player would
    // step on by itself: that song plays, once, to its end before the next one opens (the step
    // after the pause would have opened the next one over it).
    qn_journey::tree tree("unplayable_song_choice");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(qn_journey::write_mixed_album(tree));
    constexpr int kSecondSongY = kFirstSongY + 64;
    constexpr int kBelowRowsY = kFirstSongY + 4 * 64;
    constexpr const char* kChosen = "av_open file a:\\Music\\Mixed\\02 Daylight.flac";
    constexpr const char* kChosenStarts =
        "qn_update_history_table a:\\Music\\Mixed\\02 Daylight.flac";
    constexpr const char* kAfter = "av_open file a:\\Music\\Mixed\\03 Evening.flac";
    constexpr const char* kDropped = "step after a failure dropped";
    constexpr const char* kAnyStep = "qn_music_player_post 2 0x";  // NEXT
    // The pause after the failure lasts until the choice: the journey taps at its own pace.
    std::optional<qn_journey::scoped_env> pause(std::in_place, "QN_FAILURE_PAUSE_MS", "600000");
    qn_journey::player p(tree, "choice");
    pause.reset();
    ASSERT_TRUE(qn_journey::open_library(p));
    ASSERT_TRUE(qn_journey::open_first_album(p));
    const qn_test::image songs = p.shot("album_songs");
    // The notice closed by a tap below the rows, then the song after the failed one tapped,
    // inside the pause (made long for this run) before the player would step on by itself.
    p.mark();
    p.tap(150, kFirstSongY);
    ASSERT_TRUE(p.wait_log(kNoticeShown));
    p.tap(180, kBelowRowsY);
    ASSERT_TRUE(p.settle());
    const size_t tapped = p.log().size();
    p.send("log chosen");
    p.tap(150, kSecondSongY);
    // The chosen song starts, and no step of the player's own came before it.
    const bool chosen = p.wait_log(kChosenStarts);
    EXPECT_EQ(qn_journey::count_between(p.log(), "script: chosen", kChosenStarts, kAnyStep), 0)
        << "the player stepped past the failed song in spite of the tap";
    ASSERT_TRUE(chosen);
    // The chosen song plays: its row is marked, the others are as they were.
    const qn_test::image playing = p.shot("chosen_song_playing");
    const auto row_changed = [&](int y) {
        return qn_journey::changed_pixels(songs, playing, 0, y - 32, 360, 64);
    };
    EXPECT_GT(row_changed(kSecondSongY), 300) << "the chosen song is not marked as playing";
    EXPECT_EQ(row_changed(kFirstSongY), 0);
    EXPECT_EQ(row_changed(kSecondSongY + 64), 0);
    // It opened once and ended before the song after it opened.
    ASSERT_TRUE(p.wait_log(kAfter));
    // The step the pause held was dropped: the engine's thread logs it, before or after any of
    // the player's lines above.
    EXPECT_TRUE(p.wait_log_since(tapped, kDropped));
    // (The player's thread may open it before the engine's thread logs the dropped step.)
    const std::string log = p.log();
    EXPECT_EQ(qn_journey::count_between(log, "script: chosen", kAfter, kChosen), 1);
    EXPECT_EQ(qn_journey::count_between(log, "script: chosen", kAfter, "av player eos."), 1)
        << "the song after the chosen one opened before the chosen one ended";
    EXPECT_EQ(p.quit(), 0);
}

TEST(Journey, ThePlayKeyDuringTheNoticeStopsOnTheFailedSong) {
    // The album of a song that cannot play and two that play, in order. The play/pause key
    // pressed while the failed song's notice shows keeps the player stopped on it: the song after
    // it does not open. The next press of play goes on past it, to the song after.
    qn_journey::tree tree("unplayable_song_play_key");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(qn_journey::write_mixed_album(tree));
    constexpr int kPlayKey = 13;
    constexpr const char* kFailed = "av_open file a:\\Music\\Mixed\\01 Crackle.flac";
    constexpr const char* kNext = "av_open file a:\\Music\\Mixed\\02 Daylight.flac";
    constexpr const char* kNextStarts =
        "qn_update_history_table a:\\Music\\Mixed\\02 Daylight.flac";
    constexpr const char* kStopped = "stopped on the failed song";
    constexpr const char* kDropped = "step after a failure dropped";
    // The pause after the failure lasts until the key: the journey presses it at its own pace.
    std::optional<qn_journey::scoped_env> pause(std::in_place, "QN_FAILURE_PAUSE_MS", "600000");
    qn_journey::player p(tree, "play_key");
    pause.reset();
    ASSERT_TRUE(qn_journey::open_library(p));
    ASSERT_TRUE(qn_journey::open_first_album(p));
    p.send("settle 300");
    p.mark();
    p.tap(150, kFirstSongY);
    ASSERT_TRUE(p.wait_log(kNoticeShown));
    p.send("log play key");
    p.press(kPlayKey);
    // The step dropped (the engine's thread) and the notice gone by its own time-out (the GUI
    // thread), in either order; the player stays stopped on the failed song.
    ASSERT_TRUE(p.wait_log_all({kDropped, kNoticeGone}));
    ASSERT_TRUE(p.settle());
    p.send("log play again");
    p.shot("stopped_on_failed_song");
    {
        const std::string log = p.log();
        EXPECT_EQ(qn_journey::count_between(log, "script: play key", "script: play again",
                                            kStopped),
                  1);
        EXPECT_EQ(qn_journey::count_between(log, "script: play key", "script: play again", kNext),
                  0)
            << "the song after the failed one opened in spite of the key";
        EXPECT_EQ(qn_journey::count_between(log, "script: play key", "script: play again",
                                            "qn_music_player_post 2 0x"),
                  0)
            << "a step past the failed song";
    }
    // Play goes on past the failed song.
    p.press(kPlayKey);
    ASSERT_TRUE(p.wait_log(kNextStarts));
    const std::string log = p.log();
    EXPECT_EQ(qn_journey::occurrences(log, kFailed), 1) << "the failed song was opened again";
    EXPECT_EQ(qn_journey::count_between(log, "script: play again", kNextStarts, kNext), 1);
    EXPECT_EQ(p.quit(), 0);
}
