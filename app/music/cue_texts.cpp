// The texts of one CUE track (title, performer, album) and the folders on the way to a path.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/music/music.h"
#include "app/music/music_private.h"
#include "musicdb/musicdb.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/system/list.h"

namespace {

// Capacities the caller's buffers must have: 128 units for artist and album, 260 for the title.
constexpr size_t kShortUnits = 128;
constexpr size_t kTitleUnits = 260;

// The lists store pointers, so a slot holds a T* and not the T itself. Null comes back for a
// missing slot and for a stored null, and callers test for both at once.
template <class T>
T* item_at(qn_list* list, int32_t index) {
    void* slot = qn_list_get(list, index);
    return slot ? *static_cast<T**>(slot) : nullptr;
}

// Lists are made on first use: a missing one has no items.
int32_t count_of(qn_list* list) { return list ? qn_list_get_count(list) : 0; }

bool has(const char16_t* text) { return text && text[0]; }

// Clears `bytes` of a 128-unit output (never more than it holds).
void clear_short(char16_t* out, int32_t bytes) {
    std::memset(out, 0, std::min<size_t>(size_t(std::max(bytes, 0)), kShortUnits * sizeof(char16_t)));
}

// Lets qn_cue_track_texts leave all outputs untouched for a sheet in which no track has an index.
bool any_track_with_index(const qn_cue_sheet* sheet) {
    for (int32_t f = 0; f < count_of(sheet->files); ++f) {
        qn_cue_file* file = item_at<qn_cue_file>(sheet->files, f);
        for (int32_t t = 0; file && t < count_of(file->tracks); ++t) {
            qn_cue_track* track = item_at<qn_cue_track>(file->tracks, t);
            if (track && count_of(track->indexes) > 0) return true;
        }
    }
    return false;
}

}  // namespace

// Fills the texts from the first track of a FILE entry whose last index time is not below
// `position`. With last indexes at 0, 1000 and 2000, position 1000 takes the second track. The
// artist is layered from general to specific: sheet, then file, then track performer, each
// replacing the one before when it is not empty.
void qn_cue_track_texts(const qn_cue_sheet* sheet, char16_t* title, char16_t* artist,
                        char16_t* album, int32_t position, int32_t clear_bytes) {
    if (!sheet || !title || !artist || !album || !sheet->files || !any_track_with_index(sheet))
        return;
    if (has(sheet->performer)) qn_music_copy_text(artist, sheet->performer, kShortUnits);
    for (int32_t f = 0; f < count_of(sheet->files); ++f) {
        qn_cue_file* file = item_at<qn_cue_file>(sheet->files, f);
        if (!file) continue;
        if (has(file->performer)) {
            clear_short(artist, clear_bytes);
            qn_music_copy_text(artist, file->performer, kShortUnits);
        }
        for (int32_t t = 0; t < count_of(file->tracks); ++t) {
            qn_cue_track* track = item_at<qn_cue_track>(file->tracks, t);
            if (!track) continue;
            const int32_t n = count_of(track->indexes);
            qn_cue_index* last = n > 0 ? item_at<qn_cue_index>(track->indexes, n - 1) : nullptr;
            // A track without indexes counts as time 0, so it matches only when the position is 0
            // or less.
            if ((last ? last->time : 0) < position) continue;
            // Falls back from the track's title to the file's title, the file's name and the
            // sheet's title; null leads to the numbered placeholder below.
            const char16_t* source = has(track->title)  ? track->title
                                     : has(file->title) ? file->title
                                     : has(file->name)  ? file->name
                                     : has(sheet->title) ? sheet->title
                                                         : nullptr;
            clear_short(album, clear_bytes);
            qn_music_copy_text(album, has(sheet->title) ? sheet->title : file->title, kShortUnits);
            if (source) {
                qn_music_copy_text(title, source, kTitleUnits);
            } else {
                char16_t unknown[260] = {};
                qn_get_text_from_ini("exception.ini", "unknow_text", unknown, 260);
                char number[16];
                // Track numbers start at 1 and are padded to two digits, so t = 2 gives "03-"
                // before the placeholder text.
                std::snprintf(number, sizeof number, "%02d-", t + 1);
                // Large enough for the prefix plus the 260 units of the placeholder; the copy into
                // the title then applies its own limit.
                char16_t text[300] = {};
                size_t used = 0;
                for (const char* c = number; *c; ++c) text[used++] = char16_t(*c);
                qn_music_copy_text(text + used, unknown, 260);
                qn_music_copy_text(title, text, kTitleUnits);
            }
            if (has(track->performer)) {
                clear_short(artist, clear_bytes);
                qn_music_copy_text(artist, track->performer, kShortUnits);
            }
            break;  // the next FILE entry is still examined
        }
    }
}

// Creates each folder that is followed by a backslash, outermost first, since a folder needs its
// parent. For "a:\music\rock\x.mp3" it makes "a:\music" and "a:\music\rock"; the last part is left
// alone. It returns 0 even when a folder cannot be made, so callers must find out by using the
// path.
int32_t qn_mkdir_parents(const char16_t* path) {
    if (!path || qfaccessW(path, 0) == 0) return 0;
    char16_t part[260] = {};
    // Start of the current folder name; a backslash found exactly there means the name is empty.
    size_t resume = 0;
    // Stopping at 259 units leaves room in `part` for the terminator.
    for (size_t i = 0; path[i] && i < 259; ++i) {
        if (path[i] != u'\\') continue;
        // The backslash after a drive colon ends no folder name, so "a:" is never passed to
        // qfmkdir.
        if (i > 0 && path[i - 1] == u':') {
            resume = i + 1;
            continue;
        }
        if (i == resume) break;  // an empty folder name: "\\" or a leading "\"
        std::memcpy(part, path, i * sizeof(char16_t));
        part[i] = 0;
        if (qfaccessW(part, 0) != 0 && qfmkdir(part) != 0) {
            std::printf("<E> --> %s\n", "mkdir occur error.");
            std::fflush(stdout);
            break;
        }
        resume = i + 1;
    }
    return 0;
}
