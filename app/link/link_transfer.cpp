// Files a controller stores on the player: lyrics (".lrc") and covers (".png") for its songs,
// announced by setFileInit with a header and a size, then sent in pieces by setFileData.
//
//   no transfer --setFileInit accepted--> writing "<target>.part"
//        ^                                    | exactly the size: renamed over the target,
//        |                                    |   the now-playing screen reloads (13 / 14)
//        +--- overrun, replacement, ----------+
//             disconnect: the part file goes
//
// The bytes never go straight into the target, so a transfer that breaks off leaves the file
// that was there before untouched. Targets are confined to plain paths on drives a, b and c and
// to the two kinds the player acts on; the picture deleted beside a target is its own sibling.
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/music.h"
#include "app/playing_plane/playing_plane.h"
#include "quarn/activity/activity.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"

namespace {

constexpr const char* kTag = "bluetooth_orlo";
constexpr int32_t kReloadLyrics = 13;
constexpr int32_t kReloadCover = 14;
constexpr float kReservedMb = 1.0f;

// One transfer at a time. The engine's receive thread calls init and data; a disconnect may be
// reported from a transport's thread, so the state is guarded.
struct transfer {
    std::mutex lock;
    std::u16string target;  // empty: no transfer under way
    qf_file* part = nullptr;
    uint32_t size = 0;
    uint32_t received = 0;
} g_transfer;

std::u16string part_path(const std::u16string& target) { return target + u".part"; }

// The extension after the last ".", lower-cased ASCII.
std::u16string extension(std::u16string_view path) {
    const size_t dot = path.rfind(u'.');
    std::u16string ext(dot == path.npos ? u"" : path.substr(dot + 1));
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return ext;
}

// Closes and forgets the transfer under way; its part file goes unless it became the target.
void end_transfer(bool drop_part) {
    if (g_transfer.part) qfclose(g_transfer.part);
    if (drop_part && !g_transfer.target.empty()) qfremove(part_path(g_transfer.target).c_str());
    g_transfer.part = nullptr;
    g_transfer.target.clear();
    g_transfer.size = g_transfer.received = 0;
}

// A file a controller may store: a link path ("\" + drive a, b or c) naming a plain file there,
// lyrics or a cover, in folders that really are folders of the drive: a symbolic link on the way
// would carry the file outside it.
bool target_is_allowed(const bluetooth_orlo_file_header& header, const char16_t* target) {
    if (header.url[0] != '\\' || !qf_is_deletable_path(target) || !qf_folders_are_plain(target))
        return false;
    const std::u16string ext = extension(target);
    return ext == u"lrc" || ext == u"png";
}

bool enough_space(const char16_t* target, uint32_t size) {
    qn_storage_info_refresh();
    const char drive[2] = {char(target[0]), 0};
    float free_mb = 0;
    qn_storage_get_capacity_by_kind(&free_mb, drive, 1);
    free_mb -= kReservedMb;
    if (free_mb < 0) free_mb = 0;
    return double(free_mb) * 1024 * 1024 >= double(size);
}

// The picture shown for the songs of the target's base name makes way for the new file.
void delete_sibling_picture(const std::u16string& target) {
    const size_t dot = target.rfind(u'.');
    const std::u16string base = target.substr(0, dot == target.npos ? target.size() : dot + 1);
    if (qfremove((base + u"jpg").c_str()) != 0) qfremove((base + u"JPG").c_str());
}

void complete() {
    qfclose(g_transfer.part);
    g_transfer.part = nullptr;
    const std::u16string part = part_path(g_transfer.target);
    if (qfrename(part.c_str(), g_transfer.target.c_str()) != 0) {
        qn_log_error(kTag, "rev file fail\n");
        end_transfer(true);
        return;
    }
    const std::u16string ext = extension(g_transfer.target);
    end_transfer(false);
    if (ext == u"lrc") bluetooth_orlo_post_plane_request(kReloadLyrics);
    else if (ext == u"png") bluetooth_orlo_post_plane_request(kReloadCover);
}

int32_t set_file_init(const char* text, uint32_t size) {
    bluetooth_orlo_file_header header;
    if (bluetooth_orlo_parse_file_header(text, &header) != 0) return 0;
    char16_t target[BLUETOOTH_ORLO_TEXT_UNITS];
    bluetooth_orlo_file_target(&header, target);

    std::lock_guard<std::mutex> hold(g_transfer.lock);
    if (!target[0] && g_transfer.target.empty()) return 0;  // nothing named, nothing open
    if (!target_is_allowed(header, target)) {
        qn_log_error(kTag, "setFileInit refused\n");
        return -1;
    }
    if (qn_app_get_audio_type(target) != 0) return -1;
    if (header.keep != 0 && qfaccessW(target, 0) == 0) return -1;
    if (!enough_space(target, size)) return -1;
    if (g_transfer.target == target) return 0;  // under way: the bytes so far stay

    end_transfer(true);
    // Nothing to receive: an existing file is kept as it is.
    if (size == 0) return 0;
    delete_sibling_picture(target);
    // A link left where the part file goes is removed, not written through.
    qfremove(part_path(target).c_str());
    qf_temp_noteW(part_path(target).c_str());
    qf_file* part = qfopenW(part_path(target).c_str(), "wb");
    if (!part) return -1;
    g_transfer.target = target;
    g_transfer.part = part;
    g_transfer.size = size;
    g_transfer.received = 0;
    return 0;
}

int32_t set_file_data(const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> hold(g_transfer.lock);
    if (!g_transfer.part || g_transfer.received >= g_transfer.size) return 0;
    if (length > g_transfer.size - g_transfer.received) {
        qn_log_error(kTag, "rev file fail\n");
        end_transfer(true);
        return 0;
    }
    if (length && qfwrite(data, 1, int32_t(length), g_transfer.part) != int32_t(length)) {
        qn_log_error(kTag, "rev file fail\n");
        end_transfer(true);
        return 0;
    }
    g_transfer.received += length;
    if (g_transfer.received == g_transfer.size) complete();
    return 0;
}

// On the GUI thread: the now-playing screen of the current activity, found by its song count
// view (whose user data is the screen), takes the request.
void post_on_gui(intptr_t code) {
    qn_activity* activity = qn_activity_mng_current();
    if (!activity || !activity->layout) return;
    qn_view* count = qn_layout_find_view(activity->layout, "playing_plane_tv_song_count",
                                         QN_LAYOUT_KIND_TEXTVIEW);
    if (count && count->user_data) qn_playing_plane_post(count->user_data, int32_t(code), 0);
}

}  // namespace

int32_t bluetooth_orlo_set_file_init(const char* header, uint32_t size) {
    return set_file_init(header, size);
}

int32_t bluetooth_orlo_set_file_data(const uint8_t* data, uint32_t length) {
    return set_file_data(data, length);
}

void bluetooth_orlo_transfer_abort() {
    std::lock_guard<std::mutex> hold(g_transfer.lock);
    end_transfer(true);
}

void bluetooth_orlo_post_plane_request(int32_t code) {
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&post_on_gui), code);
}
