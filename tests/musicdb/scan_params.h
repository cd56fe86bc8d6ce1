// The scan parameters the library scan's tests and benchmark start from: names kept, ISO images
// read, titles from tags, the unknown texts of the test data trees.
#pragma once

#include "musicdb/library_scan.h"

namespace musicdb_test {

inline qn_scan_param default_scan_params() {
    qn_scan_param p{};
    p.keep_name = 1;
    p.song_limit = 50000;
    p.unknown_artist = u"No artist";
    p.unknown_album = u"No album";
    p.unknown_genre = u"No genre";
    p.unknown_text = u"Unknown";
    p.mode_bits = 1;
    p.title_from_tags = 1;
    return p;
}

}  // namespace musicdb_test
