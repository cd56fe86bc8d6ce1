// Drives the lyric parser over one untrusted lyric, the way a ".lrc" file beside a song or the
// lyric in a song's tags reaches it. Measuring uses a fixed-width stand-in for the GUI font.
#include "tests/fuzz/lyric_fuzz_entry.h"

#include <stdlib.h>

#include <string>

#include "app/music/lyrics.h"
#include "quarn/unicode/unicode.h"

namespace {

int32_t fixed_measure(const char16_t* text, int32_t count, int32_t size) {
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i) w += text[i] >= 0x2E80 ? size : size / 2 + (text[i] & 3);
    return w;
}

// The code-page tables from the committed tree (QN_SOURCE_DIR, else the working directory), so
// lyrics in the legacy code page are decoded too.
void set_up_once() {
    static const bool done = [] {
        const char* source = getenv("QN_SOURCE_DIR");
        setenv("QN_DATA_ROOT", (std::string(source ? source : ".") + "/data").c_str(), 1);
        qn_converts_load_tables(QN_TABLES_AT_START);
        qn_lrc_set_measure(fixed_measure);
        return true;
    }();
    (void)done;
}

size_t walk(const qn_lrc_record& lrc) {
    size_t sum = lrc.title.size() + lrc.artist.size() + lrc.album.size() + lrc.by.size();
    for (size_t i = 0; i < lrc.entries.size(); ++i) {
        for (const char16_t* p = lrc.entries[i].text; *p; ++p) sum += *p;
        for (const qn_lrc_lines* lines : {&lrc.lines[i], &lrc.focus_lines[i]}) {
            int32_t units = 0;
            for (int32_t k = 0; k < QN_LRC_MAX_SEGMENTS && lines->length[k] > 0; ++k) {
                units += lines->length[k];
                if (lines->width[k] > QN_LRC_WRAP_WIDTH) abort();  // a row wider than the band
            }
            if (units > QN_LRC_LINE_UNITS) abort();
            sum += size_t(units);
        }
        if (i > 0 && lrc.entries[i - 1].time > lrc.entries[i].time) abort();  // not sorted
    }
    int32_t index = 0;
    qn_lrc_find_index_in(&lrc, 1 << 30, &index);
    return sum + size_t(index);
}

}  // namespace

int qn_lyric_fuzz_one(const uint8_t* data, size_t size) {
    set_up_once();
    if (size > size_t(QN_LRC_MAX_FILE_BYTES)) return 0;
    volatile size_t sink = 0;
    for (bool embedded : {false, true}) {
        qn_lrc_record lrc;
        if (qn_lrc_decode(&lrc, data, int32_t(size), embedded) != 0) continue;
        qn_lrc_parse(&lrc);
        qn_lrc_finish(&lrc);
        sink = sink + walk(lrc);
    }
    (void)sink;
    return 0;
}
