// The picture file of a song's folder, shared by the three cover loaders: a picture named after
// the song wins at once; otherwise the last picture whose name begins "front", "cover" or
// "folder" (compared over the picture's own base name, case ignored), in that order of slots.
#include <cstring>

#include "app/music/cover_private.h"
#include "quarn/fs/fs.h"

namespace {

constexpr int32_t kPathUnits = 260;

// Folds only a to z, so accented or other non-Latin letters must match exactly.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

int32_t length_of(const char16_t* s) {
    int32_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Gives -1 when c is absent; the search relies on this, since slash + 1 then points at the start
// of the path.
int32_t last_of(const char16_t* s, int32_t n, char16_t c) {
    for (int32_t i = n - 1; i >= 0; --i)
        if (s[i] == c) return i;
    return -1;
}

bool same_folded(const char16_t* a, const char16_t* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The extension's characters, upper-cased, shifted into one number from the right.
bool is_picture_extension(const char16_t* ext) {
    uint32_t packed = 0;
    for (; *ext; ++ext) packed = (packed << 8) | (fold(*ext) & 0xFFu);
    return packed == 0x4A5047u /* JPG */ || packed == 0x4A504547u /* JPEG */ ||
           packed == 0x504E47u /* PNG */ || packed == 0x424D50u /* BMP */;
}

constexpr const char16_t* kSlotNames[3] = {u"front", u"cover", u"folder"};

// The caller keeps folder_len plus the name below kPathUnits - 1, so the separator and the
// terminator always fit.
void join(char16_t* out, const char16_t* folder, int32_t folder_len, const char16_t* name) {
    memcpy(out, folder, static_cast<size_t>(folder_len) * 2);
    out[folder_len] = u'\\';
    int32_t i = folder_len + 1;
    for (; *name && i < kPathUnits - 1; ++name) out[i++] = *name;
    out[i] = 0;
}

}  // namespace

// With no stop test, the search runs until a match or the end of the folder.
int32_t qn_cover_find_folder_picture(const char16_t* song_path, char16_t* out) {
    return cover_find_folder_picture(song_path, out, nullptr, nullptr);
}

// Returns 1 with the path in out, which must hold 260 units, or 0 with out left empty.
int32_t cover_find_folder_picture(const char16_t* song_path, char16_t* out,
                                  bool (*stop)(void*), void* user) {
    if (out) out[0] = 0;
    if (song_path == nullptr || out == nullptr || song_path[0] == 0) return 0;
    if (song_path[0] == u' ' && song_path[1] == 0) return 0;
    const int32_t n = length_of(song_path);
    if (n >= kPathUnits) return 0;
    const int32_t slash = last_of(song_path, n, u'\\');
    const int32_t folder_len = slash < 0 ? n : slash;
    const char16_t* base = song_path + slash + 1;
    const int32_t dot = last_of(song_path, n, u'.');
    // For "A:\Rock\Song.flac" slash is 7 and dot is 12, so base_len is 4. A dot inside a folder
    // name does not count, and 0 switches the song-name match off.
    const int32_t base_len = slash >= 0 && dot > slash ? dot - slash - 1 : 0;

    // A folder of 259 units plus the two pattern characters and the terminator needs 262.
    char16_t pattern[kPathUnits + 2];
    memcpy(pattern, song_path, static_cast<size_t>(folder_len) * 2);
    memcpy(pattern + folder_len, u"\\*", 3 * sizeof(char16_t));

    char16_t slots[3][kPathUnits] = {};
    qf_find find{};
    if (qffindfirst(pattern, &find, 0) != 0) return 0;
    int32_t found = 0;
    bool stopped = false;
    do {
        if (stop && stop(user)) {
            stopped = true;
            break;
        }
        // In this do-while, continue still runs qffindnext, so a skipped entry moves the search
        // on.
        if (find.attrib & QF_ATTR_DIRECTORY) continue;
        const int32_t name_len = length_of(find.name);
        if (folder_len + name_len >= kPathUnits - 1) continue;
        const int32_t name_dot = last_of(find.name, name_len, u'.');
        if (name_dot < 0 || !is_picture_extension(find.name + name_dot + 1)) continue;
        // A prefix test: "Song.flac" also accepts "song live.jpg".
        if (base_len > 0 && name_len >= base_len && same_folded(find.name, base, base_len)) {
            join(out, song_path, folder_len, find.name);
            found = 1;
            break;
        }
        // The picture's base name must be a beginning of the slot name: "cov.png" fills the cover
        // slot, "cover2.png" none, and "f.jpg" both front and folder. A later match overwrites an
        // earlier one.
        for (int32_t s = 0; s < 3; ++s) {
            if (name_dot > 0 && name_dot <= length_of(kSlotNames[s]) &&
                same_folded(find.name, kSlotNames[s], name_dot))
                join(slots[s], song_path, folder_len, find.name);
        }
    } while (qffindnext(&find) == 0);
    // Every way out of the loop passes here, so the find handle is closed before any result is
    // returned.
    qffindclose(&find);
    if (found) return 1;
    // A stopped search drops the slots it has filled, as the folder was not read to its end.
    if (stopped) return 0;
    for (const auto& slot : slots) {
        if (slot[0] == 0) continue;
        memcpy(out, slot, sizeof(slot));
        return 1;
    }
    return 0;
}
