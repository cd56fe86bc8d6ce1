// Shared by the player thread's files only: the queue (player_queue.cpp), the request list
// (player_requests.cpp), the steps (player_steps.cpp), the open (player_open.cpp), the controls
// (player_control.cpp) and the dispatch (player_thread.cpp).
#pragma once

#include <cstdint>

#include "app/music/music.h"

// The value of a PAUSE message that stands for the play/pause key (or a pause) asked for while
// a song's failure was under way: the player stays stopped on the failed song.
inline constexpr int32_t QN_PAUSE_ON_FAILURE = 3;

// The queue.
// Another song is chosen or the open track is let go: what the engine's events posted about the
// track until now is passed over from here on.
void qn_music_player_leave_track(void);
// What an engine event posted about a track that has been let go, or that a choice has left.
bool qn_music_player_is_stale(const qn_player_msg& message);
// The message after the one being served, read ahead: it stays the next one served unless
// qn_music_player_peeked_taken serves it now. Events about a track left behind are passed over
// on the way. False when none waits.
bool qn_music_player_peek(qn_player_msg* next);
void qn_music_player_peeked_taken(void);
// Closes the queue at shutdown, with whatever still waits in it.
void qn_music_player_close_queue(void);

// The request list.
// Under the player lock and then the request list's lock: appends a request and answers its
// number. `chosen`: the user chose the song (a tap), and the list stands at `index` when it is
// served.
int32_t qn_music_player_append_request_locked(const qn_media_record* record, int32_t start_ms,
                                              bool chosen, int32_t index);
// Opens the request numbered `serial` (0: the newest) in its turn, unless a choice is queued
// right behind it: an open asked for next is served in its place, and a step or a row to play
// passes over it (the step starts from the row already chosen).
void qn_music_player_open_request(int32_t serial);
// A song the user chose waits to be opened: a step asked for before the choice gives way to it.
bool qn_music_player_choice_waits(void);

// The steps.
// PREV, NEXT, RELOAD and PLAY_INDEX with their message's value, in their turn.
void qn_music_player_serve_step(int32_t code, int32_t value);
// The play/pause key: pause, resume, or from a stop play on (past a song it stopped on).
void qn_music_player_toggle(void);
int32_t qn_music_player_absolute_index_nolock(void);
// Tells the screens that the player's state changed.
void qn_music_player_broadcast_state(void);

// The open.
// Power-off has begun and `record` was due to open: it is not opened, but the next start
// resumes it (the list key and the index name it already). A track still open is let go.
void qn_music_player_hold_as_resume_point(const qn_media_record* record, int32_t start_ms);
