// Songs of silence written under the data tree's drive folders with their titles (and artist,
// album and genre where given), for journeys that walk the card's folders or its categories: one
// encoded tone copied and tagged again per song. Also the road from the lists to a drive's
// folders.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace qn_journey {

// Silence of `seconds` encoded as `kind` at `file`, 8 kHz mono: small however long it lasts.
inline bool write_silence(const std::filesystem::path& file, const std::string& kind,
                          double seconds) {
    qn_test::tone_spec tone;
    tone.seconds = seconds;
    tone.rate = 8000;
    tone.channels = 1;
    tone.amplitude = 0.0;
    return qn_test::write_tone(file.string(), kind, tone);
}

// A copy of the encoded `tone` at `file` (its folders made), under tags of its own.
inline bool copy_tagged(const std::filesystem::path& tone, const std::filesystem::path& file,
                        const std::string& kind, const qn_test::media_tags& tags) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return fs::copy_file(tone, file, fs::copy_options::overwrite_existing, ec) &&
           qn_test::write_tags(file.string(), kind, tags);
}

struct folder_song {
    const char* file;  // under the data tree, e.g. "sys/Music/01 Ash Grove.flac"
    const char* title;
    const char* artist = "Folk Band";
    const char* album = "Folders";
    const char* genre = "";
};

// False on a tree that was not staged or when a file could not be made.
inline bool write_folder_songs(const tree& t, std::span<const folder_song> songs, double seconds) {
    const std::filesystem::path tone_file = t.root() / "silence.flac";
    if (!t.staged() || !write_silence(tone_file, "flac", seconds)) return false;
    for (const folder_song& s : songs) {
        qn_test::media_tags tags;
        tags.title = s.title;
        tags.artist = s.artist;
        tags.album = s.album;
        tags.genre = s.genre;
        if (!copy_tagged(tone_file, t.data(s.file), "flac", tags)) return false;
    }
    std::filesystem::remove(tone_file);
    return true;
}

// Places of the default theme: the Folders label over the lists, and the storage choice's rows.
constexpr int kFoldersLabel[] = {90, 100};
constexpr int kCardRowY = 152;  // "Memory card"
constexpr int kUsbRowY = 216;   // "USB storage"

// From the pages under the tab bar: the Folders label (or the Folders tile at `folders` on the
// music tiles) brings the storage choice. True once it is made and at rest.
inline bool open_storage_choice(player& p, const int (&folders)[2] = kFoldersLabel) {
    p.tap(folders[0], folders[1]);
    if (!p.wait_log("qn_listview_create vg_listview_main_explorer")) return false;
    p.send("settle 300");
    return true;
}

// From the storage choice: the drive on the row at `drive_y` (its letter `drive`). True once its
// folders are listed and at rest.
inline bool open_drive(player& p, int drive_y = kCardRowY, char drive = 'a') {
    p.tap(150, drive_y);
    if (!p.wait_log(std::string("qn_listview_create vg_listview_explorer ") + drive + ":\\*"))
        return false;
    p.send("settle 300");
    return true;
}

// The same, then the drive's first folder ("Music"): true once that folder's list is made.
inline bool open_drive_music(player& p, int drive_y = kCardRowY, char drive = 'a') {
    if (!open_drive(p, drive_y, drive)) return false;
    p.tap(150, titled_row_y(0));
    return p.wait_log("qn_listview_create vg_listview_explorer##1");
}

}  // namespace qn_journey
