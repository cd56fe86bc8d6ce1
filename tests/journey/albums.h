// Albums on the card for the journeys that play through one, some of its songs files that
// cannot be played, and the road from the library's pages to the first album's songs.
#pragma once

#include <string>
#include <vector>

#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace qn_journey {

struct album_song {
    std::string title;
    bool damaged = false;  // a FLAC file with its header whole and noise for its frames
};

// The songs of album `album` by "Mixed Band" under sys/Music/<folder>, each "<prefix><title>.flac"
// where the prefix is "0<n> " (from 1) when `numbered`, playable ones `seconds` long. False when a
// file could not be made.
inline bool write_album(const tree& t, const std::string& folder, const std::string& album,
                        const std::vector<album_song>& songs, bool numbered,
                        double seconds = 10.0) {
    const fs::path dir = t.data("sys/Music/" + folder);
    fs::create_directories(dir);
    for (size_t i = 0; i < songs.size(); ++i) {
        const std::string prefix = numbered ? "0" + std::to_string(i + 1) + " " : "";
        const std::string song = (dir / (prefix + songs[i].title + ".flac")).string();
        qn_test::tone_spec tone;
        tone.seconds = seconds;
        tone.rate = 22050;
        tone.channels = 1;
        if (!(songs[i].damaged ? qn_test::write_damaged_flac(song, 30.0)
                               : qn_test::write_tone(song, "flac", tone)))
            return false;
        qn_test::media_tags tags;
        tags.title = songs[i].title;
        tags.artist = "Mixed Band";
        tags.album = album;
        if (!qn_test::write_tags(song, "flac", tags)) return false;
    }
    return true;
}

// An album of a song that cannot play and two that play, in order, under sys/Music/Mixed.
inline bool write_mixed_album(const tree& t) {
    return write_album(t, "Mixed", "Mixed Signals",
                       {{"Crackle", true}, {"Daylight", false}, {"Evening", false}}, true);
}

// From the library's pages: the Albums page, then the first album's songs. False when a page
// did not come.
inline bool open_first_album(player& p) {
    p.tap(150, 100);  // the Albums label
    if (!p.wait_log("qn_listview_create vg_listview_album ")) return false;
    if (!p.settle()) return false;
    p.tap(150, 140);  // the first album
    return p.wait_log("qn_listview_create vg_listview_songs_of_an_album ");
}

}  // namespace qn_journey
