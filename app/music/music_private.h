// Shared inside the playback module only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/music/music.h"

// Copies at most units - 1 characters and always terminates inside `units`.
void qn_music_copy_text(char16_t* to, const char16_t* from, size_t units);
// The title, artist and album of a CUE track from the sheet beside its file: 0, or -1 when no
// sheet opens.
int32_t qn_music_read_cue_texts(const qn_media_record* record, char16_t* title, char16_t* artist,
                                char16_t* album);
// The row count the recount uses (null: the music database).
void qn_music_player_set_count_lookup(int32_t (*count)(const char16_t* key));
