// A CUE sheet whose audio file is missing: its tracks are listed (the player is not asked about
// the missing file for a picture, nor in a folder whose sheet is named apart from its audio
// file), and a tap on one tells the user the song's file is missing ("song_inexistence") and
// leaves the player alone. The song beside
// them, its name longer than the row, is shortened with "..." at the row's enter mark. The library
// update leaves such a sheet out; its tracks are met in the folder list.
#include <fstream>

#include "tests/journey/journey.h"

namespace {

constexpr int kNotice[] = {24, 168, 312, 144};     // where a notice dialog lies
constexpr int kNoticeText[] = {40, 224, 280, 64};  // its text under the icon
constexpr int kRowY[] = {120, 184, 248};           // folder list rows under the title bar
constexpr const char* kNoticeShown = "create wmtview=vg_dialog_song_inexistence";
constexpr const char* kNoSongInfo = "sa_get_info meta star fail";
// A name longer than its row: it is shortened with "..." just before the row's enter mark.
constexpr const char* kKeptSong = "Zz Kept from the first pressing of the Lost Tapes";
constexpr int kNameEnd[] = {284, 104, 32, 32};  // the end of the first row's name, left of the mark

}  // namespace

TEST(Journey, CueMissingFile) {
    qn_journey::tree tree("cue_missing_file");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    // Its tracks sort before every song of the library: they are the first rows.
    const auto folder = tree.data("sys/Music/Lost");
    qn_journey::fs::create_directories(folder);
    std::ofstream(folder / "Lost Tapes.cue")
        << "PERFORMER \"Nobody\"\nTITLE \"Lost Tapes\"\nFILE \"Lost Tapes.flac\" WAVE\n"
           "  TRACK 01 AUDIO\n    TITLE \"Absent One\"\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    TITLE \"Absent Two\"\n    INDEX 01 00:10:00\n";
    // A folder whose only entry is the sheet counts as empty: a song of its own keeps it open.
    // The folder list shows the song first, then the sheet's tracks.
    const auto artist = tree.data("sys/Music/Aria Vale");
    for (const auto& entry : qn_journey::fs::recursive_directory_iterator(artist)) {
        if (entry.path().extension() != ".flac") continue;
        qn_journey::fs::copy_file(entry.path(), folder / (std::string(kKeptSong) + ".flac"));
        break;
    }

    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.tap(90, 99);  // the Folders label
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_main_explorer"));
    p.shot("drives");
    p.tap(150, 137);  // the memory card
    ASSERT_TRUE(p.wait_log("create wmtview=vg_sub_back_orlo"));
    p.shot("card");
    p.tap(150, kRowY[0]);  // "Music"
    ASSERT_TRUE(p.wait_log("create wmtview=vg_sub_back_orlo##"));
    p.shot("music");
    const size_t before_lost = p.log().size();
    p.tap(150, kRowY[2]);  // "Lost", after the two artists
    ASSERT_TRUE(p.wait_log("create wmtview=vg_sub_back_orlo##"));
    const qn_test::image list = p.shot("lost");
    EXPECT_GT(qn_journey::drawn_pixels(list, kNameEnd[0], kNameEnd[1], kNameEnd[2], kNameEnd[3]),
              20)
        << "the long name stops short of its room";
    const size_t tapped = p.log().size();
    p.tap(150, kRowY[1]);  // the sheet's first track, under the song
    ASSERT_TRUE(p.wait_log(kNoticeShown));
    const qn_test::image notice = p.shot("song_inexistence");
    EXPECT_GT(
        qn_journey::changed_pixels(list, notice, kNotice[0], kNotice[1], kNotice[2], kNotice[3]),
        3000)
        << "no notice on screen";
    EXPECT_GT(qn_journey::drawn_pixels(notice, kNoticeText[0], kNoticeText[1], kNoticeText[2],
                                       kNoticeText[3]),
              150)
        << "the notice says nothing";
    // It stays its second: it ends by its own time-out, nothing closes it before.
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_song_inexistence"));
    const std::string log = p.log();
    const size_t shown = log.rfind(kNoticeShown);
    const size_t removed = log.find("remove wmtview=vg_dialog_song_inexistence", shown);
    const size_t timed_out = log.find("dialog song_inexistence timed out after ", shown);
    ASSERT_NE(timed_out, std::string::npos) << "closed before its time";
    EXPECT_LT(timed_out, removed) << "closed before its time";
    EXPECT_GE(std::atoi(log.c_str() + timed_out + 40), 1000);
    EXPECT_EQ(qn_journey::occurrences(p.log().substr(tapped), "QN_MUSIC_PLAYER_MSG_OPEN"), 0)
        << "the player was asked";

    // A folder whose CUE sheet is named apart from its audio file: its tracks take the sheet's
    // name, a file the folder does not have either.
    p.press(27);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_explorer##2\n"));  // "Lost"
    p.tap(150, kRowY[1]);  // "Brass Harbour"
    ASSERT_TRUE(p.wait_log("create wmtview=vg_sub_back_orlo##"));
    p.tap(150, kRowY[0]);  // "Low Tide", with "Low Tide.cue" over "03 Night Ferry.flac"
    ASSERT_TRUE(p.wait_log("create wmtview=vg_sub_back_orlo##"));
    p.shot("low_tide");
    EXPECT_EQ(p.quit(), 0);
    // The folders' rows asked the player for no song information about files that are not there.
    EXPECT_EQ(p.log().find(kNoSongInfo, before_lost), std::string::npos);
}
