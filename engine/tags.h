// Inside the engine library: tag texts and the embedded picture of one file through TagLib.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_private.h"

namespace TagLib {
class ByteVector;
}

class tag_file {
public:
    // `container` is an SA_CONTAINER_* code, `codec` the FFmpeg codec id of the audio stream.
    tag_file(byte_source* source, int32_t container, int codec);
    ~tag_file();
    bool valid() const;
    // The first value of a property ("TITLE", "REPLAYGAIN_TRACK_GAIN", "LYRICS"), or empty.
    std::u16string text(const char* key) const;
    // The bytes of a text property as the file holds them, when it came from a tag that fixes no
    // encoding (Vorbis comment, APE, RIFF INFO); else empty.
    std::string raw_text(const char* key) const;
    // The front cover, else the first picture; empty when there is none.
    std::vector<uint8_t> picture() const;

private:
    void read_raw_texts(byte_source* source);
    TagLib::ByteVector demuxer_tag_picture() const;
    struct impl;
    std::unique_ptr<impl> impl_;
};

// Meta handles (sa_meta_*), kept here so the byte reader can find a picture through them.
intptr_t meta_start(const char* kind, const char16_t* path, uint32_t flags);
// The same over an open source; `quick` as for open_meta_demuxer (meta_start passes true).
intptr_t meta_start_source(std::unique_ptr<byte_source> source, bool quick);
const sa_meta_item* meta_get(intptr_t handle, int32_t key, int32_t variant);
int32_t meta_select_track(intptr_t handle, int32_t mode, int32_t track);
int32_t meta_end(intptr_t handle);
std::unique_ptr<byte_source> open_any_source(const char* kind, const char16_t* path);

// Byte readers (sa_bio_*).
intptr_t bio_init(const char* kind, const char16_t* path, int64_t offset, uint32_t size,
                  int32_t container, int32_t flag);
int64_t bio_size(intptr_t handle);
int64_t bio_tell(intptr_t handle);
int32_t bio_eof(intptr_t handle);
int64_t bio_seek(intptr_t handle, int32_t origin, int64_t offset);
int32_t bio_read(intptr_t handle, void* buffer, int32_t count);
void bio_done(intptr_t handle);

// Whether the bytes are well-formed UTF-8 (tags.cpp).
bool valid_utf8(const std::string& bytes);

// Playback (render.cpp).
void render_start(void);
void render_stop(void);
int32_t render_open(const char* kind, const char16_t* path, sa_render_arg* arg);
int32_t render_control(int32_t code, intptr_t value, void* pointer);
int32_t render_format(void* buffer, int32_t size);
