// Folder play runs off the end of a card folder into the next folder that holds audio: in order
// it ends quietly after the card's last such folder; under repeat all it goes on past it to the
// card's first one. The card: "lrc" with a song and a sub-folder "pairing" (a FLAC whose lyric
// file is named in another case), and a folder of the user's own named "playlist" whose
// sub-folder holds a song.
#include <filesystem>
#include <fstream>

#include "tests/journey/folder_songs.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstRowY = 120;   // "lrc" on the card, "pairing" in lrc
constexpr int kSecondRowY = 184;  // "standard" in lrc

bool write_card(const qn_journey::tree& tree) {
    qn_test::tone_spec tone;
    tone.seconds = 2.0;
    auto song = [&](const std::string& relative, const char* kind, const char* title,
                    double frequency) {
        const fs::path p = tree.data("sys/" + relative);
        fs::create_directories(p.parent_path());
        tone.frequency = frequency;
        qn_test::media_tags tags;
        tags.title = title;
        tags.artist = "Card";
        return qn_test::write_tone(p.string(), kind, tone) &&
               qn_test::write_tags(p.string(), kind, tags);
    };
    auto text = [&](const std::string& relative, const char* body) {
        std::ofstream(tree.data("sys/" + relative), std::ios::binary) << body;
    };
    if (!song("lrc/standard.mp3", "mp3", "standard", 330.0) ||
        !song("lrc/pairing/CaseMismatch.flac", "flac", "CaseMismatch", 392.0) ||
        !song("lrc/pairing/second.mp3", "mp3", "second", 440.0) ||
        !song("playlist/Live/live.flac", "flac", "live", 494.0))
        return false;
    text("lrc/standard.lrc", "[00:00.50]standard\n");
    text("lrc/pairing/casemismatch.LRC", "[ti:case]\n[00:01.00]Twinkle, twinkle\n");
    return true;
}

// From the song list: the card's folder "lrc" and its song "standard" tapped.
bool play_standard(qn_journey::player& p) {
    if (!qn_journey::open_storage_choice(p) || !qn_journey::open_drive(p)) return false;
    p.tap(180, kFirstRowY);
    if (!p.wait_log("qn_listview_create vg_listview_explorer##1 a:\\lrc\\*")) return false;
    p.send("settle 300");
    p.tap(180, kSecondRowY);
    return true;
}

// Pixels of the focus blue in a row's title: the row is lit as holding the song that plays.
int lit_title_pixels(const qn_test::image& img, int row_y) {
    int n = 0;
    for (int y = row_y - 12; y < row_y + 12; ++y)
        for (int x = 60; x < 220; ++x) {
            const uint32_t c = img.pixels[size_t(y * img.width + x)];
            const int r = int(c >> 16 & 0xFF), b = int(c & 0xFF);
            n += b > 150 && b > r + 80;
        }
    return n;
}

// Waits for the songs to be played in this order.
void expect_played(qn_journey::player& p, const std::vector<std::string>& songs) {
    for (const std::string& s : songs)
        ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\" + s)) << s << " did not play";
}

}  // namespace

TEST(Journey, FolderPlayGoesOnAcrossTheCard) {
    qn_journey::tree tree("folder_repeat");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_card(tree));
    const std::vector<std::string> round = {"lrc\\standard.mp3", "lrc\\pairing\\CaseMismatch.flac",
                                            "lrc\\pairing\\second.mp3",
                                            "playlist\\Live\\live.flac"};
    {
        SCOPED_TRACE("in order");
        qn_journey::player p(tree, "in_order");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(qn_journey::choose_english(p));
        p.send("settle 300");
        ASSERT_TRUE(play_standard(p));
        expect_played(p, round);
        ASSERT_TRUE(p.wait_log("av player stop."));
        const size_t stopped = p.log().size();
        p.send("wait 500");
        p.send("settle 300");
        const qn_test::image ended = p.shot("ended");
        // The last song lies in another folder: no row of "lrc" stays lit.
        EXPECT_LT(lit_title_pixels(ended, kFirstRowY), 5) << "pairing";
        EXPECT_LT(lit_title_pixels(ended, kSecondRowY), 5) << "standard";
        const std::string log = p.log();
        EXPECT_EQ(qn_journey::occurrences(log.substr(stopped), "qn_update_history_table"), 0)
            << "it went on after the end";
        EXPECT_EQ(log.find("file_function"), std::string::npos) << "the end was logged as an error";
        EXPECT_EQ(log.find("Render failed"), std::string::npos) << "a song was refused";
        EXPECT_EQ(log.find("song_nosupport"), std::string::npos) << "a song was refused";
        // From the folder lists on, no file that may rightly be missing (a theme's own layout,
        // a lyric file) is opened, and no folder row is read as a song: the error lines that
        // remain mean an error.
        const std::string walk = log.substr(log.find("vg_listview_main_explorer"));
        EXPECT_EQ(qn_journey::occurrences(walk, "error:fopen fail"), 0);
        EXPECT_EQ(qn_journey::occurrences(walk, "sa_get_info meta star fail"), 0);
        EXPECT_EQ(p.quit(), 0);
    }
    {
        SCOPED_TRACE("repeat all");
        qn_journey::player p(tree, "repeat_all");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
        p.send("settle 300");
        ASSERT_TRUE(qn_journey::choose_play_mode(p, 297));  // Repeat all, the fourth choice
        ASSERT_TRUE(play_standard(p));
        std::vector<std::string> twice = round;
        twice.insert(twice.end(), round.begin(), round.begin() + 2);
        expect_played(p, std::vector<std::string>(twice.begin(), twice.end() - 1));
        // The song's row is marked as the new song reaches the screen: its cover comes after its
        // opening, in either order with its history line.
        ASSERT_TRUE(p.wait_log("av_open file a:\\" + twice.back()));
        ASSERT_TRUE(p.wait_log_all({"qn_update_history_table a:\\" + twice.back(),
                                    qn_journey::kCoverShown}));
        p.send("settle 300");
        const qn_test::image again = p.shot("round_again");
        // The song plays in "pairing": its row is lit, the song that played first is not.
        EXPECT_GT(lit_title_pixels(again, kFirstRowY), 20) << "pairing";
        EXPECT_LT(lit_title_pixels(again, kSecondRowY), 5) << "standard";
        const std::string log = p.log();
        EXPECT_EQ(log.find("file_function"), std::string::npos);
        EXPECT_EQ(log.find("Render failed"), std::string::npos) << "a song was refused";
        EXPECT_EQ(p.quit(), 0);
    }
}
