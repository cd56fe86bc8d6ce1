// A bulk removal outlives the screen it was started on, and the person goes on with the new one.
// On a card of 300 songs, all of them favourites, with the library updated automatically when a
// card comes: the song list flung to its end, then every favourite ticked and removed with its
// file (more than half a second a row). The card-in key brings the update, whose end makes the
// main screen anew while the removal goes on without its dialog. On the new screen a second
// removal (two songs of the song list), now playing's remove and "Load playlist files" each get
// a dialog of their own and do their work; the first removal runs on all the while. A power-off
// with the charger in (the battery screen, which reaps no dialog) then Ctrl+C: the removal stops
// between two rows, its dialog's close runs, and the sanitized player exits clean.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "quarn/guiservices/sys_data.h"
#include "tests/journey/scrolled_lists.h"

namespace {

constexpr int kSongs = 300;
constexpr int kYes[] = {252, 306};      // "Remove" of the remove confirmations
constexpr int kFileBox[] = {52, 250};   // their "also delete the file" box
constexpr int kMenuKey[] = {322, 450};  // now playing's "more"
constexpr int kMenuRemoveY = 446;       // its "Remove" row
constexpr int kCardIn = 116;            // F5
constexpr int kChargerIn = 118;         // F7
constexpr int kPowerKey = 8;            // Backspace
constexpr const char* kFavouriteGone = "reset_data 1#1@[08]";
constexpr const char* kLoading = "create wmtview=vg_dialog_loading";
constexpr const char* kFirstEnded = "removal on vg_listview_collect ended: ";
constexpr const char* kToLists = "drag 40 300 330 300 300 8";

// The middle of the song list's rows at the foot of the screen in multi-select, from the last
// (0), which stands right above the bar, up.
int row_above_bar(int n) {
    return scrolled_lists::kMultiBarTop - n * scrolled_lists::kRowH - scrolled_lists::kRowH / 2;
}

// Its first removal: every favourite ticked and removed with its file, until a few rows went.
bool remove_every_favourite_with_its_file(qn_journey::player& p) {
    if (!scrolled_lists::open_favorites(p) || !scrolled_lists::start_multi_select(p)) return false;
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    p.mark();
    p.tap(scrolled_lists::kDeleteX, scrolled_lists::kMultiBarY);
    if (!p.wait_log("create wmtview=vg_dialog_remove_song")) return false;
    p.send("settle 300");
    p.tap(kFileBox[0], kFileBox[1]);
    p.shot("first_confirm");
    p.mark();
    p.tap(kYes[0], kYes[1]);
    if (!p.wait_log(kLoading)) return false;
    for (int row = 0; row < 3; ++row)
        if (!p.wait_log(kFavouriteGone)) return false;
    p.shot("first_removal");
    return true;
}

// The track numbers of the songs ticked in the log from `from` on, in the order ticked.
std::vector<int> ticked_tracks(const std::string& log, size_t from) {
    static const std::regex line(R"(qn_listview_tick: ticked [^\n]*Track (\d+)\.flac)");
    std::vector<int> tracks;
    const std::string rest = log.substr(std::min(from, log.size()));
    for (std::sregex_iterator i(rest.begin(), rest.end(), line), end; i != end; ++i)
        tracks.push_back(std::stoi((*i)[1]));
    return tracks;
}

// The highest track number below `below` that is not in `gone`.
int last_kept_below(int below, const std::vector<int>& gone) {
    int track = below - 1;
    while (std::find(gone.begin(), gone.end(), track) != gone.end()) --track;
    return track;
}

// From "removal on vg_listview_collect ended: N of 300 rows done", N; -1 without that line.
int first_rows_done(const std::string& log) {
    static const std::regex line(R"(removal on vg_listview_collect ended: (\d+) of \d+ rows done)");
    std::smatch m;
    return std::regex_search(log, m, line) ? std::stoi(m[1]) : -1;
}

std::string track_name(int track) {
    char name[16];
    std::snprintf(name, sizeof name, "Track %04d", track);
    return name;
}

bool song_file_there(const qn_journey::tree& tree, int i) {
    return qn_journey::fs::exists(tree.data("sys/Music/" + qn_journey::tree::bulk_song_at(i).file));
}

}  // namespace

TEST(Journey, JobsOnTheRebuiltScreen) {
    qn_journey::tree tree("rebuilt_screen_jobs");
    ASSERT_TRUE(tree.staged());
    // Ten minutes of silence each: a song played is still open when the journey looks.
    ASSERT_TRUE(tree.write_bulk_music(kSongs, 600.0, 0.0));
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_UPDATE_TYPE, 1}}));
    qn_journey::fs::create_directories(tree.data("sys/playlist_data"));
    {
        // Songs the first removal does not reach while the journey runs.
        std::ofstream m3u(tree.data("sys/playlist_data/Late.m3u"));
        for (int i = 280; i < 290; ++i) {
            std::string file = qn_journey::tree::bulk_song_at(i).file;
            std::replace(file.begin(), file.end(), '/', '\\');
            m3u << "a:\\Music\\" << file << "\n";
        }
    }
    qn_journey::player p(tree, "run");
    ASSERT_TRUE(qn_journey::open_library(p));
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    ASSERT_TRUE(scrolled_lists::add_selection_to_favorites(p));
    const scrolled_lists::list_page songs = {"songs", "vg_listview_all", "Track %04d", true};
    scrolled_lists::fling_to_end(p, songs);
    ASSERT_TRUE(remove_every_favourite_with_its_file(p));

    // The card-in key: the update runs, and its end makes the main screen anew. The removal's
    // dialog loses its layer; its work goes on.
    p.mark();
    p.press(kCardIn);
    ASSERT_TRUE(p.wait_log("dialog loading outlives its layer"));
    ASSERT_TRUE(p.wait_log("running activity qn_activity_main"));
    p.shot("new_screen", 1000);

    // A second removal on the new screen's song list, shown at its end: the two songs drawn
    // above its last row (songs 298 and 299, unless the first removal took a row above between
    // the list's count and its rows: a tick names the song drawn).
    ASSERT_TRUE(scrolled_lists::start_multi_select(p));
    const size_t before_ticks = p.log().size();
    p.tap(150, row_above_bar(1));
    p.tap(150, row_above_bar(2));
    p.shot("second_ticked");
    const std::vector<int> ticked = ticked_tracks(p.log(), before_ticks);
    ASSERT_EQ(ticked.size(), 2u);
    EXPECT_EQ(ticked[0], ticked[1] + 1) << "the two rows above the last are two neighbours";
    // The list's last song after the removal, and the one before it.
    const int last = last_kept_below(kSongs + 1, ticked);
    std::vector<int> gone = ticked;
    gone.push_back(last);
    const int before_last = last_kept_below(last, gone);
    p.mark();
    p.tap(scrolled_lists::kDeleteX, scrolled_lists::kMultiBarY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_remove_song"));
    p.send("settle 300");
    p.mark();
    p.tap(kYes[0], kYes[1]);
    ASSERT_TRUE(p.wait_log(kLoading)) << "the second removal got no dialog";
    p.shot("second_removal", 100);
    ASSERT_TRUE(p.wait_log("removal on vg_listview_all ended: 2 of 2 rows done"));
    p.shot("second_removal_done");

    // The last song played from the song list and paused, then now playing's remove.
    const std::string played = scrolled_lists::played_at(p, 480 - 32);
    EXPECT_NE(played.find(track_name(last)), std::string::npos) << played;
    scrolled_lists::pause(p);
    p.mark();
    p.send(qn_journey::kToNowPlaying);
    ASSERT_TRUE(p.wait_log(qn_journey::kNowPlayingInView));
    p.mark();
    p.tap(kMenuKey[0], kMenuKey[1]);
    ASSERT_TRUE(p.wait_log("qn_play_menu: opened"));
    p.mark();
    p.tap(180, kMenuRemoveY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_play_remove"));
    p.shot("play_remove");
    p.mark();
    p.tap(kYes[0], kYes[1]);
    ASSERT_TRUE(p.wait_log(kLoading)) << "now playing's remove got no dialog";
    // One row goes at once: its dialog may be gone before a picture could show it. The song
    // before it in the list (the 297th when the 298th and 299th went) plays in its place: the
    // player opens it (its thread) in either order with the job's end (the job's thread) and
    // the dialog's close (the GUI thread).
    ASSERT_TRUE(p.wait_log_all({"removed, result 0", "remove wmtview=vg_dialog_play_remove",
                                track_name(before_last) + ".flac"}));
    p.shot("play_removed");

    // The favourites, which the first removal still empties, and from their label bar the
    // Playlists page and its "Load playlist files".
    p.send(kToLists);
    p.send("settle 500");
    p.mark();
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    p.shot("favourites");
    p.mark();
    ASSERT_TRUE(scrolled_lists::load_playlist_files(p)) << "the playlist files were not loaded";
    p.shot("playlists_loaded");

    // All the while the first removal ran on.
    std::string log = p.log();
    EXPECT_EQ(log.find(kFirstEnded), std::string::npos) << "the first removal ended too soon";

    // Power-off with the charger in: the battery screen, then Ctrl+C.
    p.mark();
    p.press(kChargerIn);
    p.send("log charger in");  // logged once the key has been acted on
    ASSERT_TRUE(p.wait_log("script: charger in"));
    p.send("hold " + std::to_string(kPowerKey) + " 2200 100000");
    ASSERT_TRUE(p.wait_log("running activity qn_activity_charge"));
    p.shot("battery_screen", 1000);
    p.signal(SIGINT);
    EXPECT_EQ(p.wait_exit(), 0) << "the sanitized player did not exit clean";

    // The removal stopped between two rows and its close ran: the songs it reached have gone
    // with their files, the rest are there.
    log = p.log();
    const int done = first_rows_done(log);
    EXPECT_GT(done, 0) << "the first removal's close never ran";
    EXPECT_LT(done, kSongs);
    if (done > 0) {
        EXPECT_FALSE(song_file_there(tree, done - 1));
        EXPECT_TRUE(song_file_there(tree, done));
    }
    // Each of the four dialogs was the job's own: the first's, the second removal's, now
    // playing's and the playlist load's.
    EXPECT_EQ(qn_journey::occurrences(log, kLoading), 5);  // and the favourites' addition's
}
