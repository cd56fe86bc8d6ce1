// Byte readers over an embedded picture. A picture stored as it is (flag 0) is read straight
// from its region of the file or stream (ranged reads for http); one stored transformed
// (flag 1) is taken out through TagLib and served from memory.
#include <algorithm>
#include <cstring>

#include "engine/handle_registry.h"
#include "engine/tags.h"

namespace {

// One open reader, in one of two modes: with a source, reads come from the region that starts at
// offset; without one, from memory. Position is relative to the region in both modes, and the
// source's own position is kept at offset + position.
struct bio_handle {
    std::unique_ptr<byte_source> source;  // null when serving `memory`
    std::vector<uint8_t> memory;
    int64_t offset = 0;  // region start in the source
    int64_t size = 0;
    int64_t position = 0;  // within the region
};

handle_registry<bio_handle> g_bios;

bio_handle* find_bio(intptr_t handle) { return g_bios.find(handle); }

// The demuxer is opened only to learn the container and codec that tag_file needs. The locals are
// destroyed in reverse order, so the source outlives everything that reads through it.
bool load_picture(bio_handle* h, const char* kind, const char16_t* path) {
    auto source = open_any_source(kind, path);
    if (!source) return false;
    auto io = make_avio(source.get());
    std::unique_ptr<AVFormatContext, format_deleter> format;
    if (!io || open_meta_demuxer(source.get(), io.get(), true, &format) < 0) return false;
    int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    tag_file tags(source.get(), container_of(format.get()),
                  format->streams[stream]->codecpar->codec_id);
    h->memory = tags.picture();
    h->size = int64_t(h->memory.size());
    return !h->memory.empty();
}

}  // namespace

intptr_t bio_init(const char* kind, const char16_t* path, int64_t offset, uint32_t size,
                  int32_t, int32_t flag) {
    auto h = std::make_unique<bio_handle>();
    if (flag == 0) {
        h->source = open_any_source(kind, path);
        if (!h->source) return 0;
        int64_t total = h->source->size();
        // A source of unknown size (-1) skips the upper check; an offset equal to the total is
        // allowed and gives an empty region.
        if (offset < 0 || (total >= 0 && offset > total)) return 0;
        h->offset = offset;
        // Size 0 means up to the end: offset 200 in a source of 1000 bytes gives 800. With no
        // known total the region is unbounded.
        h->size = size > 0 ? int64_t(size) : (total >= 0 ? total - offset : INT64_MAX);
        // bio_read does not seek, so the source has to stand at the region's start before the
        // first read.
        if (h->source->seek(offset, 0) < 0) return 0;
    } else if (!load_picture(h.get(), kind, path)) {
        return 0;
    }
    return g_bios.add(std::move(h));
}

int64_t bio_size(intptr_t handle) {
    bio_handle* h = find_bio(handle);
    return h ? h->size : 0;
}

int64_t bio_tell(intptr_t handle) {
    bio_handle* h = find_bio(handle);
    return h ? h->position : 0;
}

// A handle that is not live answers 0, the same as one not yet at its end.
int32_t bio_eof(intptr_t handle) {
    bio_handle* h = find_bio(handle);
    return h && h->position >= h->size ? 1 : 0;
}

int64_t bio_seek(intptr_t handle, int32_t origin, int64_t offset) {
    bio_handle* h = find_bio(handle);
    if (!h) return 0;
    int64_t base = origin == 0 ? 0 : origin == 1 ? h->position : h->size;
    // Targets are held inside the region: with size 800, the end plus 50 gives 800 and the end
    // minus 50 gives 750.
    int64_t target = std::clamp<int64_t>(base + offset, 0, h->size);
    // The source moves first, so a failed seek leaves the recorded position as it was.
    if (h->source && h->source->seek(h->offset + target, 0) < 0) return -1;
    h->position = target;
    return target;
}

int32_t bio_read(intptr_t handle, void* buffer, int32_t count) {
    bio_handle* h = find_bio(handle);
    if (!h || !buffer || count <= 0) return 0;
    // Cuts the request at the region's end: at position 700 of 800, a request for 4096 reads 100.
    int64_t n = std::min<int64_t>(count, h->size - h->position);
    if (n <= 0) return 0;
    if (!h->source) {
        std::memcpy(buffer, h->memory.data() + h->position, size_t(n));
        h->position += n;
        return int32_t(n);
    }
    int32_t got = h->source->read(buffer, int32_t(n));
    // An error or an end passes through to the caller without moving the position.
    if (got > 0) h->position += got;
    return got;
}

void bio_done(intptr_t handle) { g_bios.take(handle); }
