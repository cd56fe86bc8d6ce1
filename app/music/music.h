// Playback: the audio engine binding, the player thread with its state and resume point, the
// now-playing plane, the lyric view class and the link's cover loader.
#pragma once

#include <cstdint>

#include "quarn/audio/audio.h"

struct qn_activity;
struct wmt_view;

void qn_app_cmn_init(void);
void qn_app_cmn_done(void);
void qn_music_player_init(void);
void qn_music_player_done(void);
void qn_music_player_save_breakpoint(void);
int32_t qn_music_player_load_list_file(void);
int32_t qn_play_list_item(int32_t index, int32_t start_ms, int32_t mode);
int32_t qn_music_player_get_param(int32_t number, void* out, void* second);
void* qn_playing_plane_view_create(qn_activity* activity, const char* name);
wmt_view* qn_playing_plane_get_view(void* plane);
int32_t qn_lyric_view_register(void);
int32_t qn_lyric_view_unregister(void);
void qn_orlolink_cover_init(void);
void qn_orlolink_cover_free(int32_t unused);

// Player services the hardware keys call (interim until the player state lands). States: 0
// playing, 1 paused, 2 stopped or nothing open. Post codes: 1 previous, 2 next (with the open
// mode 0x10002, a user's step), 5 play/pause toggle, 6 pause.
int32_t qn_music_player_get_state(void);
int32_t qn_music_player_is_open(void);
void qn_music_player_post(int32_t code, intptr_t value);
void qn_music_player_seek(int32_t position_ms);
void qn_music_player_pause(int32_t unused);
void qn_music_player_resume(void);
// The now-playing page shows a position while a key seek holds the bar; release lets the
// player's refresh move the bar again.
void qn_playing_plane_update_progress(void* plane, int32_t position_ms);
void qn_playing_plane_release_seek(void* plane);
// 1 after showing the notice that the digital volume is locked on this output, else 0.
int32_t qn_app_check_locked_volume(qn_activity* activity);
