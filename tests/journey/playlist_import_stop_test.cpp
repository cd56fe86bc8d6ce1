// A large playlist file loaded from "a:\playlist_data\" stops at Back and at power-off: Song
// lists, Playlists, "Load playlist files" with a 100,000-line list (lines naming the list itself
// and a missing file among library songs, then a song outside the library on every line). Back
// after the first progress line stops the load, and the playlist made so far is listed; loaded
// again (the playlist now exists: "Overwrite"), SIGTERM after the first progress line ends the
// player cleanly, the files as they were.
#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/journey/journey.h"

namespace {

constexpr int kSongListsTab[] = {150, 56};
constexpr int kLoadRowY = 248;  // "Load playlist files" on the playlist page
constexpr int kBackKey = 27;
constexpr int kLines = 100000;
constexpr int kLibraryLines = 2000;  // then the song outside the library, probed line by line
constexpr const char* kProgress = "import a:\\playlist_data\\big.m3u: 1000 of 100000 entries";
// The program's own time-out (CMakeLists.txt) less a margin: a player that never ends is
// killed and reported before the suite kills this program.
constexpr auto kSuiteLimit = std::chrono::seconds(150);

// The entries the "stopped before entry N of 100000" lines name, in order.
std::vector<int> stops(const std::string& log) {
    static const std::regex line(R"(big\.m3u stopped before entry (\d+) of 100000)");
    std::vector<int> at;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        at.push_back(std::stoi((*it)[1]));
    return at;
}

}  // namespace

TEST(Journey, PlaylistImportStops) {
    const auto start = std::chrono::steady_clock::now();
    qn_journey::tree tree("playlist_import_stop");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));

    // A song the library does not hold (written after its update), and the list.
    const auto song = tree.data("sys/Music/Aria Vale/First Light/02 Paper Boats.flac");
    qn_journey::fs::create_directories(tree.data("sys/extra"));
    qn_journey::fs::copy_file(song, tree.data("sys/extra/x.flac"));
    qn_journey::fs::create_directories(tree.data("sys/playlist_data"));
    const auto list = tree.data("sys/playlist_data/big.m3u");
    {
        std::ofstream out(list, std::ios::binary);
        const char* library[] = {"a:\\Music\\Aria Vale\\First Light\\02 Paper Boats.flac",
                                 "a:\\Music\\Brass Harbour\\Low Tide\\02 Gull Dance.flac",
                                 "a:\\playlist_data\\big.m3u", "a:\\nowhere\\gone.flac"};
        for (int i = 0; i < kLines; ++i)
            out << (i < kLibraryLines ? library[i % 4] : "a:\\extra\\x.flac") << "\r\n";
    }
    const std::string list_bytes = qn_journey::read_file(list);
    const std::string song_bytes = qn_journey::read_file(song);

    p.tap(kSongListsTab[0], kSongListsTab[1]);
    p.tap(92, 276);  // "Playlists"
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3u m3u"));
    p.send("settle 500 10000");

    // Back stops the load; its dialog goes.
    p.tap(180, kLoadRowY);
    ASSERT_TRUE(p.wait_log(kProgress));
    p.press(kBackKey);
    // The key's line (the GUI thread) and the load's (its own thread), in either order.
    ASSERT_TRUE(p.wait_log_all({"back stops the playlist load", "stopped before entry"}));
    ASSERT_EQ(stops(p.log()).size(), 1u);
    EXPECT_GT(stops(p.log())[0], 1000);
    EXPECT_LT(stops(p.log())[0], kLines);
    // The page is built again with the playlist the load made.
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3u m3u"));
    const qn_test::image after_back = p.shot("after_back");
    EXPECT_GT(qn_journey::drawn_pixels(after_back, 60, 352, 240, 48), 50) << "no playlist row";
    EXPECT_NE(p.log().find("remove wmtview=vg_dialog_loading"), std::string::npos);

    // Loaded again: the playlist exists, its songs are overwritten and the load runs anew.
    p.tap(180, kLoadRowY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_repeat_name_op"));
    p.shot("conflict");
    p.tap(180, 256);  // "Overwrite"
    ASSERT_TRUE(p.wait_log(kProgress));
    p.shot("loading");

    p.signal(SIGTERM);
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        kSuiteLimit - (std::chrono::steady_clock::now() - start));
    EXPECT_EQ(p.wait_exit(left), 0) << "the player did not end after SIGTERM";
    // It stopped before its last entry.
    const std::vector<int> at = stops(p.log());
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GT(at[1], 1000);
    EXPECT_LT(at[1], kLines);
    EXPECT_EQ(qn_journey::read_file(list), list_bytes);
    EXPECT_EQ(qn_journey::read_file(song), song_bytes);
    EXPECT_EQ(qn_journey::read_file(tree.data("sys/extra/x.flac")), song_bytes);
}
