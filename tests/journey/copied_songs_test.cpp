// Songs copied out of the library as a person copies them. An Opus song (lossy: no quality mark)
// and a FLAC song (its mark) added to Favorites from their rows' menus show there the marks
// their Songs rows show. A playlist file whose line names a song from the card's root
// ("\lib\f2\b4.flac", as Windows tools write it) is loaded through Playlists' "Load playlist
// files" and lists that song, which plays.
#include <fstream>

#include "tests/journey/scrolled_lists.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRowTop = 120;  // the first row of Songs and of Favorites
constexpr int kRowH = 64;
constexpr int kMenuRow[] = {150, 336};      // the row menu's "Add to playlist"
constexpr int kFavoritesRowY = 184;         // the add-to-playlist list's "Favorites"
constexpr int kMark[] = {288, 38, 26, 14};  // a song row's quality mark, from the row's top

int mark_drawn(const qn_test::image& img, int row) {
    return qn_journey::drawn_pixels(img, kMark[0] - 2, kRowTop + row * kRowH + kMark[1] - 2,
                                    kMark[2] + 4, kMark[3] + 4);
}

// The pixels in which the mark of `row` in `a` differs from that of `row_b` in `b`.
int mark_difference(const qn_test::image& a, int row, const qn_test::image& b, int row_b) {
    int n = 0;
    for (int dy = 0; dy < kMark[3]; ++dy)
        for (int dx = 0; dx < kMark[2]; ++dx) {
            const int x = kMark[0] + dx;
            const uint32_t pa = a.pixels[(kRowTop + row * kRowH + kMark[1] + dy) * a.width + x];
            const uint32_t pb = b.pixels[(kRowTop + row_b * kRowH + kMark[1] + dy) * b.width + x];
            n += ((pa ^ pb) & 0xFFFFFFu) != 0;
        }
    return n;
}

bool write_song(const fs::path& file, const char* kind, int rate, const char* title) {
    fs::create_directories(file.parent_path());
    qn_test::tone_spec tone;
    tone.rate = rate;
    tone.channels = 1;
    tone.seconds = 30.0;
    tone.amplitude = 0.2;
    qn_test::media_tags tags;
    tags.title = title;
    tags.artist = "Cedar Choir";
    tags.album = "Roots";
    return qn_test::write_tone(file.string(), kind, tone) &&
           qn_test::write_tags(file.string(), kind, tags);
}

// A song row's menu, "Add to playlist", then "Favorites".
bool add_to_favorites(qn_journey::player& p, int row_y) {
    p.tap(340, row_y);
    if (!p.wait_log("qn_listview_create vg_listview_menu")) return false;
    p.send("settle 500");
    p.tap(kMenuRow[0], kMenuRow[1]);
    if (!p.wait_log("qn_listview_create vg_listview_add_m3u")) return false;
    p.send("settle 500");
    p.tap(150, kFavoritesRowY);
    // The notice closes the add list with it, back on the song list.
    if (!p.wait_log("create wmtview=vg_dialog_add_success")) return false;
    if (!p.wait_log("remove wmtview=vg_dialog_add_success")) return false;
    p.send("settle 500");
    return true;
}

}  // namespace

TEST(Journey, CopiedSongs) {
    qn_journey::tree tree("copied_songs");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());
    ASSERT_TRUE(
        write_song(tree.data("sys/Music/Cedar Choir/Amber Sky.opus"), "opus", 48000, "Amber Sky"));
    ASSERT_TRUE(write_song(tree.data("sys/lib/f2/b4.flac"), "flac", 44100, "Birch Study"));
    fs::create_directories(tree.data("sys/playlist_data"));
    std::ofstream(tree.data("sys/playlist_data/Roots.m3u"), std::ios::binary)
        << "#EXTM3U\r\n\\lib\\f2\\b4.flac\r\n";

    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    const qn_test::image songs = p.shot("songs");
    // Songs by title: Amber Sky (Opus, no mark), Anchor Song, Birch Study (FLAC, its mark).
    ASSERT_EQ(mark_drawn(songs, 0), 0) << "the Opus song shows a quality mark";
    ASSERT_GT(mark_drawn(songs, 2), 20) << "the FLAC song shows no quality mark";
    ASSERT_TRUE(add_to_favorites(p, qn_journey::kSongRowY[0]));
    ASSERT_TRUE(add_to_favorites(p, qn_journey::kSongRowY[2]));
    ASSERT_TRUE(scrolled_lists::open_favorites(p));
    const qn_test::image favorites = p.shot("favorites");
    EXPECT_EQ(mark_difference(songs, 0, favorites, 0), 0) << "Amber Sky's mark";
    EXPECT_EQ(mark_difference(songs, 2, favorites, 1), 0) << "Birch Study's mark";

    ASSERT_TRUE(scrolled_lists::load_playlist_files(p));
    p.shot("playlists");
    p.tap(150, scrolled_lists::kPlaylistRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_m3ulist"));
    const qn_test::image listed = p.shot("playlist_songs");
    EXPECT_GT(qn_journey::drawn_pixels(listed, 76, 92, 196, 28), 20)
        << "the playlist lists no song";
    p.tap(150, 120);  // its first song plays: the file the line named
    EXPECT_TRUE(p.wait_log("qn_update_history_table a:\\lib\\f2\\b4.flac"));
    EXPECT_EQ(p.quit(), 0);
}
