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
int32_t qn_lyric_view_register(void);
int32_t qn_lyric_view_unregister(void);
void qn_orlolink_cover_init(void);
void qn_orlolink_cover_free(int32_t unused);
