// Folder tests: whether a folder is worth showing in a folder or book list, whether it holds a
// playlist, audio, music (audio or a sub-folder) or a sub-folder. Each lists the pattern once
// and stops at the first entry that decides.
#include <string_view>

#include "app/explorer/explorer.h"
#include "app/explorer/explorer_private.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "quarn/host/host.h"

namespace {

// Answers yes-or-no questions about one folder level by putting a different predicate into the
// same listing loop. A question takes a pattern such as "a:\A\*", and the loop hands its entries
// to the predicate until one is accepted. Subfolders are judged by flags and name alone, never
// opened. A null pattern or a failed listing gives the same answer as a folder with nothing
// suitable in it.
constexpr const char* kTag = "qn_explore";

// The match is case-sensitive and includes the final "\*", so "a:\Android\data\*" matches but
// "a:\Android\data\x\*" does not.
bool is_android_data(const char16_t* pattern) {
    return std::u16string_view(pattern).find(u":\\Android\\data\\*") != std::u16string_view::npos;
}

bool is_system_volume_info(const char16_t* name) {
    return std::u16string_view(name) == u"System Volume Information";
}

bool hidden_or_system(const qf_find& f) {
    return (f.attrib & (QF_ATTR_HIDDEN | QF_ATTR_SYSTEM)) != 0;
}

bool is_real_subfolder(const qf_find& f) {
    return (f.attrib & QF_ATTR_DIRECTORY) && !hidden_or_system(f) && !is_system_volume_info(f.name);
}

// The audio test takes a full path; the listing gives only names.
bool is_audio_name(const char16_t* pattern, const char16_t* name) {
    return qn_app_get_audio_type(explorer::join(pattern, name).c_str()) == 1;
}

}  // namespace

namespace explorer {

// Turns "a:\A\*" or "a:\A" into "a:\A\". An empty pattern stays empty, so join then yields the
// bare name.
std::u16string folder_of(const char16_t* pattern) {
    std::u16string folder(pattern);
    if (folder.ends_with(u"*")) folder.pop_back();
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder;
}

std::u16string join(const char16_t* pattern, const char16_t* name) {
    return folder_of(pattern) + name;
}

// Returns 1 when an entry was accepted, 0 when none was and -1 when the listing could not start.
// Callers must compare with 1, because -1 is also true. The tag and line come from the caller, so
// the log names the test that failed.
int32_t list_until(const char16_t* pattern, const char* tag, int32_t line,
                   const std::function<bool(const qf_find&)>& decides, uint32_t options) {
    qf_find f{};
    if (qffindfirst(pattern, &f, options) != 0) {
        qn_log_error(tag, "Line:%d can not find \n", line);
        return -1;
    }
    int32_t found = 0;
    do {
        // In a do-while, continue still evaluates the condition, so the listing advances past dot
        // names, "." and ".." included.
        if (f.name[0] == u'.') continue;
        if (decides(f)) {
            found = 1;
            // Leaves by break, not return, so the find handle is still closed below.
            break;
        }
    } while (qffindnext(&f) == 0);
    qffindclose(&f);
    return found;
}

}  // namespace explorer

int32_t qn_explorer_is_book_file(const char16_t* path) {
    if (!path) return 0;
    const std::u16string_view p(path);
    const size_t dot = p.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        std::string narrow;
        // The log takes a narrow string, so each UTF-16 unit outside ASCII becomes one "?".
        for (char16_t c : p) narrow += c < 0x80 ? char(c) : '?';
        qn_log_debug(kTag, "path =%s \n", narrow.c_str());
        return 0;
    }
    return explorer::equals_fold(p.substr(dot + 1), u"txt") ? 1 : 0;
}

int32_t qn_explorer_folder_is_empty(const char16_t* pattern) {
    if (!pattern || is_android_data(pattern)) return 1;
    const int32_t found = explorer::list_until(pattern, kTag, __LINE__, [&](const qf_find& f) {
        if (hidden_or_system(f)) return false;
        // A visible subfolder makes the folder non-empty even if it holds nothing itself.
        if (f.attrib & QF_ATTR_DIRECTORY) return !is_system_volume_info(f.name);
        const std::u16string path = explorer::join(pattern, f.name);
        return qn_app_get_audio_type(path.c_str()) == 1 ||
               qn_m3u_is_playlist_file(path.c_str()) == 1 ||
               qn_explorer_is_book_file(path.c_str()) == 1;
    });
    return found == 1 ? 0 : 1;
}

int32_t qn_explorer_folder_has_playlist(const char16_t* pattern) {
    if (!pattern || is_android_data(pattern)) return 0;
    const int32_t found = explorer::list_until(pattern, kTag, __LINE__, [&](const qf_find& f) {
        // Directories are not excluded here; the name test alone decides.
        return !hidden_or_system(f) &&
               qn_m3u_is_playlist_file(explorer::join(pattern, f.name).c_str()) == 1;
    });
    // The result is 1 for a hit, the opposite sense of the neighbouring "empty" and "has_no"
    // tests.
    return found == 1 ? 1 : 0;
}

int32_t qn_explorer_folder_has_no_music(const char16_t* pattern) {
    if (!pattern || is_android_data(pattern)) return 1;
    const int32_t found =
        explorer::list_until(pattern, explorer::kFileTag, __LINE__, [&](const qf_find& f) {
            if (hidden_or_system(f)) return false;
            if (f.attrib & QF_ATTR_DIRECTORY) return !is_system_volume_info(f.name);
            return is_audio_name(pattern, f.name);
        });
    return found == 1 ? 0 : 1;
}

int32_t qn_explorer_folder_has_no_audio(const char16_t* pattern) {
    if (!pattern || is_android_data(pattern)) return 1;
    const int32_t found =
        explorer::list_until(pattern, explorer::kFileTag, __LINE__, [&](const qf_find& f) {
            return !(f.attrib & QF_ATTR_DIRECTORY) && !hidden_or_system(f) &&
                   is_audio_name(pattern, f.name);
        });
    return found == 1 ? 0 : 1;
}

// Unlike the other tests, this one also lists the Android data folder.
int32_t qn_explorer_folder_has_no_subfolder(const char16_t* pattern) {
    if (!pattern) return 1;
    const int32_t found =
        explorer::list_until(pattern, explorer::kFileTag, __LINE__,
                             [](const qf_find& f) { return is_real_subfolder(f); });
    return found == 1 ? 0 : 1;
}
