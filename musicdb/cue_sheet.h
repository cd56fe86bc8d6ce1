// CUE sheets: a ".cue" beside an audio file cuts it into tracks. The library scan inserts one
// song per track and the song information shows a track's title, artist and album from it.
// Included by musicdb.h; other modules include that header.
#pragma once

#include <cstdint>

#include "quarn/system/list.h"

// Every text is a UTF-16 copy owned by the sheet, 0-terminated; a field without a value is
// null. Lists hold pointers to the records, in the order of the lines, and are made on first
// use.
struct qn_cue_index {
    int32_t number;  // 0 pregap, 1 track start, further index points
    int32_t time;    // milliseconds from the start of the file
};

struct qn_cue_track {
    int32_t number;
    char16_t* type;  // the rest of the TRACK line after the number, from the blank that ends it
    char16_t* performer;
    char16_t* title;
    qn_list* indexes;  // qn_cue_index*
};

struct qn_cue_file {
    char16_t* name;  // as written between the quotes; not checked against the sheet's folder
    char16_t* type;  // the rest of the FILE line ("WAVE", "MP3"), possibly empty
    char16_t* performer;
    char16_t* title;
    qn_list* tracks;  // qn_cue_track*
};

struct qn_cue_sheet {
    char16_t* text;               // the decoded sheet while it is parsed; null in a returned sheet
    qn_cue_file* current_file;    // the last file, track and index accepted; a sheet whose
    qn_cue_track* current_track;  // current track or index is null has no playable tracks
    qn_cue_index* current_index;
    char16_t* catalog;
    char16_t* performer;  // given before the first FILE line: the album artist
    char16_t* title;      // given before the first FILE line: the album
    qn_list* files;       // qn_cue_file*
    int32_t wide;         // 1: the texts are UTF-16 (always so in a returned sheet)
};

// Keyword numbers of cue_sheet_keyword; every other keyword is ignored.
enum : int32_t {
    QN_CUE_CATALOG = 0,
    QN_CUE_PERFORMER = 1,
    QN_CUE_TITLE = 2,
    QN_CUE_FILE = 3,
    QN_CUE_TRACK = 4,
    QN_CUE_INDEX = 5,
    QN_CUE_OTHER = 6,
};

// Loads, decodes and parses the sheet at a device path; null when it cannot be opened or read,
// is empty, or memory runs out while loading. Release it with cue_sheet_free.
qn_cue_sheet* cue_sheet_open(const char16_t* path);
void cue_sheet_free(qn_cue_sheet* sheet);
// 0 when the bytes are UTF-8 of one to three bytes a character (a sequence cut off by the end
// counts as valid), 1 at the first byte that breaks it.
int32_t cue_sheet_is_utf8(const uint8_t* bytes, int32_t length);
// Reads the file into the sheet's text: UTF-16 by its byte-order mark, else UTF-8 (with or
// without its mark), else the code page of the UI language. 0, or -1.
int32_t cue_sheet_load(qn_cue_sheet* sheet, const char16_t* path);
// Applies every line of the sheet's text. Answers 0.
int32_t cue_sheet_parse(qn_cue_sheet* sheet);
// The keyword's number, ignoring ASCII case; QN_CUE_OTHER when it is none of the six.
int32_t cue_sheet_keyword(const char* keyword);
// Applies one line: the value runs from `start` up to `end` (which is not part of it).
void cue_sheet_parse_line(qn_cue_sheet* sheet, int32_t keyword, const char16_t* start,
                          const char16_t* end);
// The value of the leading decimal digits 0-9 (0 when there are none), held at INT32_MAX.
int32_t cue_sheet_atoi(const char16_t* text);
