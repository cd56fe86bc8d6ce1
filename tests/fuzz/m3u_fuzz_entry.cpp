// Drives the playlist file reader over one untrusted file, the way a ".m3u" or ".m3u8" file from
// a memory card, USB storage or a network share reaches it.
#include "tests/fuzz/m3u_fuzz_entry.h"

#include <stdlib.h>

#include <string>

#include "app/music/playlists.h"
#include "quarn/unicode/unicode.h"

namespace {

// The code-page tables from the committed tree (QN_SOURCE_DIR, else the working directory), so
// files in the legacy code page are decoded too.
void set_up_once() {
    static const bool done = [] {
        const char* source = getenv("QN_SOURCE_DIR");
        setenv("QN_DATA_ROOT", (std::string(source ? source : ".") + "/data").c_str(), 1);
        qn_converts_load_tables(QN_TABLES_AT_START);
        return true;
    }();
    (void)done;
}

}  // namespace

int qn_m3u_fuzz_one(const uint8_t* data, size_t size) {
    set_up_once();
    if (size > size_t(QN_M3U_MAX_FILE_BYTES)) return 0;
    qn_m3u_playlist* playlist = qn_m3u_new(u"a:\\Lists\\Rock\\my.m3u");
    if (!playlist) return 0;
    qn_m3u_parse_bytes(playlist, data, size);
    for (const qn_m3u_entry* e : playlist->entries) {
        // Every entry has a path, and no field outgrows its bound.
        if (!e || e->url.empty()) abort();
        for (const std::u16string* field : {&e->duration, &e->title, &e->url})
            if (field->size() > size_t(QN_M3U_FIELD_CHARS)) abort();
        char16_t out[260];
        qn_m3u_get_stem(e->url.c_str(), out, 260);
        qn_m3u_get_drive(e->url.c_str(), out, 260);
    }
    qn_m3u_free(playlist);
    return 0;
}
