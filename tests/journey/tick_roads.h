// Shared by the journeys of ticks and bulk jobs: a card of songs in two formats (so that the
// songs of one format are a list of their own, "Formats" -> its row), and the steps a person takes
// to start a bulk removal or addition from a list in multi-select.
#pragma once

#include <string>

#include "quarn/guiservices/sys_data.h"
#include "tests/journey/scrolled_lists.h"

namespace tick_roads {

namespace fs = std::filesystem;

// Places of the default theme.
constexpr int kFormatsLabel[] = {330, 99};
constexpr int kSongsLabel[] = {37, 100};
constexpr int kAlbumsLabel[] = {148, 100};
// The format list's rows under the label bar: FLAC first, WAV second (by name).
constexpr int kFlacRowY = 152;
constexpr int kWavRowY = 216;
constexpr int kYes[] = {252, 306};     // "Remove" of the remove confirmation
constexpr int kFileBox[] = {52, 250};  // its "also delete the file" box
constexpr int kCardIn = 116;           // F5: with the update automatic, the library is updated
constexpr int kFirstRowY = 152;        // the first row of a list under the label bar

using scrolled_lists::title_of;  // "Track 0001"..

// `songs` songs "Track 0001".. in "Music", silent: the first `first` of kind `first_kind`
// ("flac", "wav"), the rest of `second_kind`. Their files are "Music/Track NNNN.<kind>". A FLAC
// song lasts ten minutes (silence stays small), so one played is still playing when a journey
// looks; a song of another kind two seconds.
inline bool write_two_formats(const qn_journey::tree& tree, int songs, int first,
                              const std::string& first_kind, const std::string& second_kind) {
    const fs::path music = tree.data("sys/Music");
    for (const std::string& kind : {first_kind, second_kind}) {
        const double seconds = kind == "flac" ? 600.0 : 2.0;
        if (!qn_journey::write_silence(tree.root() / ("tone." + kind), kind, seconds)) return false;
    }
    for (int i = 0; i < songs; ++i) {
        const std::string kind = i < first ? first_kind : second_kind;
        qn_test::media_tags tags;
        tags.title = title_of(i);
        tags.artist = "Artist";
        tags.album = kind == "flac" ? "Lossless" : "Plain";
        if (!qn_journey::copy_tagged(tree.root() / ("tone." + kind),
                                     music / (title_of(i) + "." + kind), kind, tags))
            return false;
    }
    return true;
}

inline bool song_file_there(const qn_journey::tree& tree, int i, const std::string& kind) {
    return fs::exists(tree.data("sys/Music/" + title_of(i) + "." + kind));
}

// From the music tab's pages: Formats, then the songs of the format whose row is at `row_y`.
inline bool open_format_songs(qn_journey::player& p, int row_y) {
    p.tap(kFormatsLabel[0], kFormatsLabel[1]);
    if (!p.wait_log("qn_listview_create vg_listview_main_format ")) return false;
    p.send("settle 500");
    p.tap(150, row_y);
    if (!p.wait_log("qn_listview_create vg_listview_songs_of_format ")) return false;
    p.send("settle 500");
    return true;
}

// Back from a page of its own (a format's songs) to the pages under the tab bar.
inline bool leave_page(qn_journey::player& p) {
    p.press(27);
    if (!p.wait_log("qn_listview_destroy")) return false;
    p.send("settle 500");
    return true;
}

// In multi-select: the bar's delete, then "Remove" (with "also delete the file" ticked when
// `with_files`): true once the loading dialog is up.
inline bool delete_ticked(qn_journey::player& p, bool with_files, const std::string& shot = "") {
    p.tap(scrolled_lists::kDeleteX, scrolled_lists::kMultiBarY);
    if (!p.wait_log("create wmtview=vg_dialog_remove_song")) return false;
    p.send("settle 300");
    if (with_files) p.tap(kFileBox[0], kFileBox[1]);
    if (!shot.empty()) p.shot(shot);
    p.tap(kYes[0], kYes[1]);
    return p.wait_log("create wmtview=vg_dialog_loading");
}

// A long press on the list brings multi-select, and the bar's select-all ticks every song.
inline bool select_all(qn_journey::player& p) {
    if (!scrolled_lists::start_multi_select(p)) return false;
    p.tap(scrolled_lists::kSelectAllX, scrolled_lists::kMultiBarY);
    return true;
}

// The songs of the format at `row_y` into the favourites, back to the pages under the tab bar.
inline bool add_format_to_favourites(qn_journey::player& p, int row_y) {
    return open_format_songs(p, row_y) && select_all(p) &&
           scrolled_lists::add_selection_to_favorites(p) && leave_page(p);
}

// Every favourite removed with its file, a job of about half a second a row: true once its
// first row went.
inline bool remove_favourites_with_files(qn_journey::player& p) {
    return scrolled_lists::open_favorites(p) && select_all(p) && delete_ticked(p, true) &&
           p.wait_log("reset_data 1#1@[08]");
}

// The songs of the format at `row_y` removed with their files, likewise.
inline bool remove_format_with_files(qn_journey::player& p, int row_y) {
    return open_format_songs(p, row_y) && select_all(p) && delete_ticked(p, true) &&
           p.wait_log("reset_data 1#1@[01]");
}

// A card of `songs` songs in two formats (write_two_formats), the library updated automatically
// when a card comes.
inline bool write_card(const qn_journey::tree& tree, int songs, int first, const std::string& first_kind,
                       const std::string& second_kind) {
    return tree.staged() && write_two_formats(tree, songs, first, first_kind, second_kind) &&
           tree.set_settings({{SYS_DATA_UPDATE_TYPE, 1}});
}

// The card-in key: the library update runs, and its end makes the main screen anew while the
// job under way goes on without its dialog.
inline bool rebuild_by_card_in(qn_journey::player& p) {
    p.press(kCardIn);
    return p.wait_log("dialog loading outlives its layer") &&
           p.wait_log("running activity qn_activity_main");
}

// The songs of the format at `row_y` into the favourites and every favourite removed with its
// file, a long job, then the card-in key: the main screen is made anew while the removal goes on.
inline bool remove_favourites_across_rebuild(qn_journey::player& p, int row_y) {
    return add_format_to_favourites(p, row_y) && remove_favourites_with_files(p) &&
           rebuild_by_card_in(p);
}

}  // namespace tick_roads
