// Deleting a folder with everything in it, and cleaning the library after it: the folder's
// songs leave the database, the player's list offsets follow the list that showed it, and a
// connected controller hears that the song and folder lists changed.
//
// Paths come from the folder list rows and from the device link's peer: only a normalised path
// on drive a:, b: or c: below its root is deleted, and a symbolic link is removed as a link,
// never followed (the file layer lists links as files).
#include <string>
#include <string_view>

#include "app/explorer/explorer.h"
#include "app/explorer/explorer_private.h"
#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "quarn/host/host.h"
#include "app/bluetooth_orlo/bluetooth_orlo.h"

namespace {

using explorer::kFileTag;

int32_t delete_tree(const std::u16string& path) {
    const std::u16string pattern = path + u"\\*";
    qf_find f{};
    if (qffindfirst(pattern.c_str(), &f, 0) != 0) {
        if (qfrmdir(path.c_str()) == 0) return 0;
        qn_app_print_wide(path.c_str(), __LINE__, kFileTag);
        return -1;
    }
    int32_t result = 0;
    do {
        if (f.name[0] == u'.') continue;
        const std::u16string child = path + u"\\" + f.name;
        if (f.attrib & QF_ATTR_DIRECTORY) {
            result = delete_tree(child);
        } else if (qfremove(child.c_str()) != 0) {
            qn_app_print_wide(child.c_str(), __LINE__, kFileTag);
            result = -1;
        }
    } while (result == 0 && qffindnext(&f) == 0);
    qffindclose(&f);
    if (result != 0) return result;
    if (qfrmdir(path.c_str()) != 0) {
        qn_app_print_wide(path.c_str(), __LINE__, kFileTag);
        return -1;
    }
    return 0;
}

}  // namespace

int32_t delete_dir(const char16_t* path) {
    if (!qf_is_deletable_path(path)) {
        qn_log_error(kFileTag, "delete_dir refused\n");
        return -1;
    }
    return delete_tree(path);
}

int32_t qn_explorer_after_delete(const char16_t* pattern, const char16_t* key) {
    if (!pattern) return 0;
    std::u16string like(pattern);
    if (const size_t star = like.rfind(u'*'); star != like.npos) like[star] = u'%';
    qn_music_db_remove_path(like.c_str(), nullptr, key);
    qn_music_player_state* p = qn_music_player_get_instance();
    std::u16string playing;
    if (p->lock) {
        std::lock_guard<std::mutex> hold(*p->lock);
        playing = p->list_key;
    }
    const std::u16string_view list_key = key ? key : u"";
    if (playing == pattern && list_key.ends_with(u"\\*")) {
        // The removal keeps its own result block; the list's new counts are read back. The
        // database is asked without the player lock held.
        qn_folder_counts counts{};
        qn_media_record work{};
        qn_folder_list_req request{};
        request.path = key;
        request.counts = &counts;
        request.record = &work;
        if (qn_get_folder_list_id(&request) == 0 && p->lock) {
            std::lock_guard<std::mutex> hold(*p->lock);
            p->first_offset = counts.folders;
            p->second_offset = counts.files;
        }
    }
    if (bluetooth_orlo_get(1) == 0) {
        bluetooth_orlo_reset_data("1#1@[01]");
        bluetooth_orlo_reset_data("2#0@[06]");
    }
    return 0;
}
