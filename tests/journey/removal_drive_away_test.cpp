// A deletion cut short by a crash, met at the next start with the memory card away. The crash
// came after the note of "Salt Wind" and before its rows went (here its file is gone and its
// note lies beside the library, as an earlier version wrote it). Started with the card away,
// the player cannot tell a deleted file from one out of reach: the song stays in the library and
// its note waits. Started again with the card back, the song's rows go and the note with them.
#include <fstream>

#include "tests/journey/journey.h"
#include "tests/musicdb/unframed_note.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t kSaltWind[] = u"a:\\Music\\Aria Vale\\First Light\\03 Salt Wind.flac";
constexpr const char* kSaltWindLog = "a:\\Music\\Aria Vale\\First Light\\03 Salt Wind.flac";
constexpr int kRowX = 150;

// The song rows drawn on the song list (six rows fit it).
int rows_drawn(const qn_test::image& img) {
    int rows = 0;
    for (const int y : qn_journey::kSongRowY)
        if (qn_journey::drawn_pixels(img, kRowX - 120, y - 12, 240, 24) > 40) ++rows;
    return rows;
}

// A start up to the song list, once the open of the library has dealt with the note.
qn_test::image song_list(qn_journey::player& p, const std::string& name) {
    EXPECT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    return p.shot(name, 500);
}

}  // namespace

TEST(Journey, RemovalDriveAway) {
    qn_journey::tree tree("removal_drive_away");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    int six = 0;
    {
        qn_journey::player p(tree, "first");
        ASSERT_TRUE(qn_journey::open_library(p));
        six = rows_drawn(p.shot("songs", 500));
        EXPECT_EQ(p.quit(), 0);
    }
    // What the crash left: the file gone, its note; and the card taken out before the start.
    const fs::path card = tree.data("sys"), away = tree.data("sys_away");
    const fs::path journal = tree.data("res/usrlocal_media.db-removals");
    fs::remove(card / "Music/Aria Vale/First Light/03 Salt Wind.flac");
    // A deletion from the song list (key "all"); the song's CUE id -1: a plain file.
    std::ofstream(journal, std::ios::binary)
        << musicdb_test::unframed_note(kSaltWind, u"all", 1, -1, 0);
    fs::rename(card, away);
    {
        qn_journey::player p(tree, "card_away");
        ASSERT_TRUE(p.wait_log(std::string("the removal of ") + kSaltWindLog + " waits"));
        const qn_test::image kept = song_list(p, "songs_card_away");
        EXPECT_EQ(rows_drawn(kept), six) << "Salt Wind left the library with the card away";
        EXPECT_EQ(p.quit(), 0);
    }
    EXPECT_TRUE(fs::exists(journal));
    fs::rename(away, card);
    {
        qn_journey::player p(tree, "card_back");
        ASSERT_TRUE(p.wait_log(std::string("finishing the removal of ") + kSaltWindLog));
        const qn_test::image gone = song_list(p, "songs_card_back");
        EXPECT_EQ(rows_drawn(gone), six - 1);
        EXPECT_EQ(p.quit(), 0);
    }
    EXPECT_FALSE(fs::exists(journal));
}
