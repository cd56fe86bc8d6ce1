// Test media made at test time: tones encoded with FFmpeg's encoders (WAV, FLAC, MP3, Ogg
// Vorbis, M4A/AAC, Opus, MP2, AIFF and more) and tagged with TagLib (texts, ReplayGain, cover,
// lyric). Nothing of it is committed; every test makes what it plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qn_test {

struct tone_spec {
    int rate = 44100;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 440.0;
    double amplitude = 0.5;
    int64_t first_sample = 0;  // phase origin, so two files can be cut from one sine
    int bits = 16;             // 24: FLAC keeps 24-bit samples
    // Instead of the sine, a line rising from -amplitude to +amplitude over the whole tone on the
    // first channel, the second staying at +amplitude: each frame then tells where in the file it
    // lies, whatever gain (a fade, the volume) the output put on it (ramp_position).
    bool ramp = false;
};

// Where in a stereo ramp tone a frame of these two samples lies, in seconds from the start; -1
// for silence.
double ramp_position(const tone_spec& tone, double left, double right);

struct media_tags {
    std::string title, artist, album, genre;
    int year = 0;
    std::string track_gain, track_peak, album_gain, album_peak;  // "-6.00 dB", "0.5"
    std::vector<uint8_t> cover;                                   // picture bytes
    std::string lyric;
    std::string encoder;
};

// Kinds: "wav", "flac", "mp3", "ogg", "m4a", "wv" (WavPack, an APE tag), "wma" (ASF), "opus" (Ogg
// Opus: 48,000 Hz or a rate Opus takes), "mp2" (MPEG layer II), "alaw" (an A-law WAV), "aiff".
// False when the encoder or muxer is missing. A tone is encoded once per program; asked for again,
// the file is copied.
bool write_tone(const std::string& path, const std::string& kind, const tone_spec& tone);
bool write_tags(const std::string& path, const std::string& kind, const media_tags& tags);
// Tags after the audio, where taggers put them: an ID3v1 tag ("flac"), or an APE tag followed by
// an ID3v1 tag ("mp3", "wv").
bool write_trailing_tags(const std::string& path, const std::string& kind, const std::string& title);

// Songs that cannot play, made from a tone of `seconds`. The FLAC file keeps its whole header
// (STREAMINFO telling the tone's length) over noise where its frames were: it opens and decodes
// nothing. The MP3 file keeps its header frame (the tone's length) and `audio_frames` frames of
// audio (1,152 samples each, of which the decoder keeps less than that at the start): it plays
// next to nothing and ends.
bool write_damaged_flac(const std::string& path, double seconds);
bool write_cut_mp3(const std::string& path, double seconds, int audio_frames);

// A DSD stream file (DSF): `seconds` of 1-bit samples at `rate` (2,822,400 for DSD64) per
// channel, an idle pattern in blocks of 4,096 bytes per channel; with `tags`, an ID3v2 tag
// after the samples.
bool write_dsf(const std::string& path, double seconds, int channels = 2, int rate = 2822400,
               const media_tags* tags = nullptr);

// A music library under `folder` (made when missing): `files` short tagged songs in the kinds
// above, spread over artist/album folders two and three levels down, some with odd names
// (spaces, dots, non-ASCII letters); beside them a CUE sheet, a playlist and a text file.
// Answers the paths of the songs, or an empty list when a file could not be made.
std::vector<std::string> write_library(const std::string& folder, int files);

// A small picture-like blob (a JPEG start marker and a pattern) of `size` bytes.
std::vector<uint8_t> make_cover_bytes(size_t size);

}  // namespace qn_test
