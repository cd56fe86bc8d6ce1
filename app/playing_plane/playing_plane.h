// The now-playing screen: cover, title and artist, the progress bar with its times, the format
// line, the track's place in its list and the keys previous, play/pause, next, play mode,
// collect and more. It lies one screen to the right of the library pages (its horizontal scroll
// range says how far the main activity slides to bring it into view).
//
// Threads: a refresh thread polls every 20 ms. It takes the one-slot request mailbox and the
// reload flag and reads the player, but never writes a view: it hands what it found to the GUI
// thread, whose 100 ms timer applies it. The same holds for anything else off the GUI thread.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

struct qn_playing_plane;
struct qn_bitmap;
struct qn_album_cover;

enum : int32_t {
    QN_PLANE_VIEWS = 21,
    QN_PLANE_TIMER_ID = 10,
    QN_PLANE_TIMER_MS = 100,
    QN_PLANE_HIDDEN_TIMER_MS = 1000,  // the timer's period while the screen is wholly off
};

// Indexes of the view table (the names are looked up under the root group at creation).
enum : int32_t {
    QN_PLANE_NEXT = 0, QN_PLANE_PREV, QN_PLANE_PLAY, QN_PLANE_TITLE, QN_PLANE_ARTIST,
    QN_PLANE_ELAPSED, QN_PLANE_BAR, QN_PLANE_TOTAL, QN_PLANE_MODE, QN_PLANE_COVER,
    QN_PLANE_FORMAT, QN_PLANE_LRC, QN_PLANE_ALBUM_SHADOW, QN_PLANE_SONG_INFO, QN_PLANE_COUNT,
    QN_PLANE_TOPBAR_SHADOW, QN_PLANE_COLLECT, QN_PLANE_LOADING, QN_PLANE_PANEL, QN_PLANE_MORE,
    QN_PLANE_BADGE,
};

// The screen (its layout "<name>.view"), or null.
void* qn_playing_plane_view_create(qn_activity* activity, const char* name);
// Stops the refresh thread and the timer, frees the screen: 0, -1 for null.
int32_t qn_playing_plane_destroy(void* plane);
// The screen's scene view, or null for a null screen.
wmt_view* qn_playing_plane_get_view(void* plane);
// wmt_view_set_geometry on "vg_playing_plane_orlo" when it is shown.
void qn_playing_plane_move(qn_activity* activity, const wmt_rect* rect, int32_t value,
                           uint32_t flags);
// A view of the table, or null.
qn_view* qn_playing_plane_view(void* plane, int32_t index);

// Brings the screen up from below (the mini play bar's tap); its handle then slides it down.
void qn_playing_plane_on_show(qn_view* view, wmt_view* layer, wmt_event* event);
// The horizontal drag that moves the tab bar and all pages (filled by the main activity).
void qn_playing_plane_set_page_drag(qn_view_gesture_fn drag);
// Slides the pages back by `dx` so the lists show again (filled by the main activity): Back on
// the screen with nothing laid over it leaves it that way.
typedef void (*qn_playing_plane_leave_fn)(qn_activity* activity, int32_t dx);
void qn_playing_plane_set_leave(qn_playing_plane_leave_fn leave);
// Back (key up): closes the menu, then the song information page, then the lyric page, then
// the screen itself; 1 when it did one of them.
int32_t qn_playing_plane_on_key(qn_view* root, const qn_key_event* event);

// The mailbox: a request replaces one still pending. Codes: 0..3 previous/next pressed and
// normal looks, 5 play key normal look, 6/7 play-mode key down/up, 9 page switch, 11 collect
// toggle, 12 collect key and song count, 14 the cover again (a picture came over the link),
// others no action here.
void qn_playing_plane_post(void* plane, int32_t code, intptr_t argument);
// Broadcast code 0 with value 0 asks for a reload of the current track.
void qn_playing_plane_on_broadcast(qn_view* group, wmt_view* layer, int32_t value, int32_t code,
                                   const char16_t* text);
// The GUI timer (also called by tests): applies what the refresh thread found, then refreshes
// keys and progress.
void qn_playing_plane_on_timer(intptr_t id, void* plane);

// The keys (clicks).
void qn_playing_plane_next(void* plane);
void qn_playing_plane_prev(void* plane);
void qn_playing_plane_play(void* plane);
// The progress bar's finger: moving shows the time, the release seeks there.
void qn_playing_plane_bar_move(void* plane, float fraction);
void qn_playing_plane_bar_release(void* plane, float fraction);
// A position chosen elsewhere (the hardware-key seek) held on the bar until the release.
void qn_playing_plane_update_progress(void* plane, int32_t position_ms);
void qn_playing_plane_release_seek(void* plane);

// The pages over the cover: a tap on the lyric area shows or hides the lyric page, or closes the
// song information page when that is open; the now-playing menu opens the latter.
void qn_playing_plane_toggle_pages(void* plane);
void qn_playing_plane_show_song_info(qn_activity* activity);
// Loads the lyric file of the current local track (beside it, by file name then by title):
// 1 when one was loaded.
int32_t qn_playing_plane_load_lyric(void* plane);

// The cover shown for the current track, or null while the default cover shows.
qn_bitmap* qn_playing_plane_get_cover_image(void);
// The screen's album cover loader (null without a screen); the DLNA bridge hands album art to it.
qn_album_cover* qn_playing_plane_get_cover_parser(void);

// ---- The now-playing menu (play_menu.cpp) --------------------------------------------------
// The panel "<name>.view" over the screen with the song's title, artist and cover and six rows
// (current song list, add to playlist, equalizer, album, song information, remove), each acting
// by where the song comes from. Null when the layout has no "vg_play_menu_orlo".
struct qn_play_menu;
qn_play_menu* qn_play_menu_create(qn_activity* activity, const char* name);
// Asks the activity to close the menu on its next turn: the live entry, or null when none is open.
qn_live_view* qn_play_menu_close(qn_activity* activity);
// An open menu takes the new current song's title, artist and cover; it stays open.
void qn_play_menu_follow_track(qn_activity* activity);
// The menu's 200 ms timer (its id is the menu's address); tests call it by hand.
void qn_play_menu_on_timer(intptr_t id, void* menu);

// ---- The remove dialog (play_remove.cpp) ---------------------------------------------------
// "play_remove": removes the playing song from the list it plays from, behind "loading". The
// dialog, or the one already open.
struct qn_touch_dialog;
qn_touch_dialog* qn_play_remove_dialog_show(void* unused, qn_activity* activity);

// ---- The mini play bar (playbar.cpp) -------------------------------------------------------
// Title, artist and play/pause keys from "orlo_playbar.view"; a tap on the bar brings the
// now-playing screen up. Its keys only log.
struct qn_media_record;
struct qn_playbar;
qn_playbar* qn_playbar_create(qn_activity* activity, const char* name);
int32_t qn_playbar_destroy(qn_playbar* bar);                           // 0, -1 for null
int32_t qn_playbar_update(qn_playbar* bar, qn_media_record* record);  // 0, -1 for a null one
int32_t qn_orlo_playbar_iv_play_tap(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t qn_orlo_playbar_iv_pause_tap(qn_view* view, wmt_view* layer, wmt_event* event);
