// The album list looks its covers up through one song of each album: shown, and shown again when
// an album's songs are closed, no row is opened as if its album name were a song file.
#include "tests/journey/journey.h"

namespace {

constexpr int kAlbumsLabel[] = {147, 99};
constexpr const char* kTrackInfoFailed = "sa_get_info meta star fail";

size_t count(const std::string& log, const std::string& needle) {
    size_t n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Journey, CategoryCovers) {
    qn_journey::tree tree("category_covers");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.tap(kAlbumsLabel[0], kAlbumsLabel[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_album album"));
    p.shot("albums");
    p.tap(150, qn_journey::kSongRowY[0]);
    ASSERT_TRUE(p.wait_log("vg_listview_songs_of_an_album"));
    p.shot("album");
    p.press(27);  // Back: the album list again, its covers looked up once more
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_songs_of_an_album\n"));
    p.shot("albums_again");
    EXPECT_EQ(p.quit(), 0);
    EXPECT_EQ(count(p.log(), kTrackInfoFailed), 0u);
}
