// Shared by the scrolled-lists journeys: a library whose every list runs over several screens,
// and the checks of a list shown after it was scrolled, left and opened again.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/journey/folder_songs.h"
#include "tests/journey/journey.h"

namespace scrolled_lists {

namespace fs = std::filesystem;

// 120 songs in two folders of 60 ("Music/Box <n>"), over 30 albums of four, 40 artists and 30
// genres: at 64 lines a row and five and a half rows a screen, the shortest lists (albums,
// genres) run over five screens. The songs are ten minutes of silence, so none ends while a journey looks
// at the rows it lit. Each song is dated a second before the one ahead of it, so the recently
// added songs (newest first) come in the songs' order however slowly the machine wrote them: left
// to the clock, the files written after a second turned over would lead the list.
constexpr int kSongs = 120;
constexpr int kPerFolder = 60;

inline std::string title_of(int i) {
    char t[32];
    std::snprintf(t, sizeof t, "Track %04d", i + 1);
    return t;
}

inline bool write_library(const qn_journey::tree& tree) {
    const fs::path music = tree.data("sys/Music");
    const fs::path tone_file = tree.root() / "silence.flac";
    if (!tree.staged() || !qn_journey::write_silence(tone_file, "flac", 600.0)) return false;
    const fs::file_time_type newest = fs::file_time_type::clock::now();
    for (int i = 0; i < kSongs; ++i) {
        char folder[32], file[64], artist[32], album[32], genre[32];
        std::snprintf(folder, sizeof folder, "Box %d", i / kPerFolder + 1);
        std::snprintf(file, sizeof file, "%03d %s.flac", i % kPerFolder + 1, title_of(i).c_str());
        std::snprintf(artist, sizeof artist, "Artist %02d", i % 40 + 1);
        std::snprintf(album, sizeof album, "Album %03d", i / 4 + 1);
        std::snprintf(genre, sizeof genre, "Genre %02d", i % 30 + 1);
        const fs::path p = music / folder / file;
        qn_test::media_tags tags;
        tags.title = title_of(i);
        tags.artist = artist;
        tags.album = album;
        tags.genre = genre;
        if (!qn_journey::copy_tagged(tone_file, p, "flac", tags)) return false;
        std::error_code ec;
        fs::last_write_time(p, newest - std::chrono::seconds(i), ec);
        if (ec) return false;
    }
    fs::remove(tone_file);
    return true;
}

// Places of the default theme: lists under the label bar start at line 120, rows are 64 high.
constexpr int kListTop = 120;
constexpr int kRowH = 64;
constexpr int kLabelY = 100;
// Left of the scrollbar, which shows while the rows move, and of the loading spinners some lists
// keep turning at the right of their rows.
constexpr int kRowsW = 300;

// The longest run of lines of the list area with nothing drawn between the rows' text start and
// the scrollbar: within whole rows it is the space between two lines of text; a list that shows
// no rows, or half a row and nothing under it, has a run of a row or more.
inline int longest_empty_run(const qn_test::image& img, int top = kListTop) {
    int longest = 0, run = 0;
    for (int y = top; y < img.height; ++y) {
        run = qn_journey::drawn_pixels(img, 70, y, 230, 1) == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The offset the list was last opened at ("<list> shown from <y>"); -1 when it was never opened.
inline int shown_from(const std::string& log, const std::string& list) {
    const std::string needle = list + " shown from ";
    const size_t at = log.rfind(needle);
    if (at == std::string::npos) return -1;
    return std::atoi(log.c_str() + at + needle.size());
}

// The first line of `log` from `from` on that holds `needle`; empty when there is none.
inline std::string line_with(const std::string& log, size_t from, const std::string& needle) {
    const size_t at = log.find(needle, from);
    if (at == std::string::npos) return {};
    const size_t begin = log.rfind('\n', at);
    const size_t end = log.find('\n', at);
    const size_t b = begin == std::string::npos ? 0 : begin + 1;
    return log.substr(b, end == std::string::npos ? std::string::npos : end - b);
}

// The row of the list under a touch at screen line y, when the list is shown from `offset`.
inline int row_at(int offset, int y, int top = kListTop) { return (offset + y - top) / kRowH; }

// A list as the journeys scroll it.
struct list_page {
    const char* name;  // for pictures and messages
    const char* list;  // its list view
    const char* row;   // what a tap on row n opens or plays: printf'd with n + 1
    bool plays;        // a tap plays the row's song (else it opens the row's list)
    int top = kListTop;  // its first line on screen
};

inline std::string row_name(const list_page& page, int row) {
    char name[64];
    std::snprintf(name, sizeof name, page.row, row + 1);
    return name;
}

// A song a tap played (played_at, check_reopened: its cover is up) is paused (Enter is the play
// key), so the screen comes to rest for the pictures.
inline void pause(qn_journey::player& p) { p.press(13); }

// The song list's multi-select: its bar over the list's foot (its buttons select all, add,
// delete, cancel), and the favourites on the add-to-playlist page its "add" brings.
constexpr int kMultiBarTop = 416;
constexpr int kMultiBarY = 448;
constexpr int kSelectAllX = 45, kAddToPlaylistX = 135, kDeleteX = 225;
constexpr int kFavoritesRowY = 184;
// The song-list tab and its Favorites tile.
constexpr int kSongListTab[] = {150, 56};
constexpr int kFavoritesTile[] = {92, 150};
// The playlist page's rows start under the tab bar, 24 lines higher than the other lists: a
// playlist loaded from the card's files comes under its own four rows.
constexpr int kPlaylistsX = 188;
constexpr int kPlaylistRowY = 376;

// A long press on a list's row at screen line `y` (on the song list by default) starts
// multi-select: true once its bar is up and at rest.
inline bool start_multi_select(qn_journey::player& p, int y = 200) {
    p.send("settle 500");
    p.long_press(150, y);
    if (!p.wait_log("create wmtview=listview_mult_menu_orlo")) return false;
    p.send("settle 500");
    return true;
}

// From multi-select: the ticked songs added to the favourites, then multi-select left by Back.
inline bool add_selection_to_favorites(qn_journey::player& p) {
    p.tap(kAddToPlaylistX, kMultiBarY);
    if (!p.wait_log("qn_listview_create vg_listview_add_m3u")) return false;
    p.send("settle 500");
    p.tap(150, kFavoritesRowY);
    if (!p.wait_log("remove wmtview=vg_dialog_loading")) return false;
    p.press(27);
    return p.wait_log("remove wmtview=listview_mult_menu_orlo");
}

// From the music tab's pages: the song-list tab and its Favorites tile, up to the favourites.
inline bool open_favorites(qn_journey::player& p) {
    p.tap(kSongListTab[0], kSongListTab[1]);
    if (!p.wait_log("create wmtview=vg_main_songlist_orlo")) return false;
    p.send("settle 500 5000");
    p.tap(kFavoritesTile[0], kFavoritesTile[1]);
    return p.wait_log("qn_listview_create vg_listview_collect");
}

// From a label page: Playlists and its "Load playlist files", back on the playlist page once the
// load's notice closes, the loaded playlist at kPlaylistRowY.
inline bool load_playlist_files(qn_journey::player& p) {
    constexpr int kLoadRowY = 248;  // the playlist page's third row
    p.tap(kPlaylistsX, kLabelY);
    if (!p.wait_log("qn_listview_create vg_listview_m3u m3u")) return false;
    p.send("settle 500");
    p.tap(150, kLoadRowY);
    if (!p.wait_log("loadlist_success")) return false;
    if (!p.wait_log("qn_listview_create vg_listview_m3u m3u")) return false;
    p.send("settle 500");
    return true;
}

// A fling that carries a long list a few screens on.
constexpr const char* kFling = "drag 150 420 150 220 100 4";

// Flings the list to its end: until a picture shows the rows where the one before showed them.
inline qn_test::image fling_to_end(qn_journey::player& p, const list_page& page) {
    qn_test::image last = p.shot(std::string(page.name) + "_before_end");
    for (int i = 0; i < 40; ++i) {
        p.send("drag 150 440 150 120 60 3");
        qn_test::image now = p.shot(std::string(page.name) + "_end", 500);
        if (qn_journey::changed_pixels(last, now, 0, page.top, kRowsW, 480 - page.top) == 0) return now;
        last = now;
    }
    ADD_FAILURE() << page.name << " never came to its end";
    return last;
}

// Flings a list in multi-select to its end by drags from above the bar: until a picture shows
// the rows where the one before showed them.
inline qn_test::image fling_to_end_above_bar(qn_journey::player& p, const std::string& name) {
    constexpr const char* kQuickFling = "drag 150 400 150 120 20 2";
    for (int i = 0; i < 2; ++i) {
        p.send(kQuickFling);
        p.send("settle 200");
    }
    qn_test::image last = p.shot(name + "_before_end");
    for (int i = 0; i < 40; ++i) {
        p.send(kQuickFling);
        qn_test::image now = p.shot(name + "_end", 500);
        if (qn_journey::changed_pixels(last, now, 0, 120, 300, 360) == 0) return now;
        last = now;
    }
    ADD_FAILURE() << name << " never came to its end";
    return last;
}

// The song a tap at screen line y plays, as the history records it.
inline std::string played_at(qn_journey::player& p, int y) {
    const size_t before = p.log().size();
    p.mark();
    p.tap(150, y);
    // The history line (the player's thread) and now playing's cover (the GUI's), either first.
    if (!p.wait_log_all({"qn_update_history_table ", qn_journey::kCoverShown})) return "nothing";
    return line_with(p.log(), before, "qn_update_history_table ");
}

// After the list was left and opened again (`reopen` returns when it is created): whole rows,
// shown where it was left (`left`) or from the top (`at_top`), and a tap on a row acts on that
// row. `back` closes what the tap opened (nothing for a song).
inline void check_reopened(qn_journey::player& p, const list_page& page, const std::string& step,
                           const qn_test::image& left, const qn_test::image& at_top,
                           const std::function<bool()>& reopen,
                           const std::function<void()>& back = {}, int tapped = 2) {
    const std::string what = std::string(page.name) + " " + step;
    p.mark();
    ASSERT_TRUE(reopen()) << what;
    ASSERT_TRUE(p.wait_log(std::string(page.list) + " shown from ")) << what;
    const int offset = shown_from(p.log(), page.list);
    const qn_test::image again = p.shot(std::string(page.name) + "_" + step);
    EXPECT_LT(longest_empty_run(again, page.top), kRowH) << what << ": rows missing";
    const qn_test::image& expected = offset > 0 ? left : at_top;
    EXPECT_EQ(qn_journey::changed_pixels(expected, again, 0, page.top, kRowsW, 480 - page.top), 0)
        << what << ": not shown from " << (offset > 0 ? "where it was left" : "its top");
    // A tap on the middle of the `tapped` row on screen (from 0).
    const int y = page.top + tapped * kRowH + 32;
    const std::string name = row_name(page, row_at(offset, y, page.top));
    const size_t before = p.log().size();
    p.mark();
    p.tap(150, y);
    const char* opened = page.plays ? "qn_update_history_table " : "qn_listview_create vg_listview_";
    // A song's history line and now playing's cover come in either order (pause() needs both).
    EXPECT_TRUE(page.plays ? p.wait_log_all({opened, qn_journey::kCoverShown}) : p.wait_log(opened))
        << what << ": the tap on " << name << " did nothing";
    const std::string line = line_with(p.log(), before, opened);
    EXPECT_NE(line.find(name), std::string::npos) << what << ": a tap on " << name << " gave " << line;
    if (back) back();
}

}  // namespace scrolled_lists
