// The one rounding and layout of a song's length that every screen showing one uses.
#include <cstdio>

#include "musicdb/media_record.h"

int64_t qn_song_length_seconds(int64_t ms) { return ms <= 0 ? 0 : (ms + 500) / 1000; }

void qn_song_length_text(int64_t ms, int32_t with_hours, char* out, int32_t size) {
    if (!out || size <= 0) return;
    const int64_t s = qn_song_length_seconds(ms);
    const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    if (with_hours)
        std::snprintf(out, size_t(size), h > 99 ? "%lld:%02lld:%02lld" : "%02lld:%02lld:%02lld", h,
                      m, sec);
    else if (h > 0)
        std::snprintf(out, size_t(size), "%02lld:%02lld:%02lld", h, m, sec);
    else
        std::snprintf(out, size_t(size), "%02lld:%02lld", m, sec);
}
