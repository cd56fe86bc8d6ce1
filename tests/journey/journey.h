// The journey harness: the real `player` program on a scratch data tree, driven through the null
// host's scripted session (QN_SCRIPT, a named pipe) and watched through its log, the files it
// writes and the pictures of its screen. See README.md in this folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/refimage.h"

namespace qn_journey {

namespace fs = std::filesystem;

// A freshly staged data tree under /tmp (tools/stage_data.py, as `make run` stages it), removed
// at the end unless QN_JOURNEY_KEEP=1. Pictures go to QN_JOURNEY_SHOTS when set, else to
// <tree>/shots.
class tree {
public:
    explicit tree(const std::string& journey_name);
    ~tree();
    tree(const tree&) = delete;
    tree& operator=(const tree&) = delete;

    // Writes settings items (SYS_DATA_*) into the tree's settings file, made with the defaults
    // when the player has not written it yet. Every tree starts with the backlight timer off, so
    // no step finds the screen dark however long a loaded machine makes it wait; a journey about
    // the time-out turns it on here.
    bool set_settings(std::initializer_list<std::pair<uint32_t, int32_t>> items) const;

    fs::path root() const { return root_; }
    fs::path data(const std::string& relative) const { return root_ / "data" / relative; }
    fs::path shots() const { return shots_; }
    bool staged() const { return staged_; }

    // The test library on drive A: ("sys/Music"): six tagged FLAC songs of `seconds` each over
    // two artists, the first with a lyric file beside it, a CUE sheet over one of them and a
    // playlist; a plain-text book in "sys/book". False on a tree that was not staged or when a
    // file could not be made.
    bool write_music(double seconds = 30.0);
    // Titles of the songs write_music made, in file-name order.
    static const std::vector<std::string>& song_titles();
    // A card-sized library on drive A: `songs` tagged FLAC songs of `seconds` each in
    // "Music/<artist>/<album>/<nn> <title>.flac", ten songs an album, fifty an artist. One tone is
    // encoded and every song is a copy of it with tags of its own; an amplitude of 0 makes them
    // silence, which stays small however long the songs are. False as for write_music.
    bool write_bulk_music(int songs, double seconds = 2.0, double amplitude = 0.2);
    // The title, artist, album and file of song `i` (from 0) of write_bulk_music; titles sort
    // in the order of `i`.
    struct bulk_song {
        std::string title, artist, album, file;  // file: relative to "Music", '/' between parts
    };
    static bulk_song bulk_song_at(int i);

private:
    fs::path root_;
    fs::path shots_;
    bool staged_ = false;
};

// One run of the player on a tree. The script pipe stays open while the run lasts; `send` writes
// commands (quarn/host/script.cpp lists them), `wait_log` reads the log as it grows.
//
// Every action (a tap, a drag, a key, "quit", a signal) first moves the cursor to the end of the
// log: a wait after it only finds lines logged after it. A line that an earlier action causes is
// waited for before the next action, or found by wait_log_since from a place noted before it.
class player {
public:
    explicit player(const tree& t, const std::string& run_name = "run");
    ~player();  // ends the run if it is still going (quit, then SIGKILL after a guard time)
    player(const player&) = delete;
    player& operator=(const player&) = delete;

    bool started() const { return pid_ > 0; }
    void send(const std::string& line);

    // The cursor: the place in the log from which the waits below look. It starts at the
    // beginning of the log; the actions, wait_log, wait_log_any, wait_log_all and mark move it:
    // a picture or a settle never does, so a line logged while one of them waited is still found
    // by the next wait.
    //
    // Waits (guard `limit`) for a log line containing `needle` that comes after the cursor; on
    // success the cursor moves past that line.
    bool wait_log(const std::string& needle,
                  std::chrono::milliseconds limit = std::chrono::seconds(40));
    // The same for the first of several lines, whichever is logged first after the cursor: its
    // index, or -1 when none came.
    int wait_log_any(const std::vector<std::string>& needles,
                     std::chrono::milliseconds limit = std::chrono::seconds(40));
    // Waits for a line of each of `needles` after the cursor, in whatever order they come (lines
    // of two threads); on success the cursor moves past the last of them.
    bool wait_log_all(const std::vector<std::string>& needles,
                      std::chrono::milliseconds limit = std::chrono::seconds(40));
    // Waits for a line holding `needle` after byte `from` of the log (a place noted with
    // log().size() before an action), the cursor left where it is: for a line of another thread
    // that may come before or after the lines waited for since.
    bool wait_log_since(size_t from, const std::string& needle,
                        std::chrono::milliseconds limit = std::chrono::seconds(40));
    // Moves the cursor to the end of what has been logged so far.
    void mark();
    // Everything logged so far.
    std::string log() const;
    // Lines logged since the cursor (without moving it) that contain `needle`: since the last
    // action or wait. Over several actions: occurrences(log().substr(from), needle), `from`
    // noted with log().size() before the first.
    size_t count_since_mark(const std::string& needle) const;

    // Waits until the screen rests (`rest_ms` without a new frame, no input and nothing under
    // way to draw) for at most `limit`; false when it did not come to rest within it. The
    // cursor stays where it was.
    bool settle(int rest_ms = 300, std::chrono::milliseconds limit = std::chrono::seconds(40));
    // Waits for the screen to rest (`settle_ms` without a new frame), saves it as
    // <shots>/<run>_<name>.png and reads it back; an empty image when that failed (the end of
    // the player's log and the state of its threads then go to the test's output). The cursor
    // stays where it was.
    qn_test::image shot(const std::string& name, int settle_ms = 300);
    // Taps and keys as script lines, for brevity.
    void tap(int x, int y) { send("tap " + std::to_string(x) + " " + std::to_string(y)); }
    void press(int vk, int ms = 100) {
        send("press " + std::to_string(vk) + " " + std::to_string(ms));
    }
    // A finger held on (x, y) past a long press, then lifted.
    void long_press(int x, int y) {
        const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
        send("down" + at);
        send("wait 1200");
        send("up" + at);
    }

    // Asks for a clean power-off and waits for the end; the exit status, or -1 (killed).
    int quit(std::chrono::seconds limit = std::chrono::seconds(40));
    // Waits for the program to end by itself; the exit status, or -1 (killed after `limit`).
    int wait_exit(std::chrono::seconds limit = std::chrono::seconds(40));
    // Sends the running program a signal (SIGTERM: the host's stop request, as the device's
    // power key gives it), whatever its script reader is doing.
    void signal(int number);

private:
    // The first line after byte `from` holding one of `needles`, waited for up to `limit`: its
    // index (and *line_end the byte after it), or -1.
    int find_any(const std::vector<std::string>& needles, size_t from,
                 std::chrono::milliseconds limit, size_t* line_end);
    std::string read_log() const;
    void report_end() const;
    void report_threads() const;

    const tree& tree_;
    std::string name_;
    fs::path fifo_;
    fs::path log_path_;
    int fd_ = -1;
    int log_fd_ = -1;  // the log, read through this descriptor even if its name goes away
    mutable bool stacks_shown_ = false;  // the debugger's picture of the threads, once a run
    pid_t pid_ = -1;
    int status_ = 0;
    size_t cursor_ = 0;
};

// An environment variable set for the players started while it lasts, put back as it was after
// (a journey that acts during the pause after a failure makes the pause last: QN_FAILURE_PAUSE_MS,
// whatever the run's own setting).
class scoped_env {
public:
    scoped_env(const char* name, const char* value);
    ~scoped_env();
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string name_;
    std::string was_;
    bool had_ = false;
};

// The first-run language question answered with English, up to the (empty or filled) song list.
// False when the player did not start or a step's log line did not come: with a writer that
// fails on a tree not staged, a journey's start needs no more checks than
//   qn_journey::tree tree("name");
//   ASSERT_TRUE(tree.write_music());
//   qn_journey::player p(tree);
//   ASSERT_TRUE(qn_journey::open_library(p));
bool choose_english(player& p);
// From a first start on a tree with music: English at the language question, the library
// update from the empty song list, and the song list with the six songs. False when a step's
// log line did not come.
bool open_library(player& p);
// From the song list: a swipe to the right brings the side menu, then a tap on the entry at
// `entry_y` until `log_line` comes (the swipe is made again when the first tap missed the menu).
bool open_side_menu_entry(player& p, int entry_y, const std::string& log_line);
// From the first-run song list: one tap on the settings tab brings the side menu, slow drags
// carry it to its end (Steps down to Home screen in view).
void open_side_menu_at_end(player& p);
// From a screen the side menu opens over (the song list): the side menu at its end, its Home
// entry, and the launcher swiped to its second page. False when the launcher did not come.
bool open_launcher_second_page(player& p);
// The same, then the recorder from that page. False when a step's log line did not come.
bool open_recorder(player& p);
// From the first-run song list: the settings tab, System, and the list dragged to its end: true
// once it rests there.
bool open_system_settings_at_end(player& p);
// "Firmware update", the last row of the system settings at rest at their end.
constexpr int kFirmwareRowY = 452;
// open_system_settings_at_end, then "Firmware update" tapped: true once its choice dialog is up.
bool open_firmware_update(player& p);
// From the song list: the settings tab brings the side menu, its Network entry the network page.
// True once the page is made.
bool open_network_page(player& p);
// The recorder's icon on the launcher's second page.
constexpr int kRecorderIcon[] = {246, 308};
// From a first start on a tree with music (open_library): "Morning Road" played from the song
// list (its cover put up) and now playing brought in by its swipe. False when a step's log line
// did not come.
bool open_now_playing(player& p);
// From a screen at rest (`under`, its picture): the pull-up menu dragged up from line `from_y` at
// the screen's foot, its picture saved as "pull_up", then put away by Back. False, with the
// reason, when the menu did not cover the screen's lower part or Back did not put it away.
bool pull_up_and_back(player& p, const qn_test::image& under, int from_y);
// From the song list: the play settings from the side menu and their resume row set to "Track
// and position"; the play settings stay open. False when a step's log line did not come.
bool set_resume_track_and_position(player& p);
// From the play settings: their title bar's back arrow, then the side menu put away by a swipe
// on the list's edge, back to the lists under it.
void leave_play_settings(player& p);
// Playback -> Play mode -> the choice at line `choice_y` of its dialog -> Done, then Back and the
// side menu put away.
bool choose_play_mode(player& p, int choice_y);
// Screen places of the default theme on the song list and on now playing.
constexpr int kSongRowY[] = {137, 201, 265, 329, 393, 457};  // rows by title
// The middle of row `row` (from 0) of a page under its title bar with rows of 56: a settings
// page, the network page, the Wi-Fi list.
constexpr int page_row_y(int row) { return 88 + 28 + row * 56; }
// The same for a list under its title bar with rows of 64: a drive's folders, an album's songs.
constexpr int titled_row_y(int row) { return 88 + 32 + row * 64; }
constexpr int kBar[] = {24, 394, 312, 16};        // now playing: the progress bar
constexpr int kElapsed[] = {20, 405, 60, 22};     // now playing: the elapsed time
constexpr int kNowTexts[] = {20, 336, 270, 56};   // now playing: title and artist
// Now playing has put up a song's cover, or the default one for a song without: one line a song.
constexpr const char* kCoverShown = "qn_playing_plane: cover shown";
// Now playing has come to rest in its place, uncovered (it logs a cover while away as well).
constexpr const char* kNowPlayingInView = "qn_playing_plane: in view";
// Now playing lies to the right of the lists: a swipe to the left brings it.
constexpr const char* kToNowPlaying = "drag 300 300 40 300 300 8";
// The side menu put away by a swipe to the left on the list's edge beside it.
constexpr const char* kFromSideMenu = "drag 345 300 40 300 300 8";

// Pixels of `a` and `b` that differ inside the rectangle, for "did this part of the screen move".
int changed_pixels(const qn_test::image& a, const qn_test::image& b, int x, int y, int w, int h);
// Pixels changed below the status bar, whose clock turns: the whole screen as a person sees it.
int screen_change(const qn_test::image& a, const qn_test::image& b);
// Pixels inside the rectangle whose colour is not the rectangle's most common one: how much is
// drawn there at all (text, a bar, a picture).
int drawn_pixels(const qn_test::image& img, int x, int y, int w, int h);

// A whole file's bytes; empty when it does not open.
std::string read_file(const fs::path& path);
// Lines of `log` containing `needle` between the first line containing `from` and the next
// containing `to`; -1 when either is missing.
int count_between(const std::string& log, const std::string& from, const std::string& to,
                  const std::string& needle);
// How often `needle` stands in `text`.
int occurrences(const std::string& text, const std::string& needle);

}  // namespace qn_journey
