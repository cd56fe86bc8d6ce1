// Songs of silence written under the data tree's drive folders with their titles (and artist,
// album and genre where given), for journeys that walk the card's folders or its categories: one
// encoded tone copied and tagged again per song.
#pragma once

#include <filesystem>
#include <span>

#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace qn_journey {

struct folder_song {
    const char* file;  // under the data tree, e.g. "sys/Music/01 Ash Grove.flac"
    const char* title;
    const char* artist = "Folk Band";
    const char* album = "Folders";
    const char* genre = "";
};

inline bool write_folder_songs(const tree& t, std::span<const folder_song> songs, double seconds) {
    namespace fs = std::filesystem;
    const fs::path tone_file = t.root() / "silence.flac";
    qn_test::tone_spec tone;
    tone.seconds = seconds;
    tone.rate = 8000;
    tone.channels = 1;
    tone.amplitude = 0.0;
    if (!qn_test::write_tone(tone_file.string(), "flac", tone)) return false;
    for (const folder_song& s : songs) {
        const fs::path p = t.data(s.file);
        std::error_code ec;
        fs::create_directories(p.parent_path(), ec);
        if (!fs::copy_file(tone_file, p, fs::copy_options::overwrite_existing, ec)) return false;
        qn_test::media_tags tags;
        tags.title = s.title;
        tags.artist = s.artist;
        tags.album = s.album;
        tags.genre = s.genre;
        if (!qn_test::write_tags(p.string(), "flac", tags)) return false;
    }
    fs::remove(tone_file);
    return true;
}

}  // namespace qn_journey
