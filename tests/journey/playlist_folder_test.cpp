// A folder of the card named "playlist" (the saved playlists' folder name) is browsed like any
// other: its sub-folders and files are listed and open, a playlist file in one lists its songs;
// a page where nothing changes draws nothing.
#include <filesystem>
#include <fstream>

#include "tests/journey/folder_songs.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRowY[] = {120, 184, 248, 312};

bool write_card(const qn_journey::tree& tree) {
    qn_test::tone_spec tone;
    tone.seconds = 2.0;
    std::vector<std::string> files = {"playlist/Live/one.flac", "playlist/Live/two.flac",
                                      "playlist/Studio/three.flac", "playlist/loose.flac"};
    for (int i = 0; i < 42; ++i)
        files.push_back("playlist/Studio/take " + std::to_string(i) + ".flac");
    for (const std::string& f : files) {
        const fs::path p = tree.data("sys/" + f);
        fs::create_directories(p.parent_path());
        qn_test::media_tags tags;
        tags.title = p.stem().string();
        if (!qn_test::write_tone(p.string(), "flac", tone) ||
            !qn_test::write_tags(p.string(), "flac", tags))
            return false;
    }
    std::ofstream(tree.data("sys/playlist/Live/mix.m3u"))
        << "a:\\playlist\\Live\\two.flac\na:\\playlist\\Live\\one.flac\n"
           "a:\\playlist\\Studio\\three.flac\n";
    return true;
}

}  // namespace

TEST(Journey, CardFolderNamedPlaylist) {
    qn_journey::tree tree("playlist_folder");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_card(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    p.send("settle 300");
    ASSERT_TRUE(qn_journey::open_storage_choice(p));
    ASSERT_TRUE(qn_journey::open_drive(p));
    const qn_test::image card = p.shot("card");
    p.tap(180, kRowY[0]);  // "playlist", the first folder
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer##1 a:\\playlist\\*"));
    const qn_test::image folder = p.shot("playlist_folder");
    // Two folders and a song: three rows drawn, the fourth place empty.
    for (int r = 0; r < 3; ++r)
        EXPECT_GT(qn_journey::drawn_pixels(folder, 60, kRowY[r] - 16, 200, 32), 40) << "row " << r;
    EXPECT_EQ(qn_journey::drawn_pixels(folder, 60, kRowY[3] - 16, 200, 32), 0);

    // Nothing changes on the page: nothing is drawn while it rests. (The status bar's clock may
    // turn to the next minute meanwhile: only the list counts.)
    const size_t before = p.log().size();
    p.send("wait 2000");
    p.shot("rested");
    const std::string resting = p.log().substr(before);
    int drawn = 0;
    for (size_t at = resting.find("wv:vg_listview_explorer##1"); at != std::string::npos;
         at = resting.find("wv:vg_listview_explorer##1", at + 1))
        ++drawn;
    EXPECT_EQ(drawn, 0) << "the resting page is drawn again and again";

    p.tap(180, kRowY[0]);  // "Live"
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_explorer##2 a:\\playlist\\Live\\*"));
    const qn_test::image live = p.shot("live_folder");
    EXPECT_GT(qn_journey::drawn_pixels(live, 60, kRowY[2] - 16, 200, 32), 40)
        << "the playlist file and two songs";
    p.tap(180, kRowY[0]);  // "mix.m3u": its three songs
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3ulist a:\\playlist\\Live\\mix.m3u"))
        << "the playlist file said it holds no songs";
    const qn_test::image mix = p.shot("playlist_file");
    for (int r = 0; r < 3; ++r)
        EXPECT_GT(qn_journey::drawn_pixels(mix, 60, kRowY[r] - 16, 200, 32), 40) << "song " << r;
    p.press(27);  // Back
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_m3ulist"));
    p.tap(180, kRowY[2]);  // "two"
    ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\playlist\\Live\\two.flac"));
    p.shot("playing");
    EXPECT_EQ(p.quit(), 0);
}
