// The folder searches of folder play. Forward is a depth-first walk in list order: a folder
// that holds audio is a result, a folder without music is not entered. Backward is the mirror
// (reverse pre-order); before the drive root comes the deepest last folder, so it always wraps.
// Both walk the folder lists of the music database (sub-folder rows first, their paths the
// sub-folders' patterns), made on first use.
//
// Forward states:                     Backward states:
//   0 -> 9 enter W                      0 root: 4 or 5
//   1 P := parent; root -> 2, else 3    1 I := W's row in P; 0 -> 2, else 3
//   2 W := root (-2 without wrap)       2 P holds audio -> answer P, else 7
//   3 I := W's row among P's folders    3 previous sibling -> 4 or 5
//   4 W := P -> 1                       4 last sub-folder, again while it has some
//   5,6 next sibling with music         5 W holds audio -> 6 answer, else 7
//   7 W holds audio -> 8, else 9        7,8,9 previous sibling, else the parent
//   9,10,11,13 first sub-folder with music, 12 none left -> 1
//
// Some trees would make the walks go round for ever (a folder whose database list lacks the
// sub-folder rows the card has, a drive on which no folder holds audio): a list without
// sub-folder rows counts as a leaf, a second pass over the drive root ends the search, and a
// step bound ends any other cycle with -1.
#include <string>
#include <string_view>

#include "app/explorer/explorer.h"
#include "app/explorer/explorer_private.h"
#include "app/explorer/folder_search_private.h"
#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "quarn/device/device.h"
#include "quarn/host/host.h"

namespace {

using explorer::kFileTag;

constexpr int32_t kMaxSteps = 100000;

bool holds_audio(const std::u16string& w) {
    return qn_explorer_folder_has_no_audio(w.c_str()) == 0;
}
bool has_music(const std::u16string& w) { return qn_explorer_folder_has_no_music(w.c_str()) == 0; }
bool has_subfolder(const std::u16string& w) {
    return qn_explorer_folder_has_no_subfolder(w.c_str()) == 0;
}
bool is_drive(const std::u16string& p) { return p.find(u'\\') == p.npos; }

// A row path fit to walk on: not empty, not a single blank, on a mounted drive.
bool check(const std::u16string& w, const char* status) {
    if (w.empty() || w == u" ") {
        qn_log_error(kFileTag, "%s", status);
        return false;
    }
    const int32_t mounted = system_if_storage_mounted(w.c_str());
    if (!mounted) {
        qn_log_error(kFileTag, "Line:%d system_if_path_is_exist = %d\n", __LINE__, mounted);
        return false;
    }
    return true;
}

struct forward_walk {
    std::u16string w, p;
    int32_t i = 0;
    explorer::folder_list list;  // P's list
    int32_t root_passes = 0;

    // W's place among P's sub-folder rows; -1 when it is the last one or not among them.
    int32_t place_of_w() const {
        for (int32_t r = 0; r < list.folders; ++r)
            if (explorer::row_path(p, r) == w) return r + 1 < list.folders ? r : -1;
        return -1;
    }

    int32_t run(char16_t* result, int32_t wrap, int32_t state) {
        for (int32_t steps = 0; steps < kMaxSteps; ++steps) {
            switch (state) {
            case 0:
                state = 9;
                break;
            case 1:
                p = explorer::parent_pattern(w);
                if (p.empty()) {
                    qn_log_error(kFileTag, "STATUS_1\n");
                    return -1;
                }
                state = is_drive(p) ? 2 : 3;
                break;
            case 2:
                w = p + u"\\*";
                if (!wrap) return -2;
                // The whole drive has been walked once: nothing holds audio.
                if (++root_passes > 1) return -1;
                state = holds_audio(w) ? 8 : 0;
                break;
            case 3:
                list = explorer::ensure_list(p);
                i = place_of_w();
                state = i == -1 ? 4 : 5;
                break;
            case 4:
                w = p;
                state = 1;
                break;
            case 5:
                ++i;
                w = explorer::row_path(p, i);
                if (!check(w, "STATUS_5\n")) return -1;
                state = has_music(w) ? 7 : 6;
                break;
            case 6:
                state = i >= list.folders - 1 ? 4 : 5;
                break;
            case 7:
                state = holds_audio(w) ? 8 : 9;
                break;
            case 8:
                explorer::copy_pattern(result, w);
                return 0;
            case 9:
                list = explorer::ensure_list(w);
                p = w;
                i = 0;
                if (list.folders <= 0) {
                    // No sub-folder row to go down to: carry on after this folder.
                    state = 1;
                    break;
                }
                w = explorer::row_path(p, 0);
                if (!check(w, "STATUS_9\n")) return -1;
                state = has_music(w) ? 11 : 10;
                break;
            case 10:
                ++i;
                state = i > list.folders - 1 ? 12 : 13;
                break;
            case 11:
                state = holds_audio(w) ? 8 : 9;
                break;
            case 12:
                state = 1;
                break;
            case 13:
                w = explorer::row_path(p, i);
                if (!check(w, "STATUS_13\n")) return -1;
                state = has_music(w) ? 11 : 10;
                break;
            default:
                qn_log_error(kFileTag, "STATUS err %d\n", state);
                return -1;
            }
        }
        qn_log_error(kFileTag, "STATUS err %d\n", state);
        return -1;
    }
};

struct backward_walk {
    std::u16string w, p;
    int32_t i = 0;
    int32_t root_passes = 0;

    int32_t run(char16_t* result, int32_t state) {
        for (int32_t steps = 0; steps < kMaxSteps; ++steps) {
            switch (state) {
            case 0:
                if (++root_passes > 1) return -1;  // round the whole drive without audio
                state = has_subfolder(w) ? 4 : 5;
                break;
            case 1: {
                const explorer::folder_list list = explorer::ensure_list(p);
                i = 0;
                for (int32_t r = 0; r < list.folders; ++r)
                    if (explorer::row_path(p, r) == w) {
                        i = r;
                        break;
                    }
                state = i == 0 ? 2 : 3;
                break;
            }
            case 2:
                p = explorer::parent_pattern(w);
                if (holds_audio(p)) {
                    w = p;
                    state = 6;
                } else {
                    state = 7;
                }
                break;
            case 3:
                --i;
                w = explorer::row_path(explorer::parent_pattern(w), i);
                if (!check(w, "STATUS_3\n")) return -1;
                state = has_subfolder(w) ? 4 : 5;
                break;
            case 4: {
                const explorer::folder_list list = explorer::ensure_list(w);
                if (list.folders <= 0) {
                    // The card has a sub-folder the list does not show: stop going down here.
                    state = 5;
                    break;
                }
                i = list.folders - 1;
                w = explorer::row_path(w, i);
                if (!check(w, "STATUS_4\n")) return -1;
                state = has_subfolder(w) ? 4 : 5;
                break;
            }
            case 5:
                state = holds_audio(w) ? 6 : 7;
                break;
            case 6:
                explorer::copy_pattern(result, w);
                return 0;
            case 7:
                p = explorer::parent_pattern(w);
                --i;
                state = i < 0 ? 8 : 9;
                break;
            case 8:
                p = explorer::parent_pattern(w);
                if (holds_audio(p)) {
                    w = p;
                    state = 6;
                } else {
                    w = p;
                    p = explorer::parent_pattern(w);
                    state = is_drive(p) ? 0 : 1;
                }
                break;
            case 9:
                w = explorer::row_path(p, i);
                if (!check(w, "STATUS_9\n")) return -1;
                state = has_subfolder(w) ? 4 : 5;
                break;
            default:
                qn_log_error(kFileTag, "STATUS err %d\n", state);
                return -1;
            }
        }
        qn_log_error(kFileTag, "STATUS err %d\n", state);
        return -1;
    }
};

}  // namespace

namespace explorer {

std::u16string parent_pattern(std::u16string_view pattern) {
    size_t cut = pattern.rfind(u'\\');
    if (cut == pattern.npos) return std::u16string(pattern);
    std::u16string p(pattern.substr(0, cut));
    cut = p.rfind(u'\\');
    if (cut == p.npos) return p;
    return p.substr(0, cut + 1) + u"*";
}

std::u16string as_pattern(std::u16string_view current) {
    const size_t cut = current.rfind(u'\\');
    if (cut == current.npos) return std::u16string(current);
    return std::u16string(current.substr(0, cut + 1)) + u"*";
}

folder_list ensure_list(const std::u16string& pattern) {
    qn_folder_counts counts{};
    qn_media_record work{};
    qn_folder_list_req request{};
    request.path = pattern.c_str();
    request.counts = &counts;
    request.record = &work;
    folder_list list;
    if (qn_get_folder_list_id(&request) != 0) return list;
    list.folders = counts.folders;
    list.files = counts.files;
    list.entries = counts.entries;
    return list;
}

std::u16string row_path(const std::u16string& key, int32_t row) {
    if (row < 0) return {};
    qn_media_record record{};
    qn_select_music_db(&record, row, 1, QN_SELECT_RECORD, key.c_str());
    return std::u16string(record.path);
}

void copy_pattern(char16_t* out, const std::u16string& pattern) {
    const size_t n = std::min<size_t>(pattern.size(), 259);
    std::copy_n(pattern.data(), n, out);
    out[n] = 0;
}

}  // namespace explorer

int32_t qn_explorer_next_folder(char16_t* result, const char16_t* current, int32_t wrap) {
    if (!result || !current) return -1;
    forward_walk walk;
    walk.w = explorer::as_pattern(current);
    const qn_music_player_state* player = qn_music_player_get_instance();
    return walk.run(result, wrap, player->first_offset != 0 ? 0 : 1);
}

int32_t qn_explorer_prev_folder(char16_t* result, const char16_t* current) {
    if (!result || !current) return -1;
    backward_walk walk;
    walk.w = explorer::as_pattern(current);
    walk.p = explorer::parent_pattern(walk.w);
    return walk.run(result, is_drive(walk.p) ? 0 : 1);
}
