// The icon at the right of a list page's title bar, where the close icon, the albums/songs toggle
// and the settings icon share one place: a genre chosen from the Genres label shows its albums,
// a tap on the toggle its songs, another its albums again as they were; the same for an artist
// from the Artists label. The recorder's settings icon, over its recordings, opens the recording
// settings.
#include <filesystem>

#include "tests/journey/folder_songs.h"
#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLabelY = 100;
constexpr int kArtistsLabel = 203;
constexpr int kGenresLabel = 257;
constexpr int kFirstRowY = 140;
constexpr int kRowH = 64;
constexpr int kIcon[] = {338, 60};          // the title bar's right icon
constexpr int kRows[] = {0, 88, 360, 392};  // the list under the title bar
constexpr int kVkEscape = 27;

// Two genres across two artists: a genre's songs are neither one artist's nor one album's.
constexpr qn_journey::folder_song kSongs[] = {
    {"sys/Music/Aria Vale/First Light/01 Morning Road.flac", "Morning Road", "Aria Vale",
     "First Light", "Rock"},
    {"sys/Music/Aria Vale/First Light/02 Paper Boats.flac", "Paper Boats", "Aria Vale",
     "First Light", "Jazz"},
    {"sys/Music/Aria Vale/Second Sky/01 Salt Wind.flac", "Salt Wind", "Aria Vale", "Second Sky",
     "Rock"},
    {"sys/Music/Brass Harbour/Low Tide/01 Anchor Song.flac", "Anchor Song", "Brass Harbour",
     "Low Tide", "Rock"},
    {"sys/Music/Brass Harbour/Low Tide/02 Gull Dance.flac", "Gull Dance", "Brass Harbour",
     "Low Tide", "Jazz"},
};

// The songs and one recording, without which the recorder lists nothing.
bool write_card(const qn_journey::tree& t) {
    if (!qn_journey::write_folder_songs(t, kSongs, 60.0)) return false;
    const fs::path recordings = t.data("sys/record_operation");
    fs::create_directories(recordings);
    qn_test::tone_spec tone;
    tone.seconds = 2.0;
    tone.rate = 8000;
    tone.channels = 1;
    return qn_test::write_tone((recordings / "2024-01-01_10-00-00.wav").string(), "wav", tone);
}

struct page {
    const char* name;
    int label;           // its label on the library's label bar
    int row;             // the row of the genre or artist chosen, from 0
    const char* albums;  // its albums' list and key, then its songs'
    const char* albums_key;
    const char* songs;
    const char* songs_key;
};

// Genres sort Jazz, Rock; artists Aria Vale, Brass Harbour. Each page has three songs.
const page kPages[] = {
    {"genre", kGenresLabel, 1, "vg_listview_albums_of_a_genre", "genre\\Rock",
     "vg_listview_songs_of_a_genre", "genre_all\\Rock"},
    {"artist", kArtistsLabel, 0, "vg_listview_albums_of_an_artist", "artist\\Aria Vale",
     "vg_listview_songs_of_artist_all", "artist_all\\Aria Vale"},
};

std::string created(const char* list, const char* key) {
    return std::string("qn_listview_create ") + list + " " + key + "\n";
}

// Rows drawn in the band of row `row` (from 0) of the list under the title bar.
int drawn_in_row(const qn_test::image& img, int row) {
    return qn_journey::drawn_pixels(img, 0, kRows[1] + row * kRowH, 360, kRowH - 2);
}

}  // namespace

TEST(Journey, TitleBarIconsTakeTheirTaps) {
    qn_journey::tree tree("title_bar_icons");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_card(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));
    for (const page& pg : kPages) {
        SCOPED_TRACE(pg.name);
        const std::string name = pg.name;
        p.send("settle 300");
        p.tap(pg.label, kLabelY);
        ASSERT_TRUE(p.settle());  // the rows in before a tap on one
        p.tap(150, kFirstRowY + pg.row * kRowH);
        ASSERT_TRUE(p.wait_log(created(pg.albums, pg.albums_key)));
        const qn_test::image albums = p.shot(name + "_albums");

        p.tap(kIcon[0], kIcon[1]);
        ASSERT_TRUE(p.wait_log(created(pg.songs, pg.songs_key))) << "the toggle brought no songs";
        const qn_test::image songs = p.shot(name + "_songs");
        EXPECT_GT(qn_journey::changed_pixels(albums, songs, kRows[0], kRows[1], kRows[2], kRows[3]),
                  0);
        EXPECT_GT(drawn_in_row(songs, 2), 0) << "its third song is missing";
        EXPECT_EQ(drawn_in_row(songs, 3), 0) << "a song of another " << name << " is listed";

        p.tap(kIcon[0], kIcon[1]);
        ASSERT_TRUE(p.wait_log(created(pg.albums, pg.albums_key))) << "no albums again";
        const qn_test::image again = p.shot(name + "_albums_again");
        EXPECT_EQ(qn_journey::changed_pixels(albums, again, kRows[0], kRows[1], kRows[2], kRows[3]),
                  0)
            << "the albums do not show as they did";
        p.press(kVkEscape);
        ASSERT_TRUE(p.wait_log(std::string("remove wmtview=") + pg.albums + "\n"));
    }

    const size_t before_recorder = p.log().size();
    ASSERT_TRUE(qn_journey::open_recorder(p));
    ASSERT_TRUE(
        p.wait_log_since(before_recorder, "qn_listview_create vg_listview_record_operation "));
    p.shot("recorder");
    p.tap(kIcon[0], kIcon[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_record_set "))
        << "the settings icon opened nothing";
    p.shot("recording_settings");
    EXPECT_EQ(p.quit(), 0);
}
