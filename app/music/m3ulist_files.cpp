// Playlist file operations of the playlist manager: numbered and named empty files in a folder
// (at most ten), adding, finding and removing one song in a file, counting a folder's playlist
// files, the marked-item removal and a record list turned into a playlist object.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/music/playlists.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

namespace {

using view = std::u16string_view;

constexpr const char* kTag = "qn_helper_m3ulist";
// Counts the terminating zero, so a path buffer of this size holds at most 259 characters of text.
constexpr int32_t kPathChars = 260;
// Both create calls compare this with the number of playlists the database lists, not with the
// files found in the folder.
constexpr int32_t kMaxFiles = 10;

using m3u_ptr = std::unique_ptr<qn_m3u_playlist, decltype(&qn_m3u_free)>;

bool exists(const std::u16string& path) { return qfaccessW(path.c_str(), 0) == 0; }

// The number between the last "t" and the last "." of a file name (playlist7.m3u), or -1.
int32_t number_in(view path) {
    const size_t slash = path.rfind(u'\\');
    const view file = slash == view::npos ? path : path.substr(slash + 1);
    // In "playlist7.m3u" the last "t" is at 7 and the dot at 9, so the one character at 8 is read
    // and the answer is 7. With nothing between the two, as in "playlist.m3u", the answer is -1.
    const size_t t = file.rfind(u't'), dot = file.rfind(u'.');
    if (t == view::npos || dot == view::npos || dot <= t + 1) return -1;
    int32_t n = 0;
    for (char16_t c : file.substr(t + 1, dot - t - 1)) {
        // The size test runs before the multiplication, so the result never exceeds 1000009 and
        // the caller can add its search range without overflow.
        if (c < u'0' || c > u'9' || n > 100000) return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// Opens a file for an edit; logs and answers null when it cannot be read.
m3u_ptr open_for_edit(const char16_t* file) {
    m3u_ptr playlist(qn_m3u_open(file), qn_m3u_free);
    if (!playlist) qn_log_error(kTag, "LINE:%d, open file error\n", __LINE__);
    return playlist;
}

int32_t save_back(const char16_t* file, const qn_m3u_playlist* playlist) {
    if (qn_m3u_save(file, playlist) == 0) return 0;
    qn_log_error(kTag, "LINE:%d, save music to file error\n", __LINE__);
    return -1;
}

// An edit rewrites the whole file: it is read into a playlist object, the entry goes at the end,
// and the object is saved under the same name. The entry is allocated with new because the
// playlist holds raw pointers.
int32_t append_and_save(const char16_t* file, qn_m3u_entry entry) {
    m3u_ptr playlist = open_for_edit(file);
    if (!playlist) return -1;
    playlist->entries.push_back(new qn_m3u_entry(std::move(entry)));
    return save_back(file, playlist.get());
}

// The playlists in the database (as many as the manager's read answers).
int32_t playlist_count_and_last(std::u16string* last) {
    qn_list* list = qn_list_create_default(16, int32_t(sizeof(qn_media_record)));
    if (!list) {
        qn_log_error(kTag, "LINE:%d, qn_list_create error\n", __LINE__);
        return -1;
    }
    qn_m3ulist_load_all(list);
    const int32_t count = qn_list_get_count(list);
    // Walks back from the end to the last record that can be read; a null last skips the walk, for
    // callers that need only the count.
    for (int32_t i = count - 1; last && i >= 0; --i) {
        if (auto* r = static_cast<qn_media_record*>(qn_list_get(list, i))) {
            *last = r->path;
            break;
        }
    }
    qn_list_destroy(list);
    return count;
}

}  // namespace

int32_t qn_m3ulist_default_name(char16_t* destination, const char16_t* folder, int32_t n) {
    if (!destination || !folder) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    char name[32];
    std::snprintf(name, sizeof name, "playlist%d.m3u", n);
    // The name is plain ASCII, so widening it character by character gives correct UTF-16.
    const std::u16string relative(name, name + std::char_traits<char>::length(name));
    // The destination must have room for kPathChars characters, as that is the size the join is
    // given.
    return qn_m3u_join_path(destination, folder, relative.c_str(), kPathChars) ? 0 : -1;
}

int32_t qn_m3ulist_file_create_empty(const char16_t* path) {
    m3u_ptr playlist(path ? qn_m3u_new(path) : nullptr, qn_m3u_free);
    if (!playlist) {
        qn_log_error(kTag, "LINE:%d, create object error\n", __LINE__);
        return -1;
    }
    qn_m3u_save(path, playlist.get());
    return 0;
}

// The next number comes from the last playlist in the database, while the test for a free name
// looks at the folder. A full set answers -2, other failures found here -1.
int32_t qn_m3ulist_file_create_default(const char16_t* folder) {
    if (!folder) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    std::u16string last;
    const int32_t count = playlist_count_and_last(&last);
    if (count < 0) return -1;
    if (count >= kMaxFiles) {
        qn_log_error(kTag, "LINE:%d, max file restrict. %d\n", __LINE__, count);
        return -2;
    }
    int32_t first = 1, limit = 9;
    if (count > 0) {
        // If the last playlist is "playlist7.m3u" the search starts at 8; a last name without a
        // number ends the call with -1. With no playlists at all, the numbers 1 to 9 are tried.
        const int32_t n = number_in(last);
        if (n < 0) {
            qn_log_error(kTag, "LINE:%d, error\n", __LINE__);
            return -1;
        }
        first = n + 1;
        limit = n + 1 + 10000;  // the first free number after the last
    } else {
        qn_log_debug(kTag, "LINE:%d, not found tag\n", __LINE__);
    }
    for (int32_t n = first; n <= limit; ++n) {
        char16_t path[kPathChars] = {};
        if (qn_m3ulist_default_name(path, folder, n) != 0) return -1;
        // A name already taken in the folder is passed over, so an existing file is not
        // overwritten with an empty one.
        if (exists(path)) continue;
        qn_m3ulist_file_create_empty(path);
        return 0;
    }
    return 0;
}

int32_t qn_m3ulist_file_create_named(const char16_t* folder, const char16_t* name) {
    if (!folder || !name) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    const int32_t count = playlist_count_and_last(nullptr);
    if (count < 0) return -1;
    if (count >= kMaxFiles) {
        qn_log_error(kTag, "LINE:%d, max file restrict. %d\n", __LINE__, count);
        return -2;
    }
    // The parts are joined as they stand, so the folder must already end in its separator.
    const std::u16string path = std::u16string(folder) + name + u".m3u";
    if (exists(path)) {
        qn_log_debug(kTag, "LINE:%d, has existed\n", __LINE__);
        return -1;
    }
    return qn_m3ulist_file_create_empty(path.c_str());
}

int32_t qn_m3ulist_file_add_path(const char16_t* song, const char16_t* file) {
    if (!song || !file) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    // Only the url is filled; the cut at 259 characters matches what a path buffer can hold beside
    // its terminator.
    return append_and_save(file, qn_m3u_entry{{}, {}, std::u16string(view(song).substr(0, 259))});
}

int32_t qn_m3ulist_file_add_record(const qn_media_record* record, const char16_t* file) {
    if (!record || !file) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    // An end time of -1, as the importers set it, gives a negative length with a begin time of 0,
    // and is written as "0".
    const int32_t length = record->end_time - record->begin_time;
    const std::string digits = std::to_string(length > 0 ? length : 0);
    return append_and_save(file, qn_m3u_entry{std::u16string(digits.begin(), digits.end()),
                                              record->name, record->path});
}

int32_t qn_m3ulist_file_remove_song(const char16_t* song, const char16_t* file) {
    if (!song || !file) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    m3u_ptr playlist = open_for_edit(file);
    if (!playlist) return -1;
    const view wanted = view(song).substr(0, kPathChars);
    auto& entries = playlist->entries;
    // Entries are compared after storage mapping, so an entry "TF1:\x.mp3" matches the song
    // "a:\x.mp3". The song itself is not mapped and must come with its drive letter.
    auto it = std::find_if(entries.begin(), entries.end(), [wanted](const qn_m3u_entry* e) {
        char16_t mapped[kPathChars] = {};
        qn_m3ulist_map_storage_path(e->url.c_str(), mapped, kPathChars);
        return view(mapped) == wanted;
    });
    if (it == entries.end()) {
        qn_log_debug(kTag, "no match tag\n");
    } else {
        // Erasing drops only the pointer, so the entry is deleted first. Only the first match
        // goes; later duplicates stay in the file.
        delete *it;
        entries.erase(it);
    }
    // Reached without a match too, so a song that is not in the file still answers 0 when the save
    // succeeds.
    return save_back(file, playlist.get());
}

// Compares the url exactly as the file stores it, without storage mapping. A 0 can also mean a
// null argument or a file that could not be read.
int32_t qn_m3ulist_file_has_song(const char16_t* song, const char16_t* file) {
    if (!song || !file) return 0;
    m3u_ptr playlist = open_for_edit(file);
    if (!playlist) return 0;
    return std::any_of(playlist->entries.begin(), playlist->entries.end(),
                       [song](const qn_m3u_entry* e) { return e->url == song; })
               ? 1
               : 0;
}

int32_t qn_m3ulist_count_files(const char16_t* folder) {
    if (!folder) return 0;
    auto find = std::make_unique<qf_find>();
    // The folder needs its trailing separator here as well, or the pattern would match names
    // beginning with the folder's own.
    const std::u16string pattern = std::u16string(folder) + u"*";
    if (qffindfirst(pattern.c_str(), find.get(), 0) < 0) {
        qn_log_error(kTag, "Line:%d can not find \n", __LINE__);
        return 0;
    }
    int32_t count = 0;
    do {
        const view name(find->name);
        // In a do-while loop, continue jumps to the condition, so the search still moves on to the
        // next name.
        if (name == u"." || name == u"..") continue;
        if (qn_m3u_is_playlist_file(find->name)) ++count;
    } while (qffindnext(find.get()) == 0);
    qffindclose(find.get());
    return count;
}

int32_t qn_m3ulist_list_has_path(const char16_t* path, const std::vector<qn_m3ulist_item>& list) {
    if (!path) return 0;
    return std::any_of(list.rbegin(), list.rend(),
                       [path](const qn_m3ulist_item& item) { return view(item.path) == path; })
               ? 1
               : 0;
}

int32_t qn_m3ulist_remove_marked(const std::vector<qn_m3ulist_item>& list) {
    // Each selected item goes through the database removal, which also notifies the link. A
    // failure is logged and the remaining items are still handled, so the answer is 0 either way.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->selected) continue;
        if (qn_m3ulist_remove(it->path) != 0)
            qn_log_error(kTag, "LINE:%d, remove m3u file fail.\n", __LINE__);
    }
    return 0;
}

int32_t qn_m3ulist_records_to_playlist(const std::vector<qn_media_record>& records,
                                       qn_m3u_playlist* playlist) {
    if (!playlist) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    // The vector holds raw pointers, so the old entries are deleted before it is cleared. The new
    // ones carry only the path, in record order, and no records leave an empty playlist.
    for (qn_m3u_entry* e : playlist->entries) delete e;
    playlist->entries.clear();
    for (const qn_media_record& r : records)
        playlist->entries.push_back(new qn_m3u_entry{{}, {}, r.path});
    return 0;
}
