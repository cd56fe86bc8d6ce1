// The now-playing screen's texts and small rules, kept apart from the views so that they can be
// checked on their own: the format line, the time and song information texts, the play-mode
// order, the seek target of the progress bar and the lyric file candidates.
#pragma once

#include <cstddef>
#include <cstdint>

// Sources, from the current list key.
bool qn_plane_key_is_radio(const char16_t* key);      // begins "net_radio"
bool qn_plane_key_is_dlna(const char16_t* key);       // begins "dlna"
bool qn_plane_key_is_streaming(const char16_t* key);  // holds "tidal_" or "qobuz_"
bool qn_plane_key_has_loading(const char16_t* key);   // tidal, dlna, net_radio or qobuz lists

// The format line for a codec name (UTF-8, at most `size` bytes with the end). `mqa_state` is
// the MQA state when the stream's MQA facts are given, else -1. Answers false (and an empty
// text) for a null codec name: the caller then leaves the codec badge alone.
bool qn_plane_format_text(char* out, size_t size, int32_t sample_rate, int32_t bits,
                          int32_t bit_rate, const char* codec, int32_t mqa_state,
                          const char16_t* key);

// "mm:ss" below an hour, "hh:mm:ss" from an hour on.
void qn_plane_time_text(char* out, size_t size, int32_t ms);
// A song's length, rounded to the nearest second as the lists round it ("00:04" for 3.6 s).
void qn_plane_length_text(char* out, size_t size, int32_t ms);
// "500 KB", "3.05 MB"; `unknown` for 0 bytes.
void qn_plane_size_text(char* out, size_t size, uint32_t bytes, const char* unknown);
// "44.1KHz", "96KHz"; `unknown` below 1 Hz.
void qn_plane_rate_text(char* out, size_t size, int32_t hz, const char* unknown);
// "1 bit", "24 bits"; `unknown` below 1.
void qn_plane_bits_text(char* out, size_t size, int32_t bits, const char* unknown);

// The play-mode key's image slot for a mode (0 order, 1 single, 2 random, 3 loop), -1 for
// another value.
int32_t qn_plane_mode_image(int32_t mode);
// The mode after `mode` in the order order -> loop -> single -> random -> order (0 for an
// unknown mode).
int32_t qn_plane_next_mode(int32_t mode);

// The elapsed time a finger at fraction f of the bar stands for, within [0, end - begin].
int32_t qn_plane_drag_time(int32_t begin, int32_t end, float f);
// Where a release at fraction f seeks: begin + (end - begin) * f, 600 ms before the end when
// that reaches the end.
int32_t qn_plane_seek_target(int32_t begin, int32_t end, float f);
// The elapsed time shown for a position: position - begin within [0, end - begin], the raw
// position for radio.
int32_t qn_plane_elapsed(int32_t position, int32_t begin, int32_t end, bool radio);

// The lyric files tried for a track, in order (the track's own name with ".lrc", the title in
// its folder with ".lrc", then both with ".LRC"); answers how many were written (2 or 4).
int32_t qn_plane_lyric_paths(const char16_t* path, const char16_t* name, char16_t out[4][260]);
