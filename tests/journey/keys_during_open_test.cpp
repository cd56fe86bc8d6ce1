// Keys while a song opens: in repeat all, an album of six songs, the fifth of them a file that
// cannot be played. The first song plays; the damaged one is tapped and, while it is still being
// opened (held there for this run until the next choice), the play key is pressed and the third
// song tapped: the third song plays, not the one after it, and next then goes on from there.
#include <optional>
#include <string>
#include <vector>

#include "tests/journey/albums.h"
#include "tests/journey/journey.h"

namespace {

constexpr int kFirstSongY = 120;  // the album's songs under its title bar, a row each 64
constexpr int kRowHeight = 64;
constexpr int kPlayKey = 13;
constexpr int kNextKey = 40;  // Down
// The album's songs as its list shows them: Mix 04 is not there, and Mix 06 cannot be played.
const char* const kTitles[] = {"Mix 01", "Mix 02", "Mix 03", "Mix 05", "Mix 06", "Mix 07"};
constexpr int kDamaged = 4;

std::string path_of(int row) { return std::string("a:\\Music\\Mixes\\") + kTitles[row] + ".flac"; }
std::string opened(int row) { return "av_open file " + path_of(row); }
std::string starts(int row) { return "qn_update_history_table " + path_of(row); }
int row_y(int row) { return kFirstSongY + row * kRowHeight; }

// The album's song list moved its playing mark to a row (the row's number follows).
const std::string kMarkTo = "vg_listview_songs_of_an_album: playing mark to row ";
constexpr const char* kNoticeShown = "create wmtview=vg_dialog_song_nosupport";
constexpr const char* kNoticeGone = "remove wmtview=vg_dialog_song_nosupport";

// The damaged song's failure shows only when the engine reports it before the tapped song's open
// lets the damaged one go: its notice then comes and goes by its own time-out. A picture taken
// once no notice that came after byte `since` of the log is up (again, when one came meanwhile).
qn_test::image shot_without_notice(qn_journey::player& p, size_t since, const std::string& name) {
    const auto came = [&] { return p.log().find(kNoticeShown, since) != std::string::npos; };
    qn_test::image picture;
    for (int i = 0; i < 2; ++i) {
        const bool before = came();
        if (before && !(p.wait_log_since(since, kNoticeGone) && p.settle())) return {};
        picture = p.shot(name);
        if (before || !came()) break;
    }
    return picture;
}

}  // namespace

TEST(Journey, ATapAfterThePlayKeyDuringAnOpenPlaysTheSongTapped) {
    qn_journey::tree tree("keys_during_open");
    ASSERT_TRUE(tree.staged());
    std::vector<qn_journey::album_song> album;
    for (int i = 0; i < 6; ++i) album.push_back({kTitles[i], i == kDamaged});
    ASSERT_TRUE(qn_journey::write_album(tree, "Mixes", "Night Mixes", album, false, 60.0));
    // The damaged song's open waits until the next song is chosen: the journey presses the key
    // while it is under way, at its own pace.
    std::optional<qn_journey::scoped_env> hold(std::in_place, "QN_HOLD_OPEN", "Mix 06.flac");
    qn_journey::player p(tree, "keys");
    hold.reset();
    ASSERT_TRUE(qn_journey::open_library(p));
    ASSERT_TRUE(qn_journey::choose_play_mode(p, 297));  // Repeat all, the fourth choice
    ASSERT_TRUE(qn_journey::open_first_album(p));
    const qn_test::image songs = p.shot("album_songs");

    p.tap(150, row_y(0));
    ASSERT_TRUE(p.wait_log(starts(0)));
    ASSERT_TRUE(p.settle());
    p.tap(150, row_y(kDamaged));
    ASSERT_TRUE(p.wait_log("open held until a choice: " + path_of(kDamaged)));
    p.send("log play key");
    p.press(kPlayKey);
    ASSERT_TRUE(p.wait_log("qn_music_player_post 5 0x0"));  // play/pause, nothing playing
    const size_t tapped = p.log().size();
    p.tap(150, row_y(2));
    const int first = p.wait_log_any({starts(2), opened(3)});
    EXPECT_EQ(first, 0) << "the song after the one tapped opened";
    ASSERT_TRUE(first == 0 || p.wait_log(starts(2)));
    // Its row marked once its audio came: the mark moves after the history line, by way of the
    // broadcast thread.
    ASSERT_TRUE(p.wait_log(kMarkTo + std::to_string(2) + "\n"));

    // The song tapped plays: its row is marked, the one after it is as it was.
    const qn_test::image playing = shot_without_notice(p, tapped, "tapped_song_playing");
    const auto row_changed = [&](int row) {
        return qn_journey::changed_pixels(songs, playing, 0, row_y(row) - 32, 360, 64);
    };
    EXPECT_GT(row_changed(2), 300) << "the song tapped is not marked as playing";
    EXPECT_EQ(row_changed(3), 0);
    {
        const std::string log = p.log();
        EXPECT_EQ(qn_journey::occurrences(log, opened(kDamaged)), 1);
        EXPECT_EQ(qn_journey::count_between(log, "script: play key", starts(2), opened(2)), 1);
    }

    // Next goes on from the song tapped.
    p.press(kNextKey);
    ASSERT_TRUE(p.wait_log(starts(3)));
    ASSERT_TRUE(p.wait_log(kMarkTo + std::to_string(3) + "\n"));
    const qn_test::image next = p.shot("next_song_playing");
    EXPECT_GT(qn_journey::changed_pixels(songs, next, 0, row_y(3) - 32, 360, 64), 300)
        << "the song after the one tapped is not marked as playing";
    EXPECT_EQ(p.quit(), 0);
}
