// Playback: one source at a time, decoded by the engine thread into the output queue, with the
// player told through events. sa_render answers at once: a local file is probed in the call (a
// file FFmpeg cannot read fails it), a network source opens on the engine thread. Events are
// queued under the engine lock and delivered by the engine thread with no lock held, so the
// player's handler may call back (close, seek) and may sleep; only the engine thread frees a
// closed source, so a close from inside a callback never waits for the thread it runs on.
//
//   render --> [opening] --> decoding --(end)--> drained/joined --> last position, EOS (1281)
//                  |             |
//                  +--(fail)--> error (1285 [1298 first for an HTTP status])
//   close (any state) --> 1283; the engine thread frees the source later
#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>

#include "engine/engine_private.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

using clock_type = std::chrono::steady_clock;

// Decoded ahead of the sink: 4 MiB of stereo floats, about twelve seconds at 44.1 kHz. The
// decoder refills once an eighth of it has played, and an idle sink starts again at half of it,
// so a sink faster than the decoder (the silent sink sped up) and the decoder hand over large
// batches rather than a chunk at a time.
constexpr int64_t kHighWaterFrames = 1 << 19;
constexpr int64_t kRefillFrames = kHighWaterFrames / 8;
constexpr int64_t kSinkStartFrames = kHighWaterFrames / 2;
constexpr int64_t kJoinAheadMs = 500;    // gapless: the end is told this long before it is heard
constexpr int64_t kPositionEveryMs = 200;
constexpr size_t kChunkFrames = 8192;
constexpr size_t kChunkRoom = kChunkFrames + 4096;  // a chunk's buffer: a few frames more
constexpr int kLossyErrorsInARow = 8;   // a lossy decoder conceals a few bad packets
constexpr int kHeadPackets = 64;        // read at most to find a source's first frame

struct codec_deleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct swr_deleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct packet_deleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct frame_deleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

struct session {
    int32_t id = 0;
    std::string kind;
    std::string url;
    std::unique_ptr<byte_source> source;
    std::unique_ptr<AVIOContext, avio_deleter> io;
    std::unique_ptr<AVFormatContext, format_deleter> format;
    std::unique_ptr<AVCodecContext, codec_deleter> decoder;
    std::unique_ptr<SwrContext, swr_deleter> resampler;
    std::unique_ptr<AVPacket, packet_deleter> packet;
    std::unique_ptr<AVFrame, frame_deleter> frame;
    AVChannelLayout resampler_layout{};  // what the resampler takes
    int resampler_format = -1;
    int resampler_rate = 0;
    int stream = -1;
    bool lossless = false;
    int32_t out_rate = 0;
    int64_t start_ms = 0;      // position of the first frame counted by the output
    int64_t fade_frames = 0;   // fade-in on the next chunk
    bool joined = false;       // follows the previous source without a gap
    bool opened = false;
    bool input_done = false;   // the demuxer is at its end, the decoder is being drained
    bool decode_done = false;
    // Data the demuxer or decoder refused, not yet judged: bytes after the audio (tags) when
    // the end follows, damage when good audio follows.
    bool suspect = false;
    int64_t suspect_at = -1;   // where the demuxer stood at its last refusal
    bool failed = false;
    int32_t error = 0;         // of a failed source, told once its decoded audio has played
    bool error_sent = false;
    bool started = false;      // source change sent
    int64_t pushed_frames = 0;  // handed to the output since the open or the last seek
    bool eos_sent = false;
    int errors_in_a_row = 0;
    int32_t pending_seek = -1;  // ms; set under the engine lock
    int64_t trim_to = AV_NOPTS_VALUE;  // after a seek: frames before this pts are dropped
    // The source's clock, in its stream's time base: position 0 is the first frame heard from its
    // start, whose timestamp need not be 0 (an MP3 decoder skips the encoder's delay, a WMA
    // decoder holds two packets back); a seek counts from it. `head_delay` is how far that frame
    // lay after the first packet read, so a seek asks the demuxer for a place that much earlier.
    bool head_seen = false;  // the first frame from the start has come (or cannot)
    int64_t origin = 0;
    int64_t head_delay = 0;
    int64_t first_packet = AV_NOPTS_VALUE;
    std::atomic<bool> abort{false};
    std::atomic<int32_t> seekable{1};
    sa_input_object input{};
    clock_type::time_point last_position{};
    ~session() { av_channel_layout_uninit(&resampler_layout); }
};

struct event {
    int32_t session;  // 0: for whoever listens, else dropped once that source is closed
    int32_t code;
    int32_t value;
    void* pointer;
};

struct engine_state {
    std::mutex lock;  // guards every field below; never held while calling the player
    std::condition_variable wake;
    std::thread worker;
    bool running = false;
    bool quit = false;
    sa_notify_fn notify = nullptr;
    void* notify_context = nullptr;
    std::unique_ptr<session> current;
    std::vector<std::unique_ptr<session>> closed;  // freed by the engine thread
    std::deque<event> events;
    int32_t next_id = 0x5A0001;
    bool paused = false;
    bool gapless = false;
    bool tail_joinable = false;  // a source closed after its end left its tail playing
    int32_t track_fade_ms = 0;
    int32_t seek_fade_ms = 0;
    int32_t fade_time_ms = 0;
};

engine_state g_engine;

int64_t frames_of_ms(int64_t ms, int32_t rate) { return ms * rate / 1000; }

void post_event(int32_t id, int32_t code, int32_t value, void* pointer = nullptr) {
    g_engine.events.push_back({id, code, value, pointer});
    g_engine.wake.notify_all();
}

int32_t input_set_property(sa_input_object* self, const char* name, const void* value,
                           int32_t size) {
    auto* s = static_cast<session*>(self->engine);
    if (!name || !value || size < 4) return SAE_ARG;
    if (std::strcmp(name, "seekable") != 0) return SAE_ARG;
    int32_t on;
    std::memcpy(&on, value, 4);
    s->seekable = on;
    return 0;
}

int interrupt_requested(void* opaque) { return static_cast<session*>(opaque)->abort ? 1 : 0; }

// Decoder and resampler for the chosen stream; the output rate is fixed by then.
int open_decoder(session* s) {
    AVFormatContext* fmt = s->format.get();
    s->stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->stream < 0) return s->stream;
    const AVCodecParameters* par = fmt->streams[s->stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    s->decoder.reset(avcodec_alloc_context3(codec));
    if (!s->decoder) return AVERROR(ENOMEM);
    int rc = avcodec_parameters_to_context(s->decoder.get(), par);
    if (rc < 0) return rc;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
    s->lossless = desc && (desc->props & AV_CODEC_PROP_LOSSLESS);
    // A lossless stream checks its own checksums: damage is an error, not a click.
    if (s->lossless) s->decoder->err_recognition |= AV_EF_CRCCHECK | AV_EF_EXPLODE;
    s->decoder->pkt_timebase = fmt->streams[s->stream]->time_base;
    rc = avcodec_open2(s->decoder.get(), codec, nullptr);
    if (rc < 0) return rc;
    if (s->decoder->sample_rate <= 0) return AVERROR_INVALIDDATA;
    s->packet.reset(av_packet_alloc());
    s->frame.reset(av_frame_alloc());
    return s->packet && s->frame ? 0 : AVERROR(ENOMEM);
}

// The resampler from the given input to interleaved stereo floats at the output rate; more
// channels than two are mixed down, normalised so the mix cannot clip.
int configure_resampler(session* s, const AVChannelLayout* layout, int format, int rate) {
    AVChannelLayout in{};
    int rc = layout->order == AV_CHANNEL_ORDER_UNSPEC
                 ? (av_channel_layout_default(&in, layout->nb_channels), 0)
                 : av_channel_layout_copy(&in, layout);
    if (rc < 0) return rc;
    if (in.nb_channels <= 0) {
        av_channel_layout_uninit(&in);
        return AVERROR_INVALIDDATA;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    rc = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, s->out_rate, &in,
                             AVSampleFormat(format), rate, 0, nullptr);
    if (rc >= 0) {
        s->resampler.reset(swr);
        // A mono source plays at its own level on both sides.
        if (in.nb_channels == 1) av_opt_set_double(swr, "center_mix_level", 1.0, 0);
        if (in.nb_channels > 2) av_opt_set_double(swr, "rematrix_maxval", 1.0, 0);
        rc = swr_init(swr);
    }
    av_channel_layout_uninit(&s->resampler_layout);
    if (rc < 0) {
        s->resampler.reset();
        av_channel_layout_uninit(&in);
        return rc;
    }
    s->resampler_layout = in;  // owns it now
    s->resampler_format = format;
    s->resampler_rate = rate;
    return 0;
}

// The resampler for what the decoder says it gives; a decoder that knows its channels only
// from its first frame gets one then.
int open_resampler(session* s) {
    const AVCodecContext* d = s->decoder.get();
    if (d->ch_layout.nb_channels <= 0 || d->sample_fmt == AV_SAMPLE_FMT_NONE) return 0;
    return configure_resampler(s, &d->ch_layout, d->sample_fmt, d->sample_rate);
}

// Notes the timestamp of the first packet of the audio read from the source's start.
void note_first_packet(session* s, const AVPacket* packet) {
    if (s->head_seen || s->first_packet != AV_NOPTS_VALUE) return;
    s->first_packet = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

// Sets the source's clock from the first frame decoded from its start (null: none came).
void note_head(session* s, const AVFrame* frame) {
    if (s->head_seen) return;
    s->head_seen = true;
    const AVStream* st = s->format->streams[s->stream];
    int64_t pts = frame ? frame->best_effort_timestamp : AV_NOPTS_VALUE;
    if (pts == AV_NOPTS_VALUE) pts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    s->origin = pts;
    if (s->first_packet != AV_NOPTS_VALUE && pts > s->first_packet)
        s->head_delay = pts - s->first_packet;
}

// A seek before anything was decoded (a start at a position): decodes from the start up to the
// first frame, for the clock. The frame is dropped; the seek goes elsewhere.
void learn_head(session* s) {
    AVCodecContext* decoder = s->decoder.get();
    AVFrame* frame = s->frame.get();
    AVPacket* packet = s->packet.get();
    for (int packets = 0; !s->head_seen && packets < kHeadPackets;) {
        int rc = avcodec_receive_frame(decoder, frame);
        if (rc >= 0) {
            note_head(s, frame);
            av_frame_unref(frame);
            break;
        }
        if (rc != AVERROR(EAGAIN) || av_read_frame(s->format.get(), packet) < 0) break;
        if (packet->stream_index == s->stream) {
            ++packets;
            note_first_packet(s, packet);
            avcodec_send_packet(decoder, packet);  // a refused packet: the next may do
        }
        av_packet_unref(packet);
    }
    note_head(s, nullptr);  // none came: the stream's start time stands for it
}

int seek_to(session* s, int64_t ms) {
    if (!s->format) return 0;
    if (!s->head_seen) learn_head(s);
    const AVRational time_base = s->format->streams[s->stream]->time_base;
    const int64_t target = s->origin + av_rescale_q(ms, AVRational{1, 1000}, time_base);
    const int64_t ts = target - s->head_delay;
    int rc = av_seek_frame(s->format.get(), s->stream, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) rc = avformat_seek_file(s->format.get(), -1, INT64_MIN,
                                        av_rescale_q(ts, time_base, AV_TIME_BASE_Q), INT64_MAX, 0);
    if (s->decoder) avcodec_flush_buffers(s->decoder.get());
    if (s->resampler) swr_init(s->resampler.get());
    // Demuxers seek to a packet at or before the target, whose audio may span a long time (a
    // PCM packet holds a thousand frames or more, a second at a low rate); decoding drops every
    // frame up to the target.
    s->trim_to = target;
    s->start_ms = ms;
    s->input_done = false;
    s->decode_done = false;
    s->suspect = false;
    s->suspect_at = -1;
    s->errors_in_a_row = 0;
    s->eos_sent = false;
    s->pushed_frames = 0;
    return rc;
}

// Everything a source needs once its demuxer is open.
int finish_open(session* s, int64_t start_ms) {
    int rc = open_decoder(s);
    if (rc < 0) return rc;
    s->out_rate = s->decoder->sample_rate;
    if (start_ms > 0) seek_to(s, start_ms);
    s->start_ms = start_ms;
    s->opened = true;
    return 0;
}

int32_t http_status_of(int rc) {
    struct row {
        int error;
        int32_t status;
    };
    static const row kRows[] = {
        {AVERROR_HTTP_BAD_REQUEST, 400}, {AVERROR_HTTP_UNAUTHORIZED, 401},
        {AVERROR_HTTP_FORBIDDEN, 403},   {AVERROR_HTTP_NOT_FOUND, 404},
        {AVERROR_HTTP_OTHER_4XX, 499},   {AVERROR_HTTP_SERVER_ERROR, 500},
        {AVERROR(ECONNREFUSED), -1},
    };
    for (const row& r : kRows) {
        if (r.error == rc) return r.status;
    }
    return 0;
}

// Closes the current source. Called with the lock held.
void close_current(bool report) {
    if (!g_engine.current) return;
    session* s = g_engine.current.get();
    bool keep_tail = g_engine.gapless && s->decode_done && !s->failed;
    if (!keep_tail) output_flush();
    g_engine.tail_joinable = keep_tail;
    s->abort = true;
    g_engine.closed.push_back(std::move(g_engine.current));
    if (report) post_event(0, SA_NC_STOPPED, 0);
}

// Samples at the start of a frame that lie before the seek target.
size_t frames_to_trim(session* s, const AVFrame* frame) {
    if (s->trim_to == AV_NOPTS_VALUE) return 0;
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        s->trim_to = AV_NOPTS_VALUE;
        return 0;
    }
    AVRational tb = s->format->streams[s->stream]->time_base;
    int64_t drop = av_rescale_q(s->trim_to - pts, tb, AVRational{1, frame->sample_rate});
    if (drop < frame->nb_samples) s->trim_to = AV_NOPTS_VALUE;
    return drop > 0 ? size_t(drop) : 0;
}

// Stereo floats from `count` mono or stereo samples, in the common sample formats: what the
// resampler would do at the same rate, in one pass. Answers false for anything else.
template <typename T>
inline __attribute__((always_inline)) void widen(const uint8_t* const* planes, bool planar, int channels, size_t first, size_t count,
           float scale, float* out) {
    if (channels == 1) {
        const T* in = reinterpret_cast<const T*>(planes[0]) + first;
        for (size_t i = 0; i < count; ++i) out[i * 2] = out[i * 2 + 1] = float(in[i]) * scale;
    } else if (planar) {
        const T* left = reinterpret_cast<const T*>(planes[0]) + first;
        const T* right = reinterpret_cast<const T*>(planes[1]) + first;
        for (size_t i = 0; i < count; ++i) {
            out[i * 2] = float(left[i]) * scale;
            out[i * 2 + 1] = float(right[i]) * scale;
        }
    } else {
        const T* in = reinterpret_cast<const T*>(planes[0]) + first * 2;
        for (size_t i = 0; i < count * 2; ++i) out[i] = float(in[i]) * scale;
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))  // wider vectors where the processor has them
#endif
bool convert_directly(const AVFrame* frame, size_t first, size_t count, float* out) {
    const int channels = frame->ch_layout.nb_channels;
    if (channels < 1 || channels > 2) return false;
    const uint8_t* const* planes = frame->extended_data;
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
        widen<float>(planes, planar, channels, first, count, 1.0f, out);
        return true;
    case AV_SAMPLE_FMT_S16:
        widen<int16_t>(planes, planar, channels, first, count, 1.0f / 32768.0f, out);
        return true;
    case AV_SAMPLE_FMT_S32:
        widen<int32_t>(planes, planar, channels, first, count, 1.0f / 2147483648.0f, out);
        return true;
    default:
        return false;
    }
}

// Appends a decoded frame to the chunk as stereo floats, less what lies before a seek target.
int append_frame(session* s, output_chunk* chunk, const AVFrame* frame) {
    size_t drop = frames_to_trim(s, frame);
    if (drop >= size_t(frame->nb_samples)) return 0;
    // At the output's rate, mono and stereo need no resampler (unless it still holds samples).
    if (frame->sample_rate == s->out_rate &&
        (!s->resampler || swr_get_delay(s->resampler.get(), s->out_rate) == 0)) {
        const size_t count = size_t(frame->nb_samples) - drop;
        chunk->reserve_more(count);
        if (convert_directly(frame, drop, count, chunk->at(chunk->frames))) {
            chunk->frames += count;
            return 0;
        }
    }
    if (!s->resampler || frame->format != s->resampler_format ||
        frame->sample_rate != s->resampler_rate ||
        av_channel_layout_compare(&frame->ch_layout, &s->resampler_layout) != 0) {
        int rc = configure_resampler(s, &frame->ch_layout, frame->format, frame->sample_rate);
        if (rc < 0) return rc;
    }
    int room = swr_get_out_samples(s->resampler.get(), frame->nb_samples);
    if (room < 0) return room;
    chunk->reserve_more(size_t(room));
    float* out = chunk->at(chunk->frames);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out)};
    int n = swr_convert(s->resampler.get(), dst, room,
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n < 0) return n;
    if (drop > 0) {
        size_t cut = std::min(size_t(n), size_t(int64_t(drop) * s->out_rate / frame->sample_rate));
        std::memmove(out, out + cut * 2, (size_t(n) - cut) * 2 * sizeof(float));
        n -= int(cut);
    }
    chunk->frames += size_t(n);
    return 0;
}

// What the resampler still holds, at the end of the source.
void drain_resampler(session* s, output_chunk* chunk) {
    if (!s->resampler) return;
    int room = swr_get_out_samples(s->resampler.get(), 0);
    if (room <= 0) return;
    chunk->reserve_more(size_t(room));
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(chunk->at(chunk->frames))};
    int n = swr_convert(s->resampler.get(), dst, room, nullptr, 0);
    if (n > 0) chunk->frames += size_t(n);
}

// Data refused by the decoder: a lossy one conceals a few bad packets in a row.
void note_bad_data(session* s) {
    ++s->errors_in_a_row;
    if (s->lossless || s->errors_in_a_row >= kLossyErrorsInARow) s->suspect = true;
}

// Decodes into the chunk until it holds a chunk's worth of frames, the source ends
// (decode_done) or fails (*error). The packet and frame are the session's own.
void decode_chunk(session* s, output_chunk* chunk, int32_t* error) {
    AVCodecContext* decoder = s->decoder.get();
    AVFrame* frame = s->frame.get();
    AVPacket* packet = s->packet.get();
    AVIOContext* pb = s->format->pb;
    while (chunk->frames < kChunkFrames) {
        int rc = avcodec_receive_frame(decoder, frame);
        if (rc >= 0) {
            note_head(s, frame);
            if (s->suspect) {
                // Good audio after refused data: the file is damaged inside its audio.
                av_frame_unref(frame);
                *error = SAE_IO;
                return;
            }
            s->errors_in_a_row = 0;
            rc = append_frame(s, chunk, frame);
            av_frame_unref(frame);
            if (rc < 0) {
                engine_log("cannot convert the decoded audio (%d)", rc);
                *error = SAE_IO;
                return;
            }
            continue;
        }
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && s->input_done)) {
            // The end of the audio is the end of the source, whatever bytes followed it.
            drain_resampler(s, chunk);
            s->decode_done = true;
            return;
        }
        if (rc != AVERROR(EAGAIN)) {
            note_bad_data(s);
            continue;
        }
        rc = av_read_frame(s->format.get(), packet);
        if (rc < 0) {
            if (s->abort) {
                *error = SAE_USER_BREAK;
                return;
            }
            if (pb && pb->error < 0) {
                *error = SAE_IO;  // the bytes could not be read
                return;
            }
            if (rc == AVERROR_EOF || (pb && avio_feof(pb))) {
                avcodec_send_packet(decoder, nullptr);
                s->input_done = true;
                continue;
            }
            if (rc != AVERROR_INVALIDDATA) {
                *error = SAE_IO;
                return;
            }
            // The demuxer refused what it read: go on while it still moves through the file.
            int64_t at = pb ? avio_tell(pb) : -1;
            if (s->suspect && at == s->suspect_at) {
                *error = SAE_IO;
                return;
            }
            s->suspect = true;
            s->suspect_at = at;
            continue;
        }
        if (packet->stream_index == s->stream) {
            note_first_packet(s, packet);
            rc = avcodec_send_packet(decoder, packet);
            if (rc < 0 && rc != AVERROR(EAGAIN)) note_bad_data(s);
        }
        av_packet_unref(packet);
    }
}

void open_network(session* s) {
    AVIOInterruptCB interrupt{interrupt_requested, s};
    int rc = open_demuxer(nullptr, nullptr, s->kind.c_str(), s->url, &interrupt, &s->format);
    if (rc >= 0) rc = finish_open(s, s->start_ms);
    std::lock_guard<std::mutex> hold(g_engine.lock);
    if (g_engine.current.get() != s) return;
    if (rc < 0) {
        s->failed = true;
        s->error_sent = true;
        if (s->abort) {
            post_event(s->id, SA_NC_ERROR, SAE_USER_BREAK);
            return;
        }
        int32_t status = http_status_of(rc);
        if (status != 0) post_event(s->id, SA_NC_HTTP_ERROR, status);
        engine_log("cannot open %s stream (%d)", s->kind.c_str(), rc);
        post_event(s->id, SA_NC_ERROR, SAE_IO);
        return;
    }
    if (!s->joined) {
        output_flush();
        output_set_rate(s->out_rate);
    } else {
        s->out_rate = output_rate();
    }
    if (open_resampler(s) < 0) {
        s->failed = true;
        s->error_sent = true;
        post_event(s->id, SA_NC_ERROR, SAE_IO);
    }
}

// Reports the position every so often while the source plays. Answers when the next report
// falls due, or nothing when none will (not started or paused).
std::optional<clock_type::time_point> report_position(session* s) {
    if (!s->started || g_engine.paused) return std::nullopt;
    const auto now = clock_type::now();
    const auto next = s->last_position + std::chrono::milliseconds(kPositionEveryMs);
    if (now < next) return next;
    s->last_position = now;
    int64_t played = output_played_frames_of(s->id);
    post_event(s->id, SA_NC_POSITION, int32_t(s->start_ms + played * 1000 / s->out_rate));
    return now + std::chrono::milliseconds(kPositionEveryMs);
}

// Sleeps until the sink has taken enough frames that fewer than `below` remain queued (never,
// for 0), or anything else wakes the engine (events, controls, a close), or the next position
// report is due.
void wait_for_sink(std::unique_lock<std::mutex>& hold, int64_t below,
                   std::optional<clock_type::time_point> position_due) {
    output_kick();
    if (!output_arm_wake(below)) return;
    if (position_due) {
        g_engine.wake.wait_until(hold, *position_due);
    } else {
        g_engine.wake.wait(hold);
    }
}

void sink_wake() {
    std::lock_guard<std::mutex> hold(g_engine.lock);
    g_engine.wake.notify_all();
}

// One step of the engine thread on the current source. Called with the lock held.
void step_current(std::unique_lock<std::mutex>& hold) {
    session* s = g_engine.current.get();
    if (!s->opened && !s->failed) {
        hold.unlock();
        open_network(s);
        hold.lock();
        return;
    }
    if (s->failed) {
        // Everything decoded before the failure is heard first.
        if (!s->error_sent && output_queued_frames_of(s->id) == 0) {
            s->error_sent = true;
            post_event(s->id, SA_NC_ERROR, s->error);
            return;
        }
        if (s->error_sent) {
            g_engine.wake.wait(hold);
        } else {
            wait_for_sink(hold, 1, report_position(s));
        }
        return;
    }
    if (s->pending_seek >= 0) {
        int64_t ms = s->pending_seek;
        s->pending_seek = -1;
        if (g_engine.fade_time_ms > 0) {
            output_fade_out_and_cut(frames_of_ms(g_engine.fade_time_ms, s->out_rate));
        } else {
            output_flush();
        }
        s->joined = false;
        s->started = true;
        seek_to(s, ms);
        output_track_session(s->id);
        s->fade_frames = frames_of_ms(g_engine.seek_fade_ms, s->out_rate);
    }
    const auto position_due = report_position(s);
    if (s->decode_done) {
        // With gapless on the end is told while the last half second still plays, so the next
        // source can join it; otherwise once the tail has been heard.
        const int64_t join_ahead = frames_of_ms(kJoinAheadMs, s->out_rate);
        if (!s->eos_sent && (g_engine.gapless ? output_queued_frames() <= join_ahead
                                              : output_queued_frames_of(s->id) == 0)) {
            s->eos_sent = true;
            // The last report gives where the source ends, whenever the periodic one last came:
            // the player tells a short song played whole from a cut one by it.
            if (s->started)
                post_event(s->id, SA_NC_POSITION,
                           int32_t(s->start_ms + s->pushed_frames * 1000 / s->out_rate));
            post_event(s->id, SA_NC_EOS, 0);
            return;
        }
        wait_for_sink(hold, s->eos_sent ? 0 : g_engine.gapless ? join_ahead + 1 : 1, position_due);
        return;
    }
    if (output_queued_frames() >= kHighWaterFrames) {
        wait_for_sink(hold, kHighWaterFrames - kRefillFrames, position_due);
        return;
    }
    hold.unlock();
    int32_t error = 0;
    output_chunk chunk = output_take_chunk(kChunkRoom);
    decode_chunk(s, &chunk, &error);
    hold.lock();
    if (g_engine.current.get() != s || s->pending_seek >= 0) {
        output_recycle(std::move(chunk));
        return;
    }
    if (chunk.frames > 0) {
        if (!s->started) {
            s->started = true;
            output_set_start_level(kSinkStartFrames);
            output_track_session(s->id);
            post_event(s->id, SA_NC_SOURCE_CHANGE, 0);
            post_event(s->id, SA_NC_POSITION, int32_t(s->start_ms));
            s->last_position = clock_type::now();
        }
        s->pushed_frames += int64_t(chunk.frames);
        chunk.session = s->id;
        chunk.fade_in_frames = s->fade_frames;
        s->fade_frames = 0;
        output_push(std::move(chunk));
    } else {
        output_recycle(std::move(chunk));
    }
    if (error != 0) {
        s->failed = true;
        s->error = error;
        engine_log("decoding stopped (%d)", error);
        // A source closed under the decoder has nothing left to hear.
        if (error == SAE_USER_BREAK) {
            s->error_sent = true;
            post_event(s->id, SA_NC_ERROR, error);
        }
    }
}

void worker_main() {
    pthread_setname_np(pthread_self(), "sa_decoder");
    std::unique_lock<std::mutex> hold(g_engine.lock);
    while (!g_engine.quit) {
        if (!g_engine.closed.empty()) {
            auto dead = std::move(g_engine.closed);
            g_engine.closed.clear();
            hold.unlock();
            dead.clear();
            hold.lock();
            continue;
        }
        if (!g_engine.events.empty()) {
            event e = g_engine.events.front();
            g_engine.events.pop_front();
            bool live = e.session == 0 ||
                        (g_engine.current && g_engine.current->id == e.session);
            sa_notify_fn notify = g_engine.notify;
            void* context = g_engine.notify_context;
            if (!live || !notify) continue;
            hold.unlock();
            notify(context, e.code, e.value, e.pointer);
            hold.lock();
            continue;
        }
        if (g_engine.current) {
            step_current(hold);
        } else {
            g_engine.wake.wait(hold);
        }
    }
}

std::unique_ptr<session> open_local(const char16_t* path, int64_t start_ms, int32_t* error) {
    auto s = std::make_unique<session>();
    s->kind = "file";
    s->source = open_element_source(path);
    if (!s->source) {
        *error = SAE_IO;
        return nullptr;
    }
    s->io = make_avio(s->source.get());
    if (!s->io || open_demuxer(s->source.get(), s->io.get(), "file", "", nullptr, &s->format) < 0 ||
        finish_open(s.get(), start_ms) < 0) {
        *error = SAE_FORMAT;
        return nullptr;
    }
    return s;
}

}  // namespace

void render_start(void) {
    std::lock_guard<std::mutex> hold(g_engine.lock);
    if (g_engine.running) return;
    g_engine.quit = false;
    g_engine.running = true;
    output_set_drain_wake(sink_wake);
    output_start();
    g_engine.worker = std::thread(worker_main);
}

void render_stop(void) {
    {
        std::lock_guard<std::mutex> hold(g_engine.lock);
        if (!g_engine.running) return;
        close_current(false);
        g_engine.quit = true;
        g_engine.running = false;
    }
    g_engine.wake.notify_all();
    if (g_engine.worker.joinable()) g_engine.worker.join();
    std::lock_guard<std::mutex> hold(g_engine.lock);
    g_engine.closed.clear();
    g_engine.events.clear();
    // The next start begins from the engine's defaults.
    g_engine.notify = nullptr;
    g_engine.paused = false;
    g_engine.gapless = false;
    g_engine.tail_joinable = false;
    g_engine.track_fade_ms = g_engine.seek_fade_ms = g_engine.fade_time_ms = 0;
    output_stop();
    const float flat[10] = {};
    eq_set_gains(flat);
    eq_set_enable(false);
    tuning_reset();
}

int32_t render_open(const char* kind, const char16_t* path, sa_render_arg* arg) {
    if (!kind || !path || !arg) return SAE_ARG;
    {
        std::lock_guard<std::mutex> hold(g_engine.lock);
        if (!g_engine.running) return SAE_FAIL;
    }
    int64_t start_ms = (arg->flags & SA_RENDER_START) && arg->start > 0 ? arg->start : 0;
    std::unique_ptr<session> s;
    if (std::strcmp(kind, "file") == 0) {
        int32_t error = 0;
        s = open_local(path, start_ms, &error);
        if (!s) return error;
    } else if (std::strcmp(kind, "http") == 0 || std::strcmp(kind, "hls") == 0) {
        s = std::make_unique<session>();
        s->kind = kind;
        s->url = engine_utf8(path);
        s->start_ms = start_ms;
        if (s->url.rfind("http://", 0) != 0 && s->url.rfind("https://", 0) != 0) return SAE_ARG;
    } else {
        return SAE_NO_SOURCE;
    }
    s->input.set_property = input_set_property;
    s->input.engine = s.get();
    std::lock_guard<std::mutex> hold(g_engine.lock);
    close_current(false);
    s->joined = g_engine.gapless && g_engine.tail_joinable;
    g_engine.tail_joinable = false;
    if (s->opened) {
        if (s->joined) {
            s->out_rate = output_rate();
        } else {
            output_flush();
            output_set_rate(s->out_rate);
        }
        if (open_resampler(s.get()) < 0) return SAE_FORMAT;
    }
    if (!s->joined) s->fade_frames = frames_of_ms(g_engine.track_fade_ms, s->out_rate ? s->out_rate : 44100);
    s->id = g_engine.next_id++;
    arg->inst = s->id;
    g_engine.paused = false;
    output_pause(false);
    g_engine.current = std::move(s);
    post_event(arg->inst, SA_NC_IT_CREATED, 0, &g_engine.current->input);
    return 0;
}

int32_t render_control(int32_t code, intptr_t value, void* pointer) {
    std::lock_guard<std::mutex> hold(g_engine.lock);
    session* s = g_engine.current.get();
    switch (code) {
    case SA_CTRL_NOTIFY:
        g_engine.notify = reinterpret_cast<sa_notify_fn>(value);
        g_engine.notify_context = pointer;
        return 0;
    case SA_CTRL_PLAY:
        g_engine.paused = false;
        output_pause(false);
        g_engine.wake.notify_all();  // position reports resume
        return 0;
    case SA_CTRL_CLOSE:
        close_current(true);
        return 0;
    case SA_CTRL_PAUSE:
        if (!s) return SAE_FAIL;
        g_engine.paused = true;
        output_pause(true);
        post_event(s->id, SA_NC_PAUSED, 0);
        return 0;
    case SA_CTRL_SEEK:
        if (!s || !s->seekable || value < 0) return SAE_FAIL;
        s->pending_seek = int32_t(value);
        g_engine.wake.notify_all();
        return 0;
    case SA_CTRL_STATE:
        if (!pointer) return SAE_ARG;
        *static_cast<int32_t*>(pointer) = g_engine.paused ? 1 : 0;
        return 0;
    case SA_CTRL_REPLAYGAIN:
        if (!pointer) return SAE_ARG;
        output_set_replaygain(*static_cast<const float*>(pointer));
        return 0;
    case SA_CTRL_GAPLESS:
        g_engine.gapless = value != 0;
        g_engine.wake.notify_all();  // an end held back for the tail may be told now
        return 0;
    case SA_CTRL_TRACK_FADE:
        g_engine.track_fade_ms = int32_t(std::max<intptr_t>(value, 0));
        return 0;
    case SA_CTRL_SEEK_FADE:
        g_engine.seek_fade_ms = int32_t(std::max<intptr_t>(value, 0));
        return 0;
    case SA_CTRL_FADE_TIME:
        g_engine.fade_time_ms = int32_t(std::max<intptr_t>(value, 0));
        return 0;
    case SA_CTRL_DEVICE_VOLUME: {
        if (!pointer) return SAE_ARG;
        const float* levels = static_cast<const float*>(pointer);
        output_set_volume(levels[0], levels[1]);
        return 0;
    }
    case SA_CTRL_CAPTURE:
        output_set_capture(value != 0);
        return 0;
    case SA_CTRL_CAPTURE_TAKE:
        if (!pointer) return SAE_ARG;
        output_take_capture(static_cast<sa_capture*>(pointer));
        return 0;
    case SA_CTRL_SINK_SPEED:
        output_set_speed(int32_t(value));
        return 0;
    case SA_CTRL_TUNING:
        return tuning_set(static_cast<const sa_tuning*>(pointer));
    case SA_CTRL_TUNING_ENABLE:
        tuning_set_enable(value != 0);
        return 0;
    case SA_CTRL_TUNING_PRESET:
        return tuning_set_preset(int32_t(value));
    default:
        return SAE_UNSUPPORTED;
    }
}

int32_t render_format(void* buffer, int32_t size) {
    if (!buffer || size < int32_t(sizeof(sa_format_record))) return SAE_ARG;
    std::lock_guard<std::mutex> hold(g_engine.lock);
    session* s = g_engine.current.get();
    if (!s || !s->opened) return SAE_FAIL;
    sa_format_record record;
    fill_format_record(s->format.get(), s->stream, &record);
    std::memset(buffer, 0, size_t(size));
    std::memcpy(buffer, &record, sizeof record);
    return 0;
}
