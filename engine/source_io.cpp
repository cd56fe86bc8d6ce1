// Byte sources of the engine. Local files are read only through the "file" element that the
// player lends with sa_module_load, so device paths map through the player's file layer;
// network sources go through FFmpeg's protocols, limited to a whitelist so that a remote
// playlist can never make the engine open a local file.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/engine_private.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/intreadwrite.h>
}

namespace {

std::mutex g_modules_lock;
std::vector<qn_media_module*> g_modules;  // guarded by g_modules_lock

qn_media_element_class* find_class(const char* name) {
    std::lock_guard<std::mutex> hold(g_modules_lock);
    for (qn_media_module* module : g_modules) {
        for (qn_media_element_class* const* c = module->classes; c && *c; ++c) {
            if (std::strcmp((*c)->name, name) == 0 && (*c)->kind == QN_ELEMENT_SOURCE) return *c;
        }
    }
    return nullptr;
}

// Read blocks of the file sources, kept for the next source: a library scan opens thousands of
// files one after the other, and several at once when it reads ahead, and a fresh block each
// time would have the allocator hand the memory back to the system (or merge its free lists)
// and fault it in again for every file. As many blocks are kept as are in use, and four more:
// when the sources are gone, four.
constexpr int32_t kBlockBytes = 64 * 1024;
constexpr size_t kSpareBlocks = 4;
std::mutex g_blocks_lock;
std::vector<std::unique_ptr<uint8_t[]>> g_spare_blocks;  // guarded by g_blocks_lock
size_t g_blocks_out = 0;                                 // held by sources; g_blocks_lock

std::unique_ptr<uint8_t[]> take_block() {
    {
        std::lock_guard<std::mutex> hold(g_blocks_lock);
        ++g_blocks_out;
        if (!g_spare_blocks.empty()) {
            std::unique_ptr<uint8_t[]> block = std::move(g_spare_blocks.back());
            g_spare_blocks.pop_back();
            return block;
        }
    }
    return std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
}

void give_block(std::unique_ptr<uint8_t[]> block) {
    if (!block) return;
    std::vector<std::unique_ptr<uint8_t[]>> freed;  // freed after the lock
    std::lock_guard<std::mutex> hold(g_blocks_lock);
    if (g_blocks_out > 0) --g_blocks_out;
    const size_t keep = g_blocks_out + kSpareBlocks;
    if (g_spare_blocks.size() < keep) g_spare_blocks.push_back(std::move(block));
    while (g_spare_blocks.size() > keep) {
        freed.push_back(std::move(g_spare_blocks.back()));
        g_spare_blocks.pop_back();
    }
}

// One "file" element instance, talked to through its output pin.
class element_source final : public byte_source {
public:
    element_source(qn_media_element_class* cls, const char16_t* path) : path_(path) {
        size_t bytes = std::max<size_t>(size_t(cls->instance_size), sizeof *cls);
        element_ = static_cast<qn_media_element*>(std::calloc(1, bytes));
        std::memcpy(element_, cls, sizeof *cls);
        for (qn_media_pin& pin : element_->cls.pins) pin.owner = element_;
        live_ = cls->live_count;
        // Sources open on several threads at once (playback, a library scan's readers).
        if (live_) ++*live_;
        if (element_->cls.construct) element_->cls.construct(element_);
    }
    ~element_source() override {
        if (element_->cls.destruct) element_->cls.destruct(element_);
        if (live_) --*live_;
        std::free(element_);
        give_block(std::move(block_));
    }
    bool open() {
        if (!element_->cls.set_property) return false;
        // The element keeps the engine's pointer, so the path lives as long as the element.
        return element_->cls.set_property(element_, "source", path_.c_str(),
                                          int32_t(path_.size() * 2)) == 0;
    }
    // Reads go through one block kept here, and seeks only move the position: the demuxer and
    // TagLib jump about the head and tail of a file in small steps, and each request the element
    // answers is a system call. The element itself is moved only to fill the block or to serve
    // a read larger than it.
    int32_t read(void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        if (position_ < 0 && (position_ = element_tell()) < 0) {
            return pin_request(QN_REQ_READ, intptr_t(buffer), count);
        }
        auto* out = static_cast<uint8_t*>(buffer);
        int32_t done = 0;
        while (done < count) {
            const int64_t kept_end = block_start_ + block_length_;
            if (position_ >= block_start_ && position_ < kept_end) {
                const int32_t n = int32_t(std::min<int64_t>(count - done, kept_end - position_));
                std::memcpy(out + done, block_.get() + (position_ - block_start_), size_t(n));
                done += n;
                position_ += n;
                continue;
            }
            // A block that came short ended at the end of the file: nothing lies past it.
            if (block_length_ < kBlockBytes && block_length_ > 0 && position_ >= kept_end) break;
            const bool direct = count - done >= kBlockBytes;
            if (!place_element(position_)) return done > 0 ? done : SAE_IO;
            if (!direct && !block_) block_ = take_block();
            block_length_ = 0;  // about to be overwritten, or left behind
            uint8_t* into = direct ? out + done : block_.get();
            const int32_t n = pin_request(QN_REQ_READ, intptr_t(into), direct ? count - done : kBlockBytes);
            if (n <= 0) {
                element_at_ = -1;
                return done > 0 ? done : n;
            }
            element_at_ += n;
            if (direct) {
                done += n;
                position_ += n;
                break;
            }
            block_start_ = position_;
            block_length_ = n;
        }
        return done;
    }
    int64_t seek(int64_t offset, int32_t origin) override {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? tell() : origin == 2 ? size() : -1;
        if (base >= 0) {
            // A target before the start leaves the position where it was, as a file does.
            if (base + offset >= 0) position_ = base + offset;
            return position_;
        }
        // An unknown base (the element's own position is then the current one): it decides.
        int64_t value = offset;
        int32_t rc = pin_request(QN_REQ_SEEK_SET + origin, intptr_t(&value), 8);
        element_at_ = position_ = -1;
        return rc < 0 ? rc : tell();
    }
    int64_t tell() override {
        if (position_ < 0) position_ = element_tell();
        return position_;
    }
    int64_t size() override {
        int64_t value = 0;
        return pin_request(QN_REQ_SIZE, intptr_t(&value), 8) < 0 ? -1 : value;
    }
    void abort() override { pin_request(QN_REQ_ABORT, 0, 0); }

private:
    int32_t pin_request(int32_t code, intptr_t value, int32_t size) {
        qn_media_pin& pin = element_->cls.pins[0];
        return pin.data ? pin.data(&pin, code, value, size) : SAE_NO_SOURCE;
    }
    int64_t element_tell() {
        int64_t value = 0;
        if (pin_request(QN_REQ_TELL, intptr_t(&value), 8) < 0) return -1;
        element_at_ = value;
        return value;
    }
    bool place_element(int64_t at) {
        if (element_at_ == at) return true;
        int64_t value = at;
        if (pin_request(QN_REQ_SEEK_SET, intptr_t(&value), 8) < 0) {
            element_at_ = -1;
            return false;
        }
        element_at_ = at;
        return true;
    }
    std::u16string path_;
    qn_media_element* element_ = nullptr;
    std::atomic<int32_t>* live_ = nullptr;
    int64_t position_ = -1;    // where the next read starts; -1: ask the element
    int64_t element_at_ = -1;  // where the element stands; -1: not known
    std::unique_ptr<uint8_t[]> block_;  // block_length_ bytes of the source from block_start_ on
    int64_t block_start_ = 0;
    int32_t block_length_ = 0;
};

// A network stream through FFmpeg's protocols.
class network_source final : public byte_source {
public:
    explicit network_source(AVIOContext* io) : io_(io) {}
    ~network_source() override { avio_closep(&io_); }
    int32_t read(void* buffer, int32_t count) override {
        int n = avio_read(io_, static_cast<unsigned char*>(buffer), count);
        return n == AVERROR_EOF ? 0 : n;
    }
    int64_t seek(int64_t offset, int32_t origin) override {
        static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (origin < 0 || origin > 2) return -1;
        return avio_seek(io_, offset, kWhence[origin]);
    }
    int64_t tell() override { return avio_tell(io_); }
    int64_t size() override { return avio_size(io_); }

private:
    AVIOContext* io_;
};

int avio_read_packet(void* opaque, uint8_t* buffer, int size) {
    int32_t n = static_cast<byte_source*>(opaque)->read(buffer, size);
    if (n == 0) return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

int64_t avio_seek_cb(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<byte_source*>(opaque);
    if (whence == AVSEEK_SIZE) return source->size();
    whence &= ~AVSEEK_FORCE;
    int32_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
    return source->seek(offset, origin);
}

}  // namespace

void engine_log(const char* format, ...) {
    char line[512];
    int n = std::snprintf(line, sizeof line, "OrloMusicD: ");
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + n, sizeof line - size_t(n) - 1, format, args);
    va_end(args);
    size_t len = std::strlen(line);
    if (len == 0 || line[len - 1] != '\n') std::strcat(line, "\n");
    std::fputs(line, stdout);
    std::fflush(stdout);
}

std::string engine_utf8(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        uint32_t c = *text;
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[1]) - 0xDC00);
            ++text;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int32_t engine_module_load(qn_media_module* module) {
    if (!module) return SAE_ARG;
    if (module->init && module->init() != 0) return SAE_FAIL;
    std::lock_guard<std::mutex> hold(g_modules_lock);
    g_modules.push_back(module);
    return 0;
}

int32_t engine_module_unload(qn_media_module* module) {
    std::lock_guard<std::mutex> hold(g_modules_lock);
    for (auto it = g_modules.begin(); it != g_modules.end(); ++it) {
        if (*it != module) continue;
        // A module whose elements still live stays loaded.
        if (module->done && module->done() != 0) return SAE_FAIL;
        g_modules.erase(it);
        return 0;
    }
    return SAE_ARG;
}

std::string source_bytes_at(byte_source* source, int64_t at, int64_t n) {
    const int64_t size = source->size();
    if (size >= 0) n = std::min(n, size - at);
    if (at < 0 || n <= 0 || source->seek(at, 0) != at) return {};
    std::string out(size_t(n), '\0');
    size_t done = 0;
    while (done < out.size()) {
        const int32_t got =
            source->read(out.data() + done, int32_t(std::min<size_t>(out.size() - done, 1 << 20)));
        if (got <= 0) break;
        done += size_t(got);
    }
    out.resize(done);
    return out;
}

namespace {

// A source read through with a few of its bytes replaced.
class patched_source final : public byte_source {
public:
    patched_source(std::unique_ptr<byte_source> inner, int64_t at, std::string bytes)
        : inner_(std::move(inner)), at_(at), bytes_(std::move(bytes)) {}
    int32_t read(void* buffer, int32_t count) override {
        const int64_t from = inner_->tell();
        const int32_t got = inner_->read(buffer, count);
        if (got <= 0 || from < 0) return got;
        const int64_t lo = std::max(from, at_);
        const int64_t hi = std::min(from + got, at_ + int64_t(bytes_.size()));
        for (int64_t i = lo; i < hi; ++i)
            static_cast<char*>(buffer)[i - from] = bytes_[size_t(i - at_)];
        return got;
    }
    int64_t seek(int64_t offset, int32_t origin) override { return inner_->seek(offset, origin); }
    int64_t tell() override { return inner_->tell(); }
    int64_t size() override { return inner_->size(); }
    void abort() override { inner_->abort(); }

private:
    std::unique_ptr<byte_source> inner_;
    int64_t at_;
    std::string bytes_;
};

uint32_t le32_at(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Whether a FLAC stream goes on at `at` after a metadata block: another block's header (a
// known type whose size fits the source) when that block was not the last, else a frame.
bool flac_goes_on_at(byte_source* source, int64_t at, bool last, int64_t size) {
    const std::string h = source_bytes_at(source, at, 4);
    if (h.size() < 4) return false;
    if (last) return uint8_t(h[0]) == 0xFF && (uint8_t(h[1]) & 0xFE) == 0xF8;
    const int type = uint8_t(h[0]) & 0x7F;
    const int64_t n =
        (int64_t(uint8_t(h[1])) << 16) | (int64_t(uint8_t(h[2])) << 8) | uint8_t(h[3]);
    return type <= 6 && (size < 0 || at + 4 + n <= size);
}

}  // namespace

std::unique_ptr<byte_source> mend_flac_comment_length(std::unique_ptr<byte_source> source) {
    if (!source) return source;
    const int64_t size = source->size();
    int64_t at = 0;
    const std::string id3 = source_bytes_at(source.get(), 0, 10);
    if (id3.size() == 10 && id3.compare(0, 3, "ID3") == 0) {
        at = 10 + ((int64_t(id3[6] & 0x7F) << 21) | (int64_t(id3[7] & 0x7F) << 14) |
                   (int64_t(id3[8] & 0x7F) << 7) | int64_t(id3[9] & 0x7F));
    }
    std::string patch;
    int64_t patch_at = -1;
    if (source_bytes_at(source.get(), at, 4) == "fLaC") {
        at += 4;
        for (int blocks = 0; blocks < 64; ++blocks) {
            const std::string h = source_bytes_at(source.get(), at, 4);
            if (h.size() < 4) break;
            const bool last = uint8_t(h[0]) & 0x80;
            const int64_t declared =
                (int64_t(uint8_t(h[1])) << 16) | (int64_t(uint8_t(h[2])) << 8) | uint8_t(h[3]);
            if ((uint8_t(h[0]) & 0x7F) == 4) {
                if (flac_goes_on_at(source.get(), at + 4 + declared, last, size)) break;
                // The length the vendor string and the comments take by their own counts.
                const int64_t start = at + 4;
                int64_t end = start;
                auto length_at = [&](int64_t p, uint32_t* n) {
                    const std::string b = source_bytes_at(source.get(), p, 4);
                    if (b.size() < 4) return false;
                    *n = le32_at(b, 0);
                    return size < 0 || p + 4 + int64_t(*n) <= size;
                };
                uint32_t vendor = 0, count = 0, n = 0;
                bool whole = length_at(end, &vendor);
                end += 4 + int64_t(vendor);
                whole = whole && length_at(end, &count);
                end += 4;
                for (uint32_t i = 0; whole && i < count && end - start < (int64_t(1) << 24); ++i) {
                    whole = length_at(end, &n);
                    end += 4 + int64_t(n);
                }
                const int64_t taken = end - start;
                if (whole && taken > declared && taken < (int64_t(1) << 24) &&
                    flac_goes_on_at(source.get(), end, last, size)) {
                    patch_at = at + 1;
                    patch = {char(taken >> 16), char(taken >> 8), char(taken)};
                }
                break;
            }
            if (last) break;
            at += 4 + declared;
        }
    }
    source->seek(0, 0);
    if (patch_at < 0) return source;
    return std::make_unique<patched_source>(std::move(source), patch_at, std::move(patch));
}

std::unique_ptr<byte_source> open_element_source(const char16_t* path) {
    qn_media_element_class* cls = find_class("file");
    if (!cls || !path) return nullptr;
    auto source = std::make_unique<element_source>(cls, path);
    if (!source->open()) return nullptr;
    return mend_flac_comment_length(std::move(source));
}

const char* protocol_whitelist(const char* kind) {
    if (kind && std::strcmp(kind, "hls") == 0) return "http,https,tcp,tls,hls,crypto";
    return "http,https,tcp,tls";
}

std::unique_ptr<byte_source> open_network_source(const std::string& url,
                                                 AVIOInterruptCB* interrupt) {
    AVIOContext* io = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocol_whitelist("http"), 0);
    int rc = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, interrupt, &options);
    av_dict_free(&options);
    if (rc < 0) return nullptr;
    return std::make_unique<network_source>(io);
}

void avio_deleter::operator()(AVIOContext* io) const {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

std::unique_ptr<AVIOContext, avio_deleter> make_avio(byte_source* source) {
    constexpr int kBufferBytes = 32768;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, 0, source, avio_read_packet,
                                         nullptr, avio_seek_cb);
    if (!io) av_free(buffer);
    return std::unique_ptr<AVIOContext, avio_deleter>(io);
}

namespace {

// avformat_open_input over a byte source or on a URL; `format` names the demuxer, or null to
// probe for it.
int open_input(byte_source* source, AVIOContext* io, const char* kind, const std::string& url,
               AVIOInterruptCB* interrupt, const AVInputFormat* format,
               std::unique_ptr<AVFormatContext, format_deleter>* out) {
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return AVERROR(ENOMEM);
    if (interrupt) ctx->interrupt_callback = *interrupt;
    AVDictionary* options = nullptr;
    if (source) {
        ctx->pb = io;
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A local file never reaches another file through its content.
        av_dict_set(&options, "protocol_whitelist", "", 0);
    } else {
        av_dict_set(&options, "protocol_whitelist", protocol_whitelist(kind), 0);
        av_dict_set(&options, "reconnect", "0", 0);
        av_dict_set(&options, "rw_timeout", "10000000", 0);
    }
    int rc = avformat_open_input(&ctx, source ? nullptr : url.c_str(), format, &options);
    av_dict_free(&options);
    if (rc < 0) return rc;  // avformat_open_input frees the context on failure
    out->reset(ctx);
    return 0;
}

int find_stream_info(AVFormatContext* ctx) {
    int rc = avformat_find_stream_info(ctx, nullptr);
    if (rc < 0) return rc;
    return av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) < 0
               ? AVERROR_STREAM_NOT_FOUND
               : 0;
}

// One MPEG audio layer III frame header: what it says of the stream.
struct mp3_frame {
    int version;       // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    int sample_rate;
    int channels;
    int bit_rate;      // bits per second
    int bytes;         // the frame's length
    int samples;       // per frame
    int side_info;     // bytes of side information after the header
};

bool parse_mp3_frame(const uint8_t* h, mp3_frame* f) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version_bits = (h[1] >> 3) & 3;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layer_bits = (h[1] >> 1) & 3;    // 1: layer III
    const int rate_index = (h[2] >> 4) & 15;
    const int sample_index = (h[2] >> 2) & 3;
    if (version_bits == 1 || layer_bits != 1 || rate_index == 0 || rate_index == 15 ||
        sample_index == 3) {
        return false;
    }
    static const int kRatesV1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRatesV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kSampleRates[] = {44100, 48000, 32000};
    f->version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 3;
    f->sample_rate = kSampleRates[sample_index] >> (f->version - 1);
    f->channels = ((h[3] >> 6) & 3) == 3 ? 1 : 2;
    f->bit_rate = (f->version == 1 ? kRatesV1 : kRatesV2)[rate_index] * 1000;
    f->samples = f->version == 1 ? 1152 : 576;
    const int padding = (h[2] >> 1) & 1;
    f->bytes = f->samples / 8 * f->bit_rate / f->sample_rate + padding;
    f->side_info = f->version == 1 ? (f->channels == 1 ? 17 : 32) : (f->channels == 1 ? 9 : 17);
    return true;
}

// Where MPEG audio frames start after an optional ID3v2 tag (skipped by its stated size), when
// two frames follow one another there; -1 otherwise. The context is left at the start.
int64_t mp3_audio_start(AVIOContext* io, const uint8_t* head) {
    int64_t at = 0;
    if (std::memcmp(head, "ID3", 3) == 0) {
        if ((head[6] | head[7] | head[8] | head[9]) & 0x80) return -1;
        at = 10 + ((int64_t(head[6]) << 21) | (head[7] << 14) | (head[8] << 7) | head[9]);
        if (head[5] & 0x10) at += 10;  // a footer
    }
    uint8_t frame[4], next[4];
    mp3_frame f{}, g{};
    bool found = avio_seek(io, at, SEEK_SET) == at && avio_read(io, frame, 4) == 4 &&
                 parse_mp3_frame(frame, &f) && avio_seek(io, at + f.bytes, SEEK_SET) >= 0 &&
                 avio_read(io, next, 4) == 4 && parse_mp3_frame(next, &g) &&
                 g.version == f.version && g.sample_rate == f.sample_rate;
    if (avio_seek(io, 0, SEEK_SET) != 0) return -1;
    return found ? at : -1;
}

// Whether the sample tables of an MP4 file can hold what they claim. A table of samples of one
// size states only their count, and the demuxer builds an index entry for every sample it is
// told of: a made-up count (millions of samples in a file of a few kilobytes) costs seconds and
// hundreds of megabytes before anything is read. Samples of one size cannot together be larger
// than the file. Only box headers and the tables' first words are read; the context is left at
// the start. Anything that is not a plain MP4 box tree passes.
bool mp4_sample_tables_fit(AVIOContext* io) {
    const int64_t file_size = avio_size(io);
    if (file_size <= 0) return true;
    bool fits = true;
    // The boxes between `at` and `end`, descending into the ones that lead to sample tables.
    auto walk = [&](auto& self, int64_t at, int64_t end, int depth) -> void {
        for (int boxes = 0; fits && at + 8 <= end && boxes < 4096; ++boxes) {
            uint8_t head[16];
            if (avio_seek(io, at, SEEK_SET) != at || avio_read(io, head, 8) != 8) return;
            int64_t size = int64_t(AV_RB32(head));
            int64_t header = 8;
            if (size == 1) {
                if (avio_read(io, head + 8, 8) != 8) return;
                size = int64_t(AV_RB64(head + 8) & uint64_t(INT64_MAX));
                header = 16;
            } else if (size == 0) {
                size = end - at;  // to the end of what holds it
            }
            if (size < header || size > end - at) return;
            const uint32_t type = AV_RB32(head + 4);
            if (type == MKBETAG('s', 't', 's', 'z') && size >= header + 12) {
                uint8_t table[12];  // version and flags, sample size, sample count
                if (avio_read(io, table, 12) != 12) return;
                const uint64_t sample_size = AV_RB32(table + 4), count = AV_RB32(table + 8);
                if (sample_size && sample_size * count > uint64_t(file_size)) fits = false;
            } else if (depth < 6 && (type == MKBETAG('m', 'o', 'o', 'v') || type == MKBETAG('t', 'r', 'a', 'k') ||
                                     type == MKBETAG('m', 'd', 'i', 'a') || type == MKBETAG('m', 'i', 'n', 'f') ||
                                     type == MKBETAG('s', 't', 'b', 'l'))) {
                self(self, at + header, at + size, depth + 1);
            }
            at += size;
        }
    };
    walk(walk, 0, file_size, 0);
    return avio_seek(io, 0, SEEK_SET) == 0 && fits;
}

// The demuxer that a file's first bytes name beyond doubt: these signatures are the ones
// FFmpeg's own probe gives its highest score, and MPEG layer III frames (behind an ID3v2 tag or
// not) when two of them follow one another. Anything else (raw streams, ADTS, an ID3 tag in
// front of another format) is left to the probe.
const AVInputFormat* demuxer_by_signature(AVIOContext* io) {
    uint8_t head[12];
    int n = avio_read(io, head, sizeof head);
    // Back to the start: the bytes are still in the context's buffer, nothing is read again.
    if (avio_seek(io, 0, SEEK_SET) != 0 || n != int(sizeof head)) return nullptr;
    enum { flac, wav, aiff, mov, ogg, mp3, none };
    // Looked up once: the lookup walks every demuxer FFmpeg has.
    static const AVInputFormat* const kDemuxers[] = {
        av_find_input_format("flac"), av_find_input_format("wav"), av_find_input_format("aiff"),
        av_find_input_format("mov"),  av_find_input_format("ogg"), av_find_input_format("mp3"),
        nullptr};
    int which = none;
    if (std::memcmp(head, "fLaC", 4) == 0) {
        which = flac;
    } else if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        which = wav;
    } else if (std::memcmp(head, "FORM", 4) == 0 &&
               (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0)) {
        which = aiff;
    } else if (std::memcmp(head + 4, "ftyp", 4) == 0) {
        which = mov;
    } else if (std::memcmp(head, "OggS", 4) == 0) {
        which = ogg;
    } else if ((std::memcmp(head, "ID3", 3) == 0 || head[0] == 0xFF) &&
               mp3_audio_start(io, head) >= 0) {
        which = mp3;
    }
    return kDemuxers[which];
}

// Plain PCM whose sample width the header states as the codec's own: the decoder reports no
// other width.
bool pcm_fixed_by_header(const AVCodecParameters* par) {
    return par->codec_id >= AV_CODEC_ID_FIRST_AUDIO && par->codec_id < AV_CODEC_ID_ADPCM_IMA_QT &&
           par->bits_per_coded_sample > 0 &&
           par->bits_per_coded_sample == av_get_bits_per_sample(par->codec_id);
}

// AAC whose header fixes what the decoder will report: an AAC-LC configuration naming the same
// rate and channels as the container, with a known bit rate, that rules out SBR and PS (they
// double the rate or widen mono to stereo once the decoder meets them). It rules them out when
// it says so (the sync extension with SBR absent, as FFmpeg's encoder writes it), or when it is
// bare and the rate is above the ones SBR is used with and the sound not mono.
bool aac_fixed_by_header(const AVCodecParameters* par) {
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};
    if (par->bits_per_coded_sample <= 0 || par->bit_rate <= 0) return false;
    const uint8_t* asc = par->extradata;
    if (!asc || (par->extradata_size != 2 && par->extradata_size != 5)) return false;
    const int object_type = asc[0] >> 3;
    const int rate_index = ((asc[0] & 7) << 1) | (asc[1] >> 7);
    const int layout = (asc[1] >> 3) & 15;
    // The last three bits: frame length (either is fine), core coder and extension (neither).
    if (object_type != 2 || rate_index >= 13 || layout < 1 || layout > 6 || (asc[1] & 3) != 0 ||
        kRates[rate_index] != par->sample_rate || layout != par->ch_layout.nb_channels) {
        return false;
    }
    if (par->extradata_size == 5) {
        const uint32_t ext = (uint32_t(asc[2]) << 16) | (uint32_t(asc[3]) << 8) | asc[4];
        return (ext >> 13) == 0x2B7 && ((ext >> 8) & 31) == 5 && ((ext >> 7) & 1) == 0;
    }
    return par->sample_rate > 24000 && layout >= 2;
}

// MPEG layer III facts from the first frame, and whether it is a header frame that counts the
// stream's frames: "Info" for a stream of one bit rate throughout, "Xing" (LAME, and most
// encoders) or "VBRI" (Fraunhofer) for one whose rate varies. The demuxer takes the duration from
// that count either way, and for a varying rate the average bit rate from the stated size.
struct mp3_facts {
    mp3_frame frame;
    bool info = false;
    bool vbr = false;
};

bool read_mp3_facts_at_start(AVIOContext* io, mp3_facts* out) {
    uint8_t head[12];
    if (avio_seek(io, 0, SEEK_SET) != 0 || avio_read(io, head, sizeof head) != int(sizeof head)) {
        return false;
    }
    const int64_t start = mp3_audio_start(io, head);
    if (start < 0) return false;
    uint8_t first[64];
    const bool read = avio_seek(io, start, SEEK_SET) == start &&
                      avio_read(io, first, sizeof first) == int(sizeof first);
    if (!read || !parse_mp3_frame(first, &out->frame)) return false;
    const uint8_t* tag = first + 4 + out->frame.side_info;  // at most 36 bytes in, 8 read
    const bool counted = tag[7] & 1;
    out->info = std::memcmp(tag, "Info", 4) == 0 && counted;
    out->vbr = std::memcmp(tag, "Xing", 4) == 0 && counted;
    // VBRI: 32 bytes after the header; version 1, then the byte count and the frame count.
    const uint8_t* vbri = first + 4 + 32;
    if (!out->info && !out->vbr && std::memcmp(vbri, "VBRI", 4) == 0 && vbri[4] == 0 && vbri[5] == 1) {
        out->vbr = (vbri[14] | vbri[15] | vbri[16] | vbri[17]) != 0;
    }
    return true;
}

// The context is left where the demuxer had it.
bool read_mp3_facts(AVIOContext* io, mp3_facts* out) {
    const int64_t at = avio_tell(io);
    const bool read = read_mp3_facts_at_start(io, out);
    return avio_seek(io, at, SEEK_SET) == at && read;
}

// Completes from the container's header what avformat_find_stream_info would add for the
// metadata items (channels, rate, bits, duration, bit rate), without decoding anything. Answers
// false, touching nothing, for any file whose facts the header does not fix.
bool complete_from_header(AVFormatContext* ctx) {
    const char* name = ctx->iformat->name;
    int audio = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || audio >= 0) return false;
        audio = int(i);
    }
    if (audio < 0) return false;
    AVStream* st = ctx->streams[audio];
    AVCodecParameters* par = st->codecpar;
    int channels = par->ch_layout.nb_channels, rate = par->sample_rate, bits = 0;
    bool average_bit_rate = false;
    if (std::strcmp(name, "flac") == 0 && par->codec_id == AV_CODEC_ID_FLAC) {
        // STREAMINFO: rate (20 bits), channels - 1 (3), bits - 1 (5), from byte 10.
        if (par->extradata_size < 34) return false;
        const uint8_t* si = par->extradata;
        rate = int((uint32_t(si[10]) << 12) | (uint32_t(si[11]) << 4) | (si[12] >> 4));
        channels = ((si[12] >> 1) & 7) + 1;
        bits = (((si[12] & 1) << 4) | (si[13] >> 4)) + 1;
    } else if ((std::strcmp(name, "wav") == 0 || std::strcmp(name, "aiff") == 0) &&
               pcm_fixed_by_header(par)) {
    } else if (std::strncmp(name, "mov,", 4) == 0 && par->codec_id == AV_CODEC_ID_AAC &&
               aac_fixed_by_header(par)) {
    } else if (std::strcmp(name, "ogg") == 0 && par->codec_id == AV_CODEC_ID_VORBIS) {
        // The identification header gave rate and channels, the last page the length; the
        // decoder gives planar floats.
        if (st->duration == AV_NOPTS_VALUE) return false;
        par->format = AV_SAMPLE_FMT_FLTP;
    } else if (std::strcmp(name, "mp3") == 0 && par->codec_id == AV_CODEC_ID_MP3) {
        // The demuxer counted the frames from the "Info" header; the first frame gives the rest.
        mp3_facts mp3;
        if (st->duration == AV_NOPTS_VALUE || !read_mp3_facts(ctx->pb, &mp3) ||
            !(mp3.info || mp3.vbr)) {
            return false;
        }
        rate = mp3.frame.sample_rate;
        channels = mp3.frame.channels;
        // What the decoder reports: planar floats, and the bit rate of the frames; for a varying
        // rate the demuxer's average (or, lacking it, the file's, set below).
        par->format = AV_SAMPLE_FMT_FLTP;
        if (mp3.info) par->bit_rate = mp3.frame.bit_rate;
        average_bit_rate = mp3.vbr;
        // The stream starts after the encoder's delay; the file lasts as long as the stream.
        if (ctx->duration == AV_NOPTS_VALUE)
            ctx->duration = av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
    } else {
        return false;
    }
    if (rate <= 0 || channels <= 0) return false;
    // The whole-file duration as FFmpeg derives it from the streams' own, when the header gave
    // none: the longest stream, in microseconds.
    int64_t duration = ctx->duration;
    if (duration == AV_NOPTS_VALUE) {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVStream* s = ctx->streams[i];
            if (s->start_time != AV_NOPTS_VALUE) return false;
            if (s->duration == AV_NOPTS_VALUE) continue;
            duration = std::max(duration, av_rescale_q(s->duration, s->time_base, AV_TIME_BASE_Q));
        }
    }
    if (duration == AV_NOPTS_VALUE || duration <= 0) return false;
    if (channels != par->ch_layout.nb_channels) {
        av_channel_layout_uninit(&par->ch_layout);
        av_channel_layout_default(&par->ch_layout, channels);
    }
    par->sample_rate = rate;
    if (bits) par->bits_per_raw_sample = bits;
    ctx->duration = duration;
    // The overall bit rate: the file's size over its duration.
    const int64_t size = avio_size(ctx->pb);
    if (size > 0) {
        const double bit_rate = double(size) * 8.0 * AV_TIME_BASE / double(duration);
        if (bit_rate >= 0 && bit_rate <= double(INT64_MAX)) ctx->bit_rate = int64_t(bit_rate);
    }
    if (average_bit_rate && par->bit_rate <= 0) par->bit_rate = ctx->bit_rate;
    return true;
}

// An MP4 file (an "ftyp" box first) whose sample tables claim more than it holds.
bool mp4_lies_about_its_samples(AVIOContext* io) {
    uint8_t head[8];
    const bool mp4 = avio_read(io, head, 8) == 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
    if (avio_seek(io, 0, SEEK_SET) != 0) return true;
    return mp4 && !mp4_sample_tables_fit(io);
}

}  // namespace

int open_demuxer(byte_source* source, AVIOContext* io, const char* kind, const std::string& url,
                 AVIOInterruptCB* interrupt,
                 std::unique_ptr<AVFormatContext, format_deleter>* out) {
    // Local files only: the walk would cost a network stream requests of its own.
    const bool local = source && kind && std::strcmp(kind, "file") == 0;
    if (local && mp4_lies_about_its_samples(io)) return AVERROR_INVALIDDATA;
    int rc = open_input(source, io, kind, url, interrupt, nullptr, out);
    return rc < 0 ? rc : find_stream_info(out->get());
}

int open_meta_demuxer(byte_source* source, AVIOContext* io, bool quick,
                      std::unique_ptr<AVFormatContext, format_deleter>* out) {
    if (mp4_lies_about_its_samples(io)) return AVERROR_INVALIDDATA;
    const AVInputFormat* format = quick ? demuxer_by_signature(io) : nullptr;
    int rc = open_input(source, io, "file", "", nullptr, format, out);
    if (rc < 0) return rc;
    if (quick && complete_from_header(out->get())) return 1;
    return find_stream_info(out->get());
}
