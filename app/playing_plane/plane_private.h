// The now-playing screen's record, shared by its files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app/playing_plane/playing_plane.h"
#include "musicdb/media_record.h"

struct qn_mqa_info;
struct qn_album_cover;

// What the refresh thread read for a track load; the GUI timer writes it into the views.
struct qn_plane_track {
    qn_media_record record;
    int32_t begin, end, count, index;
    int32_t sample_rate, bits, bit_rate;
    const char* codec;  // into the engine's codec name table
    char16_t key[260];
    int32_t collected;  // the record is in the "collect" table
};

struct qn_playing_plane {
    std::thread thread;
    std::atomic<bool> quit{false};
    std::mutex lock;  // guards the mailbox, the reload flag and the hand-over below
    std::condition_variable wake;  // the refresh thread sleeps on it until there is work
    uint64_t asked = 1;            // work asked of the refresh thread so far (the first load)
    uint64_t handled = 0;          // of which the thread has finished (under `lock`)
    int32_t pending_code = -1;
    intptr_t pending_argument = 0;
    int32_t reload = 1;
    // Handed from the refresh thread to the GUI thread.
    std::vector<int32_t> requests;
    bool load_ready = false;
    bool edge_refresh = false;
    qn_plane_track facts{};

    qn_activity* activity = nullptr;
    wmt_view* scene = nullptr;
    qn_view* root = nullptr;
    qn_view* views[QN_PLANE_VIEWS] = {};
    std::atomic<int32_t> scene_x{0};  // the scene view's x as the GUI thread last saw it
                                      // (written through qn_playing_plane_note_x)
    int32_t on_display_below = 360;   // the root's scroll_max_x
    uint32_t timer_period = QN_PLANE_TIMER_MS;  // the GUI timer's period now
    int32_t previous_x = 0;           // refresh thread only
    uint32_t progress_tick = 0;
    int32_t progress_shown[3] = {-1, -1, -1};  // the time's second, the bar's range and pixel
                                               // at the last progress redraw
    uint32_t loading_tick = 0;
    int32_t loading_frame = 0;
    int32_t cached_state = -1;
    int32_t cached_mode = -1;
    int32_t cover_present = 0;
    int32_t bar_held = 0;
    bool in_view = false;  // at its place and uncovered at the last timer step (GUI thread)
    int32_t was_lit = 1;  // the backlight at the last timer step: a wake redraws the progress
    int32_t hide = 0;
    qn_view* lyric = nullptr;     // the lyric view inside the lyric page
    int32_t lyric_requested = 0;  // the lyric of this track was looked up
    int32_t station_state = -1;   // a station's format line shows: 0 its format, 1 connecting,
                                  // 2 given up (-1: not yet written for this track)
    qn_plane_track shown{};       // what the views show (GUI thread)

    // The cover. The album cover loader decodes into `cover`; its callback (on the loader's
    // thread) copies the result and the blurred panel background into the two stage bitmaps
    // under `lock`; the GUI timer copies them into the bitmaps the views show.
    qn_album_cover* cover_parser = nullptr;
    qn_bitmap* cover = nullptr;
    qn_bitmap* cover_display = nullptr;
    qn_bitmap* panel = nullptr;  // the control-panel background (null without a panel view)
    qn_bitmap* cover_stage = nullptr;
    qn_bitmap* panel_stage = nullptr;
    // A light theme's page colour, which the panel background is washed towards instead of
    // being darkened, so that the theme's dark texts and keys stay legible on it (0: dark theme).
    uint32_t panel_wash = 0;
    qn_bitmap* default_cover = nullptr;
    bool cover_ready = false;  // a result waits in the stage (guarded by `lock`)
    int32_t cover_found = 0;
    char16_t cover_result[260] = {};
    char16_t cover_path[260] = {};  // the path of the last result shown
    int32_t cover_signalled = 0;    // the loader was told to start for this track
};


// The overlay pages and the song information texts (plane_pages.cpp).
void qn_plane_show_lyric_page(qn_playing_plane* p, bool on);
void qn_plane_show_info_page(qn_playing_plane* p, bool on);
void qn_plane_fill_song_info(qn_playing_plane* p, const qn_mqa_info* mqa);
// The labels of the song information lines (the sample rate's follows the stream).
void qn_plane_fill_labels(qn_playing_plane* p);

// The cover result of the loader's thread: stages it for the GUI timer, never touches a view.
void qn_playing_plane_on_cover(qn_album_cover* parser, const char16_t* path, int32_t found,
                               int32_t light, void* plane);
// The GUI timer's part: shows a staged cover result (plane_cover.cpp).
void qn_plane_apply_cover(qn_playing_plane* p);
// The default cover (internet radio: the radio cover), no shadows, the plain panel.
void qn_plane_show_default_cover(qn_playing_plane* p);
// Creation and destruction of the cover loader and its bitmaps.
void qn_plane_cover_create(qn_playing_plane* p);
void qn_plane_cover_free(qn_playing_plane* p);
// Asks the loader for the cover of the record; `wait` leaves the start to the timer (MQA).
void qn_plane_request_cover(qn_playing_plane* p, const qn_media_record& record, bool wait);

// The GUI thread tells the refresh thread where the scene stands; a change wakes it.
void qn_playing_plane_note_x(qn_playing_plane* p, int32_t x);
// True once the refresh thread has finished everything asked of it so far.
bool qn_playing_plane_caught_up(qn_playing_plane* p);
// qn_playing_plane_post with `p->lock` already held: the one-slot mailbox keeps the last code.
void qn_playing_plane_post_locked(qn_playing_plane* p, int32_t code, intptr_t argument);
