// Runs the engine's tag reading (FFmpeg's probe, TagLib) and picture reading on one input, the
// way the player asks for them. The engine's code is linked in, the player's "file" source is
// the real one over a scratch data tree.
#include "tests/fuzz/meta_fuzz_entry.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/tags.h"
#include "audio/audio.h"
#include "tests/fuzz/private_tree.h"

namespace {

const std::string& scratch_file() {
    static const qn_fuzz::private_tree tree("qn_meta_fuzz");
    static const std::string path = [] {
        av_log_set_level(AV_LOG_QUIET);
        engine_module_load(&file_stdio);
        return tree.drive_a("input.bin");
    }();
    return path;
}

}  // namespace

int qn_meta_fuzz_one(const uint8_t* data, size_t size) {
    const std::string& path = scratch_file();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const char16_t* device = u"a:\\input.bin";
    intptr_t meta = meta_start("file", device, 0x80000000u);
    if (!meta) return 0;
    static const int32_t kKeys[] = {SA_IMETA_CONTAINER, SA_IMETA_FORMAT, SA_IMETA_DURATION,
                                    SA_IMETA_TRACK_GAIN, SA_IMETA_TITLE, SA_IMETA_YEAR,
                                    SA_IMETA_LYRIC, SA_IMETA_ENCODER, SA_IMETA_PICTURE};
    sa_picture_record picture{};
    bool has_picture = false;
    for (int32_t key : kKeys) {
        const sa_meta_item* item = meta_get(meta, key, 4);
        if (key == SA_IMETA_PICTURE && item) {
            picture = *reinterpret_cast<const sa_picture_record*>(item->value);
            has_picture = true;
        }
    }
    meta_end(meta);
    if (!has_picture) return 0;
    intptr_t bio = bio_init("file", device, picture.offset, picture.size, picture.container,
                            picture.flag);
    if (!bio) return 0;
    uint8_t buffer[4096];
    while (bio_read(bio, buffer, sizeof buffer) > 0) {
    }
    bio_done(bio);
    return 0;
}
