// Parsing a decoded CUE sheet line by line into its files, tracks and index points, and
// releasing the records. Lines are "KEYWORD value"; a PERFORMER or TITLE belongs to the track,
// else the file, else the sheet it follows. Parsing never fails: a line it cannot use, or whose
// records cannot be allocated, is ignored. Every step is bounded by the line's end, so a
// malformed line never leads the reader past the decoded text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "musicdb/musicdb.h"

namespace {

constexpr const char* kKeywords[] = {"CATALOG", "PERFORMER", "TITLE", "FILE", "TRACK", "INDEX"};
constexpr size_t kKeywordRoom = 255;

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }
bool is_line_end(char16_t c) { return c == u'\r' || c == u'\n'; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of the digits at `p` (stopping at `end`), held at INT32_MAX; `p` moves past them.
int32_t read_number(const char16_t*& p, const char16_t* end) {
    int64_t value = 0;
    for (; p != end && is_digit(*p); ++p) {
        value = value * 10 + (*p - u'0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return int32_t(value);
}

const char16_t* skip_blanks(const char16_t* p, const char16_t* end) {
    while (p != end && is_blank(*p)) ++p;
    return p;
}
const char16_t* skip_to_blank(const char16_t* p, const char16_t* end) {
    while (p != end && !is_blank(*p)) ++p;
    return p;
}
const char16_t* skip_quotes(const char16_t* p, const char16_t* end) {
    while (p != end && *p == u'"') ++p;
    return p;
}

char16_t* copy_text(const char16_t* start, const char16_t* end) {
    const size_t n = size_t(end - start);
    auto* text = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    if (!text) return nullptr;
    std::memcpy(text, start, n * sizeof(char16_t));
    text[n] = 0;
    return text;
}

void replace(char16_t** field, char16_t* value) {
    std::free(*field);
    *field = value;
}

// Appends a record to a list of record pointers, made on first use; false when memory runs out.
bool append(qn_list** list, void* record) {
    if (!*list && !(*list = qn_list_create_default(5, sizeof(void*)))) return false;
    return qn_list_append(*list, &record) >= 0;
}

template <class T>
T* record_at(qn_list* list, int32_t i) {
    return *static_cast<T**>(qn_list_get(list, i));
}

template <class T, class F>
void free_list(qn_list* list, F free_record) {
    if (!list) return;
    for (int32_t i = 0, n = qn_list_get_count(list); i < n; ++i) free_record(record_at<T>(list, i));
    qn_list_destroy(list);
}

void free_track(qn_cue_track* track) {
    if (!track) return;
    free_list<qn_cue_index>(track->indexes, std::free);
    std::free(track->type);
    std::free(track->performer);
    std::free(track->title);
    std::free(track);
}

void free_file(qn_cue_file* file) {
    if (!file) return;
    free_list<qn_cue_track>(file->tracks, free_track);
    std::free(file->name);
    std::free(file->type);
    std::free(file->performer);
    std::free(file->title);
    std::free(file);
}

// PERFORMER and TITLE: the text from past the opening quotes to the last quote, so quotes
// inside it stay. Unquoted and empty values are ignored.
void set_quoted(qn_cue_sheet* sheet, int32_t keyword, const char16_t* start, const char16_t* end) {
    start = skip_quotes(start, end);
    const char16_t* last = nullptr;
    for (const char16_t* p = start; p != end; ++p) {
        if (*p == u'"') last = p;
    }
    if (!last || last == start) return;
    char16_t* text = copy_text(start, last);
    if (!text) return;
    char16_t** field;
    if (sheet->current_track) {
        field = keyword == QN_CUE_TITLE ? &sheet->current_track->title
                                        : &sheet->current_track->performer;
    } else if (sheet->current_file) {
        field =
            keyword == QN_CUE_TITLE ? &sheet->current_file->title : &sheet->current_file->performer;
    } else {
        field = keyword == QN_CUE_TITLE ? &sheet->title : &sheet->performer;
    }
    replace(field, text);
}

// FILE "name" TYPE. A quoted name that never closes is malformed and the line is ignored, as
// for an empty name; an unquoted name ends at the first blank, as such sheets are written.
void add_file(qn_cue_sheet* sheet, const char16_t* start, const char16_t* end) {
    const bool quoted = start != end && *start == u'"';
    const char16_t* name = skip_quotes(start, end);
    const char16_t* p = name;
    while (p != end && *p != u'"' && (quoted || !is_blank(*p))) ++p;
    if (p == name || (quoted && p == end)) return;
    const char16_t* type = skip_blanks(skip_quotes(p, end), end);
    auto* file = static_cast<qn_cue_file*>(std::calloc(1, sizeof(qn_cue_file)));
    if (file) {
        file->name = copy_text(name, p);
        file->type = copy_text(type, end);
    }
    if (!file || !file->name || !file->type || !append(&sheet->files, file)) {
        free_file(file);
        sheet->current_file = nullptr;
        sheet->current_track = nullptr;
        sheet->current_index = nullptr;
        return;
    }
    sheet->current_file = file;
    sheet->current_track = nullptr;
    sheet->current_index = nullptr;
}

// TRACK nn TYPE. Without a type the line is ignored; without a file the track is dropped.
void add_track(qn_cue_sheet* sheet, const char16_t* start, const char16_t* end) {
    const char16_t* p = start;
    const int32_t number = read_number(p, end);
    const char16_t* type = skip_to_blank(start, end);
    if (type == end) return;
    if (!sheet->current_file) {
        sheet->current_track = nullptr;
        sheet->current_index = nullptr;
        return;
    }
    auto* track = static_cast<qn_cue_track*>(std::calloc(1, sizeof(qn_cue_track)));
    if (track) {
        track->number = number;
        track->type = copy_text(type, end);
    }
    if (!track || !track->type || !append(&sheet->current_file->tracks, track)) {
        free_track(track);
        return;
    }
    sheet->current_track = track;
    sheet->current_index = nullptr;
}

// INDEX nn mm:ss:ff, ff in frames of 1/75 s. A time without its colons reads the missing
// parts as 0.
void add_index(qn_cue_sheet* sheet, const char16_t* start, const char16_t* end) {
    const char16_t* p = start;
    const int32_t number = read_number(p, end);
    int64_t parts[3] = {};
    p = skip_blanks(skip_to_blank(start, end), end);
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            while (p != end && *p != u':') ++p;
            if (p != end) ++p;
        }
        parts[part] = read_number(p, end);
    }
    const int64_t ms = parts[0] * 60000 + parts[1] * 1000 + parts[2] * 1000 / 75;
    if (!sheet->current_track) {
        sheet->current_index = nullptr;
        return;
    }
    auto* index = static_cast<qn_cue_index*>(std::calloc(1, sizeof(qn_cue_index)));
    if (!index) return;
    index->number = number;
    index->time = int32_t(ms > INT32_MAX ? INT32_MAX : ms);
    if (!append(&sheet->current_track->indexes, index)) {
        std::free(index);
        return;
    }
    sheet->current_index = index;
}

}  // namespace

int32_t cue_sheet_keyword(const char* keyword) {
    if (!keyword) return QN_CUE_OTHER;
    for (int32_t k = 0; k < QN_CUE_OTHER; ++k) {
        const char* a = kKeywords[k];
        const char* b = keyword;
        while (*a && (*b == *a || (*b >= 'a' && *b <= 'z' && *b - 'a' + 'A' == *a))) ++a, ++b;
        if (!*a && !*b) return k;
    }
    return QN_CUE_OTHER;
}

int32_t cue_sheet_atoi(const char16_t* text) {
    if (!text) return 0;
    const char16_t* p = text;
    const char16_t* const unbounded = nullptr;  // the first non-digit ends the digits
    return read_number(p, unbounded);
}

void cue_sheet_parse_line(qn_cue_sheet* sheet, int32_t keyword, const char16_t* start,
                          const char16_t* end) {
    if (!sheet || !start || !end || end < start) return;
    start = skip_blanks(start, end);
    switch (keyword) {
    case QN_CUE_CATALOG:
        if (start != end) {
            if (char16_t* text = copy_text(start, end)) replace(&sheet->catalog, text);
        }
        break;
    case QN_CUE_PERFORMER:
    case QN_CUE_TITLE:
        set_quoted(sheet, keyword, start, end);
        break;
    case QN_CUE_FILE:
        add_file(sheet, start, end);
        break;
    case QN_CUE_TRACK:
        add_track(sheet, start, end);
        break;
    case QN_CUE_INDEX:
        add_index(sheet, start, end);
        break;
    default:
        break;
    }
}

int32_t cue_sheet_parse(qn_cue_sheet* sheet) {
    if (!sheet || !sheet->text) return 0;
    const char16_t* p = sheet->text;
    if (*p == 0xFEFF) ++p;
    while (*p) {
        while (is_blank(*p)) ++p;
        // The keyword ends at a blank or the end of the text, not at a line end: a line holding
        // only a keyword runs into the next one and neither is recognised.
        const char16_t* word = p;
        while (*p && !is_blank(*p)) ++p;
        char key[kKeywordRoom + 1];
        size_t n = 0;
        for (const char16_t* w = word; w != p && n < kKeywordRoom; ++w) key[n++] = char(*w & 0xFF);
        key[n] = 0;
        while (is_blank(*p)) ++p;
        const char16_t* value = p;
        while (*p && !is_line_end(*p)) ++p;
        cue_sheet_parse_line(sheet, cue_sheet_keyword(key), value, p);
        while (*p && *p != u'\n') ++p;
        while (is_line_end(*p)) ++p;
    }
    return 0;
}

void cue_sheet_free(qn_cue_sheet* sheet) {
    if (!sheet) return;
    free_list<qn_cue_file>(sheet->files, free_file);
    std::free(sheet->catalog);
    std::free(sheet->performer);
    std::free(sheet->title);
    std::free(sheet->text);
    std::free(sheet);
}
