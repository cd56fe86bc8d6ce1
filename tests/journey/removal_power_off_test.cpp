// A power-off while the favourites are being removed. On a card of 500 songs, all of them
// favourites, with "Track and position" resume set: the first song played from the song list and
// paused, then the favourites in multi-select, select all, delete and Remove. The song stays open
// (only its favourites row goes, not the song), and SIGTERM once rows are going ends the player
// within the usual guard, without waiting for the rest of the rows. At the next start the song is
// resumed, and the favourites begin with the first row the removal had not reached.
// Played from the favourites themselves, the song closes as its row goes; once power-off has
// begun the player opens no favourite in its place and writes no history row, and the next start
// resumes the favourites at that place: the first row the removal had not reached.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <regex>

#include "tests/journey/scrolled_lists.h"

namespace {

// A removal takes at least a tenth of a second a row: the whole of it would outlast the guard.
constexpr int kSongs = 500;
constexpr int kYes[] = {252, 306};  // "remove_song"'s "Remove"
constexpr int kFirstRowY = 152;     // the favourites' first row
constexpr int kPlayKey = 13;
// The favourites' notice to the controller app: one per row removed from them.
constexpr const char* kRowGone = "reset_data 1#1@[08]";
constexpr const char* kToLists = "drag 40 300 330 300 300 8";

// From "removal stopped before row N of 500: M removed", M; -1 without that line.
int removed_before_stop(const std::string& log) {
    static const std::regex line(R"(removal stopped before row \d+ of \d+: (\d+) removed)");
    std::smatch m;
    return std::regex_search(log, m, line) ? std::stoi(m[1]) : -1;
}

// What follows the needle on its line in `line`.
std::string after(const std::string& line, const std::string& needle) {
    const size_t at = line.find(needle);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// With "Track and position" resume set, every song of the card added to the favourites from the
// song list. False when a step did not come.
bool every_song_a_favourite(qn_journey::player& p) {
    if (!qn_journey::open_library(p) || !qn_journey::set_resume_track_and_position(p))
        return false;
    p.shot("resume_set");
    qn_journey::leave_play_settings(p);
    p.send("settle 300");
    if (!scrolled_lists::start_multi_select(p)) return false;
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    return scrolled_lists::add_selection_to_favorites(p);
}

// On the favourites: every row ticked, deleted by the bar's delete button and "Remove", until
// ten rows have gone. False when a step did not come.
bool remove_every_favourite(qn_journey::player& p) {
    if (!scrolled_lists::start_multi_select(p)) return false;
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    p.tap(scrolled_lists::kDeleteX, scrolled_lists::kMultiBarY);
    if (!p.wait_log("create wmtview=vg_dialog_remove_song")) return false;
    p.send("settle 300");
    p.shot("confirm");
    p.mark();
    p.tap(kYes[0], kYes[1]);
    if (!p.wait_log("create wmtview=vg_dialog_loading")) return false;
    for (int row = 0; row < 10; ++row)
        if (!p.wait_log(kRowGone)) return false;
    p.shot("removing", 100);
    return true;
}

}  // namespace

TEST(Journey, RemovalPowerOff) {
    qn_journey::tree tree("removal_power_off");
    ASSERT_TRUE(tree.staged());
    // Ten minutes of silence each: the song played is still open at the power-off.
    ASSERT_TRUE(tree.write_bulk_music(kSongs, 600.0, 0.0));
    std::string played;
    int removed = -1;
    {
        qn_journey::player p(tree, "first");
        // Every song into the favourites; the first song played from the song list, paused.
        ASSERT_TRUE(every_song_a_favourite(p));
        played = after(scrolled_lists::played_at(p, qn_journey::kSongRowY[0]),
                       "qn_update_history_table ");
        ASSERT_NE(played.find("Track 0001"), std::string::npos) << played;
        scrolled_lists::pause(p);

        // The favourites, every row ticked, deleted by the bar's delete button and "Remove".
        ASSERT_TRUE(scrolled_lists::open_favorites(p));
        ASSERT_TRUE(remove_every_favourite(p));

        const auto asked = std::chrono::steady_clock::now();
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << "the player did not end within the guard";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - asked);
        std::printf("the player ended %lld ms after SIGTERM\n",
                    static_cast<long long>(took.count()));

        const std::string log = p.log();
        // The favourites row went, the song stayed open.
        EXPECT_EQ(qn_journey::count_between(log, "remove wmtview=vg_dialog_remove_song",
                                            "qn_activity: qn_power_off", "av_close start"),
                  0)
            << "the removal closed the song playing from the song list";
        removed = removed_before_stop(log);
        EXPECT_GT(removed, 0);
        EXPECT_LT(removed, kSongs);
        EXPECT_EQ(qn_journey::count_between(log, "remove wmtview=vg_dialog_remove_song",
                                            "removal stopped before row", kRowGone),
                  removed);
    }

    // The next start resumes the song, and the favourites start with the first row not removed.
    qn_journey::player p(tree, "second");
    ASSERT_TRUE(p.wait_log("qn_play_list_item 0 "));
    // Its history line (the player's thread) and its cover (the GUI's), in either order.
    ASSERT_TRUE(p.wait_log_all({played, qn_journey::kCoverShown})) << "the song was not resumed";
    p.shot("resumed");
    p.press(kPlayKey);
    ASSERT_TRUE(p.wait_log("qn_music_player_pause"));
    p.send(kToLists);
    p.shot("lists");
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    p.shot("favorites_after");
    if (removed > 0) {
        char first[32];
        std::snprintf(first, sizeof first, "Track %04d", removed + 1);
        const std::string line = scrolled_lists::played_at(p, kFirstRowY);
        EXPECT_NE(line.find(first), std::string::npos) << line;
        scrolled_lists::pause(p);
    }
    EXPECT_EQ(p.quit(), 0);
}

TEST(Journey, RemovalOfThePlayingFavouritePowerOff) {
    // Fewer songs: the removal still outlasts the power-off by far (a tenth of a second a row).
    constexpr int kFavourites = 150;
    constexpr const char* kBegun = "power-off begun: no song opens";
    // Logged once the power-off's preparation is over and the screens are asked to close.
    constexpr const char* kPowerOff = "qn_activity: qn_power_off";
    qn_journey::tree tree("removal_power_off_playing");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_bulk_music(kFavourites, 600.0, 0.0));
    int removed = -1;
    {
        qn_journey::player p(tree, "playing_first");
        ASSERT_TRUE(every_song_a_favourite(p));

        // The first favourite played from the favourites, then every favourite removed.
        ASSERT_TRUE(scrolled_lists::open_favorites(p));
        p.send("settle 300");
        const std::string played =
            after(scrolled_lists::played_at(p, kFirstRowY), "qn_update_history_table ");
        ASSERT_NE(played.find("Track 0001"), std::string::npos) << played;
        scrolled_lists::pause(p);
        ASSERT_TRUE(remove_every_favourite(p));
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << "the player did not end within the guard";

        const std::string log = p.log();
        // The song closed as its row went, before the power-off.
        EXPECT_GE(qn_journey::count_between(log, "remove wmtview=vg_dialog_remove_song",
                                            kPowerOff, "av_close start"),
                  1);
        removed = removed_before_stop(log);
        EXPECT_GT(removed, 0);
        EXPECT_LT(removed, kFavourites);
        // The removal stops once the screens close, and asks for a reload, which opens nothing:
        // no song opens and no history row is written after power-off began.
        EXPECT_NE(log.find("reload refused: power-off has begun"), std::string::npos);
        const size_t off = log.find(kPowerOff);
        ASSERT_NE(off, std::string::npos);
        EXPECT_EQ(log.find("av_open", off), std::string::npos) << "a song opened at power-off";
        EXPECT_EQ(log.find("qn_update_history_table", off), std::string::npos)
            << "a history row written at power-off";
        // The player learnt of it first.
        EXPECT_LT(log.find(kBegun), off);
    }

    // The next start resumes the favourites at the first row the removal had not reached.
    qn_journey::player p(tree, "playing_second");
    ASSERT_TRUE(p.wait_log("qn_play_list_item 0 "));
    ASSERT_GT(removed, 0);
    char first[64];
    std::snprintf(first, sizeof first, "av_open file a:\\Music\\%s",
                  qn_journey::tree::bulk_song_at(removed).file.c_str());
    for (char* c = first; *c; ++c)
        if (*c == '/') *c = '\\';
    EXPECT_TRUE(p.wait_log(first)) << "not resumed at " << first;
    ASSERT_TRUE(p.wait_log(qn_journey::kCoverShown));
    p.shot("resumed");
    EXPECT_EQ(p.quit(), 0);
}
