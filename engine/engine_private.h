// Inside the engine library: byte sources (the player's "file" element, FFmpeg's network
// protocols), the output stage, the equalizer, the code tables and the engine log.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/orlo_engine.h"

extern "C" {
#include <libavformat/avformat.h>
}

// One line on standard output, in one write.
void engine_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string engine_utf8(const char16_t* text);

// ---------------------------------------------------------------------------------------------
// Byte sources.

// Random access to the bytes of one file or stream.
class byte_source {
public:
    virtual ~byte_source() = default;
    virtual int32_t read(void* buffer, int32_t count) = 0;  // bytes read, 0 at the end, <0 error
    virtual int64_t seek(int64_t offset, int32_t origin) = 0;  // new position or <0
    virtual int64_t tell() = 0;
    virtual int64_t size() = 0;  // -1 when unknown
    virtual void abort() {}
};

// Up to `n` bytes at `at`, fewer at the source's end; never more than a source of known size
// holds (a size a header states may be made up).
std::string source_bytes_at(byte_source* source, int64_t at, int64_t n);

// The player's "file" element of a loaded module; null when no module lends one or the path
// does not open.
std::unique_ptr<byte_source> open_element_source(const char16_t* path);
// A FLAC stream whose Vorbis comment block declares fewer bytes than its vendor string and
// comments take (so the stream seems to go on in the middle of a comment) is read with the
// length they take; any other source is answered as it is.
std::unique_ptr<byte_source> mend_flac_comment_length(std::unique_ptr<byte_source> source);

// FFmpeg's network protocols, limited to the whitelist of `kind` ("http" or "hls").
const char* protocol_whitelist(const char* kind);
std::unique_ptr<byte_source> open_network_source(const std::string& url,
                                                 AVIOInterruptCB* interrupt);

// A sa_bio_* style reader over a region of a source.
int32_t engine_module_load(qn_media_module* module);
int32_t engine_module_unload(qn_media_module* module);

// An AVIOContext over a byte source (the source outlives it).
struct avio_deleter {
    void operator()(AVIOContext* io) const;
};
std::unique_ptr<AVIOContext, avio_deleter> make_avio(byte_source* source);

// Opens a demuxer: over `source` when given, else on `url` with the protocol whitelist of
// `kind`. Answers 0 or an FFmpeg error.
struct format_deleter {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
int open_demuxer(byte_source* source, AVIOContext* io, const char* kind, const std::string& url,
                 AVIOInterruptCB* interrupt,
                 std::unique_ptr<AVFormatContext, format_deleter>* out);
// The same over a byte source, for metadata only. `quick`: a demuxer named by the file's
// signature skips the probe, and where the header fixes the stream's facts they are taken from
// it instead of from decoded frames. The items built from the context are the same either way.
// Answers 1 when the header sufficed, 0 when frames were read, or an FFmpeg error.
int open_meta_demuxer(byte_source* source, AVIOContext* io, bool quick,
                      std::unique_ptr<AVFormatContext, format_deleter>* out);

// ---------------------------------------------------------------------------------------------
// Code tables.
uint16_t format_code_of(const AVCodecParameters* par);
int32_t container_of(const AVFormatContext* ctx);
void fill_format_record(const AVFormatContext* ctx, int stream, sa_format_record* out);
const char* codec_kind_name(int32_t kind);

// ---------------------------------------------------------------------------------------------
// Output: the sample queue between the decoder and the sink, with the effects applied as the
// samples leave. Frames are interleaved stereo 32-bit floats.

// A run of decoded frames. Its buffer comes from the output's pool and goes back to it once the
// sink has played it, so decoding allocates nothing while a track plays.
struct output_chunk {
    int32_t session = 0;         // whose samples these are
    int64_t fade_in_frames = 0;  // >0: a fade-in starts with this chunk
    std::unique_ptr<float[]> samples;  // `capacity` frames, the first `frames` of them written
    size_t capacity = 0;
    size_t frames = 0;
    size_t read = 0;             // frames already played
    float* at(size_t frame) { return samples.get() + frame * 2; }
    // Makes room for `more` frames after the written ones, keeping them.
    void reserve_more(size_t more);
};

void output_start(void);  // opens the sink: SDL2 audio, else the silent sink
void output_stop(void);
int32_t output_rate(void);
void output_set_rate(int32_t rate);  // only between tracks (the queue is empty)
// An empty chunk with room for at least `frames` frames, from the pool when one is spare.
output_chunk output_take_chunk(size_t frames);
void output_recycle(output_chunk chunk);  // an unused chunk back into the pool
void output_push(output_chunk chunk);
// An idle silent sink starts again once it has 5 ms of its clock queued (a sink sped up far has
// use for batches) but at most `frames`, or when kicked: the decoder kicks it before it waits,
// so a tail shorter than the level still plays.
void output_set_start_level(int64_t frames);
void output_kick(void);
int64_t output_queued_frames(void);
int64_t output_queued_frames_of(int32_t session);
// Frames of the session heard since its count was last reset: taken off the queue, less those the
// sink still holds (a device's buffer, the silent sink's lead on its clock).
int64_t output_played_frames_of(int32_t session);
void output_track_session(int32_t session);        // counts played frames of this session
void output_flush(void);
void output_fade_out_and_cut(int64_t frames);  // keeps that much, ramped down, drops the rest
void output_pause(bool paused);
bool output_paused(void);
void output_set_replaygain(float factor);
// Tells the output that an effect changed (the equalizer's and tuning's setters call it after the
// change is made): the capture marks the first frame that the change was applied to.
void output_effects_changed(void);
void output_set_volume(float left, float right);
void output_set_capture(bool on);
void output_take_capture(sa_capture* out);
void output_set_speed(int32_t speed);
// The decoder's wake: called by the sink (no output lock held) once an armed condition holds.
void output_set_drain_wake(void (*wake)(void));
// Arms the wake for when fewer than `below` frames are queued; it fires once. Answers false,
// arming nothing, when that already holds: the caller then has no reason to wait.
bool output_arm_wake(int64_t below);

// Equalizer: ten peaking bands one octave apart, 31 Hz to 16 kHz.
void eq_set_gains(const float* gains_db);
void eq_get_gains(float* gains_db);
void eq_set_enable(bool on);
bool eq_enabled(void);
void eq_process(float* frames, int64_t count, int32_t rate);  // stereo, in place

// Tuning stage: ten slider filters, or one of two built-in tunings (engine/tuning.cpp).
double tuning_gain_db(int32_t offset, int32_t range);  // bounded to the stage's largest gain
int32_t tuning_set(const sa_tuning* tuning);
int32_t tuning_set_preset(int32_t preset);  // 0 sliders, 1 or 2 built-in; SAE_ARG otherwise
void tuning_set_enable(bool on);
void tuning_reset(void);                      // sliders centred, preset 0, off
void tuning_process(float* frames, int64_t count, int32_t rate);  // stereo, in place
