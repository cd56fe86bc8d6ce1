// Shared inside the playback module only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "app/music/music.h"

// Copies at most units - 1 characters and always terminates inside `units`.
void qn_music_copy_text(char16_t* to, const char16_t* from, size_t units);
// The title, artist and album of a CUE track from the sheet beside its file: 0, or -1 when no
// sheet opens.
int32_t qn_music_read_cue_texts(const qn_media_record* record, char16_t* title, char16_t* artist,
                                char16_t* album);
// Under the player lock: the list is the recorder's own recordings list (handed with
// QN_PLAYER_LIST_RECORDINGS), not the recordings folder played as a folder.
bool qn_music_player_on_recordings_list_nolock(void);
// The row count the recount uses (null: the music database).
void qn_music_player_set_count_lookup(int32_t (*count)(const char16_t* key));

// The player thread's side (player_thread.cpp, player_events.cpp).
void qn_music_player_dispatch(const qn_player_msg* message);
// Forgets the open track: closes the engine source, clears the track information, source,
// path and cover path. Never called with the player lock held.
void qn_music_player_forget_track(void);
// Lets a station try again after qn_music_player_stop_trying (an open the user asked for).
void qn_music_player_allow_tries(void);
// Tells the person, from any thread, that a song was not opened because its drive (the letter)
// has gone: the memory card's or USB storage's notice over the current screen.
void qn_music_player_drive_gone_notice(char16_t letter);
void qn_music_player_close_if_open(void);
// Runs the track-open hook (qn_music_player_set_track_open_hook), when one is set.
void qn_music_player_run_track_open_hook(void);
// Under the player lock: the absolute index the step goes to; *possible 0 when none.
int32_t qn_music_player_choose_index_nolock(int32_t open_mode, int32_t direction,
                                            int32_t* possible);
void qn_music_player_reshuffle_nolock(void);
int32_t* qn_music_player_shuffle_nolock(int32_t n, int32_t reshuffle);
void qn_music_player_check_cue_end(int32_t position);
// After a failed open: the notice with the engine's error, then the next song after a pause,
// or the stop once the run of failures has covered the list.
void qn_music_player_on_open_failed(int32_t error);
// The player thread opens a track from `start_ms` (before the engine is asked), or a CUE
// continuation goes on in the playing file (`playing`): the track has not failed yet, has not
// played yet unless it plays on, and owes the history nothing until its audio begins.
void qn_music_player_track_opened(int32_t start_ms, bool playing);
// A choice that takes the player off its song (an open or a step asked for, a stop, a new list,
// power-off): a failure's pause ends at it, and the step or stop after the failure is not taken.
void qn_music_player_choice_made(void);
// The play/pause key or a pause asked for: a choice only while a failure is under way, and
// then true (the player is to stay stopped on the failed song, its step not taken).
bool qn_music_player_pause_asked(void);
// The player stays stopped on a failed song by the play/pause key: the next play steps on past
// it in every mode. Cleared when a song is taken up.
void qn_music_player_mark_stopped_on_failure(void);
bool qn_music_player_stopped_on_failure(void);
// Power-off has begun (qn_music_player_power_off_begun), until qn_music_player_power_on (the
// start). qn_music_player_refuse_open logs `what` refused and answers true once it has.
bool qn_music_player_powering_off(void);
void qn_music_player_power_on(void);
bool qn_music_player_refuse_open(const char* what);
// Waits until a choice comes after the song was taken up (or power-off begins).
void qn_music_player_wait_for_choice(void);
// The player takes up a song (at each open, and a CUE continuation in the playing file): the
// choices counted from here on are the ones its failure gives way to.
void qn_music_player_track_taken_up(void);
// The gate of the engine's events: opened at the player's start; closed at its shutdown, which
// waits for the events in flight and lets no later one through.
void qn_music_player_events_open(void);
void qn_music_player_events_close(void);
// For tests: the events inside the gate, and whether it is closed.
int32_t qn_music_player_events_in_flight(void);
bool qn_music_player_events_shut(void);
// Held by the player thread from av_open until the opened track is set up; the event handler
// waits for it at its start, holding nothing. Taken before the player lock, never after it.
std::mutex& qn_music_player_open_lock(void);
// Held by the player thread from its last look at power-off to the engine's answer to the open,
// and by qn_music_player_power_off_begun to mark it: an open either is asked of the engine
// before power-off begins or not at all. Taken inside the open lock, never around another.
std::mutex& qn_music_player_no_return_lock(void);
// Whether the engine's start of audio for the open track still owes the history its entry;
// clears it (the STARTED message takes it).
bool qn_music_player_take_history_due(void);
// Adds a track to the history (not for the history itself, DLNA, streams or stations).
void qn_music_player_add_history(const qn_media_record* record);
void qn_music_player_set_last_reported(int32_t ms);
// Sends QN_BROADCAST_TRACK with a row number (-1: only the state changed).
void qn_music_player_broadcast_track(int32_t number);
// The pauses after an engine error and after an open failure (1000 and 2000 ms; tests shorten).
void qn_music_player_set_error_pauses(int32_t engine_error_ms, int32_t open_failure_ms);
int32_t qn_music_player_error_pause(int32_t which);  // 0 engine error, 1 open failure
// Reads one row of a list from the music database (null: qn_select_music_db); tests fill it.
void qn_music_player_set_row_reader(int32_t (*reader)(const char16_t* key, int32_t row,
                                                      qn_media_record* record));
int32_t qn_music_player_read_row(const char16_t* key, int32_t row, qn_media_record* record);
bool qn_music_key_starts(const char16_t* text, const char16_t* prefix);
// The free space the cache looks at (null: the device service); tests set it.
void qn_online_cache_set_free_space(int32_t (*free_mb)(char drive));
// Hands the device layer's sound-tuning calls to the engine (at player start).
void qn_music_player_install_tuning(void);

// qn_music_player_open for row `index` of the list (relative to its loaded window): the list
// stands at it when the song is served, whatever steps were served between.
void qn_music_player_open_row(int32_t open_mode, const qn_media_record* record, int32_t start_ms,
                              int32_t index);
// Held while a message is written to the player's queue and while the queue is closed.
std::mutex& qn_music_player_queue_lock(void);
// The number of the track the engine's events are about now (it changes when a track is let go
// and when a request chooses another song), and the post of such an event: served only while
// `track` is still the number, so nothing an old track's events asked for is done later.
int32_t qn_music_player_track_serial(void);
int32_t qn_music_player_post_event(int32_t code, intptr_t value, int32_t track);
// The player thread's read: 0 and the oldest message, or -1 when none waits.
int32_t qn_music_player_take(qn_player_msg* message);
// Messages posted to the player's queue so far, and the count of them that had all been served
// (with what they posted in turn) when the thread last found its queue empty: a test that waits
// until the second reaches the first as it read it knows the thread has done all it was asked.
uint64_t qn_music_player_posted_count(void);
uint64_t qn_music_player_served_count(void);

// The player's place (player_place.cpp): the song it stands at in the list it plays, found again
// by its path and CUE index after rows of that list went, whatever list the removal came from.
// The hooks the music database tells removals by (set at start-up, cleared at shutdown).
void qn_music_player_place_install(bool on);
// Under the player lock, after the list key or the record changed: the player stands at its
// record (when it holds one) in its list.
void qn_music_player_place_taken_nolock(void);
// Under the player lock: when rows of the list went since the last look, the offsets of a
// folder list, the count and the index by the song (its own, or the one that took its place);
// true when it looked.
bool qn_music_player_settle_nolock(void);
// What the index stands for once the player's song went (taken once, by the next step).
enum : int32_t {
    QN_PLACE_AT_SONG = 0,          // the player's song (or nothing went)
    QN_PLACE_BEFORE_FOLLOWER = 1,  // the song that followed it: next plays it, previous the one before
    QN_PLACE_AFTER_LAST = 2,       // it was the last: the song before it, which previous plays
};
int32_t qn_music_player_take_gap_nolock(void);
// The settle message's serve (QN_MUSIC_PLAYER_MSG_SETTLE), on the player thread.
void qn_music_player_serve_settle(int32_t code, int32_t value);
// The row `song` stands at in list `key` as the list shows it, or -1 (not under the player lock
// on another thread than the player's: it reads the database).
int32_t qn_music_player_find_row(const char16_t* key, const qn_media_record* song);
// The row count and a song's position the player asks the database for (the test lookups of
// qn_music_player_set_db_lookups when set).
int32_t qn_music_player_row_count(const char16_t* key);
int32_t qn_music_player_row_position(const char16_t* key, const qn_media_record* record);
