// Byte sources of the engine. Local files are read only through the "file" element that the
// player lends with sa_module_load, so device paths map through the player's file layer;
// network sources go through FFmpeg's protocols, limited to a whitelist so that a remote
// playlist can never make the engine open a local file.
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/engine_private.h"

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

// One "file" element instance, talked to through its output pin.
class element_source final : public byte_source {
public:
    element_source(qn_media_element_class* cls, const char16_t* path) : path_(path) {
        size_t bytes = std::max<size_t>(size_t(cls->instance_size), sizeof *cls);
        element_ = static_cast<qn_media_element*>(std::calloc(1, bytes));
        std::memcpy(element_, cls, sizeof *cls);
        for (qn_media_pin& pin : element_->cls.pins) pin.owner = element_;
        live_ = cls->live_count;
        if (live_) ++*live_;
        if (element_->cls.construct) element_->cls.construct(element_);
    }
    ~element_source() override {
        if (element_->cls.destruct) element_->cls.destruct(element_);
        if (live_) --*live_;
        std::free(element_);
    }
    bool open() {
        if (!element_->cls.set_property) return false;
        // The element keeps the engine's pointer, so the path lives as long as the element.
        return element_->cls.set_property(element_, "source", path_.c_str(),
                                          int32_t(path_.size() * 2)) == 0;
    }
    int32_t read(void* buffer, int32_t count) override {
        return pin_request(QN_REQ_READ, intptr_t(buffer), count);
    }
    int64_t seek(int64_t offset, int32_t origin) override {
        int64_t value = offset;
        int32_t rc = pin_request(QN_REQ_SEEK_SET + origin, intptr_t(&value), 8);
        return rc < 0 ? rc : tell();
    }
    int64_t tell() override {
        int64_t value = 0;
        return pin_request(QN_REQ_TELL, intptr_t(&value), 8) < 0 ? -1 : value;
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
    std::u16string path_;
    qn_media_element* element_ = nullptr;
    int32_t* live_ = nullptr;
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

std::unique_ptr<byte_source> open_element_source(const char16_t* path) {
    qn_media_element_class* cls = find_class("file");
    if (!cls || !path) return nullptr;
    auto source = std::make_unique<element_source>(cls, path);
    if (!source->open()) return nullptr;
    return source;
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

int open_demuxer(byte_source* source, AVIOContext* io, const char* kind, const std::string& url,
                 AVIOInterruptCB* interrupt,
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
    int rc = avformat_open_input(&ctx, source ? nullptr : url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return rc;  // avformat_open_input frees the context on failure
    out->reset(ctx);
    rc = avformat_find_stream_info(ctx, nullptr);
    if (rc < 0) return rc;
    return av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) < 0
               ? AVERROR_STREAM_NOT_FOUND
               : 0;
}
