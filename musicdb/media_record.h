// One song, or one row of a category or playlist list, as every list, the player and the
// database writers and readers hold it. An in-memory record (no file stores it as bytes): lists
// copy it by value and no field points outside it.
#pragma once

#include <cstdint>

struct qn_media_record {
    int32_t id;
    char16_t path[260];
    char16_t name[260];
    int32_t ck_id;           // track number; for a category row its song count
    int32_t has_child_file;  // 0 file, 1 CUE track, 2 ISO track, 3 folder, 4 playlist, 5 book
    int32_t begin_time;      // milliseconds within the file
    int32_t end_time;
    int32_t cue_id;   // -1 no CUE track, -3 a playlist row, -4 a book row
    int32_t list_id;  // kept by the record's holder; no column
    char16_t album[128];
    char16_t artist[128];
    char16_t genre[128];
    char album_pic_path[260];  // UTF-8
    char lrc_path[260];        // UTF-8
    int64_t ctime;
    int64_t mtime;
    int32_t year;
    int32_t size;
    int32_t sample_rate;
    int32_t bit_rate;
    int32_t bit;
    int32_t channel;
    uint16_t format;
    int32_t quality;  // class 0..3 (the low 4 bits of the column)
    int32_t mqa;      // 1 when any of bits 4..7 of the column is set
    double track_gain;
    double track_peak;
    int32_t dis_id;
};

// A song's length as a person reads it, everywhere it is shown (the lists, song information, now
// playing): in whole seconds, rounded to the nearest, so a 0.94-second song reads one second
// wherever it appears. `with_hours` 0: "%02d:%02d" under an hour, "%02d:%02d:%02d" from an hour
// on; 1: always "%02d:%02d:%02d", "%d:%02d:%02d" from 100 hours on. A negative length reads as 0.
int64_t qn_song_length_seconds(int64_t ms);
void qn_song_length_text(int64_t ms, int32_t with_hours, char* out, int32_t size);
