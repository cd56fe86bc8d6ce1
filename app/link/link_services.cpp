// What a controller asks the player about itself: device information (fixed identity texts and
// the volume ceiling), media information (state, mode, progress, cover, volume, the playing list
// and track) and the library scan (roots, start, stop, state).
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/music.h"
#include "app/playing_plane/playing_plane.h"
#include "musicdb/library_scan.h"
#include "musicdb/music_db_read.h"
#include "quarn/graphics/image_ops.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/system/utf.h"

namespace {

constexpr int32_t kCoverQuality = 50;
// Milliseconds that start_scan sleeps after posting the update. Atomic, so
// bluetooth_orlo_set_scan_hold_ms may change it while a request is reading it.
std::atomic<uint32_t> g_scan_hold_ms{1000};

// ---- DeviceInformation ----

const ol_device_info kDeviceInfo = {
    .getManufacturerName = [] { return "Orlo MIREL"; },
    .getModelNumber = [] { return "pq042"; },
    .getSerialNumber = [] { return "123456789"; },
    .getFirmwareRevision = [] { return "v0.1Beta"; },
    .getHardwareRevision = [] { return "v0.1Beta"; },
    .getSoftwareRevision = [] { return "v0.1Beta"; },
    .getSystemId = [] { return "2017-1-3"; },
    .getMaxVolume = [] { return uint8_t(sys_data_get(SYS_DATA_MAX_VOLUME)); },
};

// ---- MediaInformation ----

void release_jpeg(void* data) { std::free(data); }  // the encoder allocates with malloc

// Returns the size of the JPEG in bytes and hands the buffer over in results[0].p, with
// release_jpeg as the way to free it. Each exit with 0 (no cover path, no image, failed encoding)
// comes before results or release is written, so on 0 neither may be used.
int32_t get_cover(orlolink_slot* results, orlolink_release_fn* release) {
    char16_t path[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_COVER_PATH, path, nullptr);
    const qn_bitmap* cover = qn_playing_plane_get_cover_image();
    // The path serves only as a test that the track has a cover; the picture encoded below is the
    // image the playing plane holds, not the file at that path.
    if (!path[0] || !cover) return 0;
    uint32_t size = 0;
    uint8_t* jpeg = qn_bitmap_encode_jpeg(cover, kCoverQuality, &size);
    if (!jpeg) return 0;
    results[0].p = jpeg;
    *release = release_jpeg;
    return int32_t(size);
}

// Progress counts from the start of the track, not of the file: a track that begins at 180000
// inside a longer file, with the player at 200000, gives 20000.
int32_t get_progress() {
    if (!qn_music_player_get_instance()->lock) return 0;
    int32_t position = 0;
    int32_t begin = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_POSITION, &position, nullptr);
    qn_music_player_get_param(QN_PLAYER_PARAM_BEGIN, &begin, nullptr);
    return position - begin;
}

// The key lives on the stack, so the answer is a separate UTF-8 copy on the heap, which the
// receiver gives back through qn_free.
const char* get_playlist_name(orlolink_release_fn* release) {
    char16_t key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    bluetooth_orlo_list_key(key);
    *release = qn_free;
    return bluetooth_orlo_utf8_copy(key);
}

// The record starts zeroed, so a parameter call that fills in nothing still yields empty texts.
qn_media_record player_record() {
    qn_media_record record{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &record, nullptr);
    return record;
}

// The answer is an identifier text, not a number. It is built from path, cue id and name, so that
// tracks sharing one file can be told apart.
const char* get_play_index(orlolink_release_fn* release) {
    const qn_media_record record = player_record();
    *release = qn_free;
    return bluetooth_orlo_make_track_uuid(record.path, record.cue_id, record.name);
}

// The player's record is read first, then the song information is written over it, so the record
// must be complete before qn_track_info_to_record runs. The release function differs from the
// plain texts' because the result owns further allocations.
orlolink_track_record* get_meta_info(orlolink_release_fn* release) {
    qn_media_record record = player_record();
    qn_track_info info;
    qn_music_player_copy_song_info(&info);
    qn_track_info_to_record(&record, &info);
    *release = bluetooth_orlo_free_track_record;
    return bluetooth_orlo_make_track_record(&info, &record);
}

// Play mode and volume come from the stored system data, while the play state is read from the
// player without taking its lock.
const ol_media_info kMediaInfo = {
    .getPlayState =
        [] { return bluetooth_orlo_play_state_value(qn_music_player_get_state_nolock()); },
    .getPlayMode =
        [] { return bluetooth_orlo_play_mode_value(int32_t(sys_data_get(SYS_DATA_PLAY_MODE))); },
    .getProgress = get_progress,
    .getCover = get_cover,
    .getVolume = [] { return uint8_t(sys_data_get(SYS_DATA_VOLUME)); },
    .getPlaylistName = get_playlist_name,
    .getPlayIndex = get_play_index,
    .getMetaInfo = get_meta_info,
    .getErrorCode = nullptr,  // error codes travel as signals only
};

// ---- ScanControl ----

uint8_t start_scan(const char* roots) {
    // The first conversion only counts, the second fills. For "a:\" it counts 3, so 4 zeroed units
    // are allocated and at most 3 written, leaving the terminator. A null text or a negative count
    // ends up as an empty string.
    const int32_t counted = qn_utf8_to_utf16(roots ? roots : "", nullptr, 0);
    const size_t units = size_t(counted < 0 ? 0 : counted) + 1;
    std::unique_ptr<char16_t[]> text(new char16_t[units]());
    qn_utf8_to_utf16(roots ? roots : "", text.get(), int32_t(units - 1));
    // The roots are replaced before the message goes out, so the update it asks for finds the new
    // ones.
    bluetooth_orlo_set_scan_roots(text.get());
    qn_gui_post_message(QN_MSG_MUSIC_UPDATE);
    // Held so that the update has begun before the controller's next request.
    qn_sleep(g_scan_hold_ms.load());
    return 0;
}

// Returns 1 while a scan runs, with its progress in value, and 0 otherwise, with the number of
// records in the "all" table. The same slot thus changes meaning with the return value. The text
// is a literal, so no release function is set.
uint8_t get_scan_state(orlolink_slot* value, orlolink_slot* text, orlolink_release_fn*) {
    const bool running = qn_music_update_is_done() == 0;
    value->u = uint32_t(running ? qn_get_scan_progress() : qn_get_table_record_count(u"all"));
    text->s = "";
    return running ? 1 : 0;
}

// stopScanMusic only raises the break flag and returns at once; whether the scan has ended is
// learned from getScanState. The root text of setScanMusic is a literal and needs no release.
const ol_scan_ctrl kScanCtrl = {
    .setScanMusic =
        [](uint8_t, orlolink_slot* results) {
            results[0].s = "\\";
            return int32_t(0);
        },
    .startScanMusic = start_scan,
    .stopScanMusic =
        [](const char*) {
            qn_music_update_set_break(1);
            return uint8_t(0);
        },
    .getScanState = get_scan_state,
};

void add_root(const char16_t* root, void*) { qn_app_add_scan_root(root); }

}  // namespace

const ol_device_info* bluetooth_orlo_device_info_ops() { return &kDeviceInfo; }
const ol_media_info* bluetooth_orlo_media_info_ops() { return &kMediaInfo; }
const ol_scan_ctrl* bluetooth_orlo_scan_ctrl_ops() { return &kScanCtrl; }

// Clearing first makes the text replace the former roots instead of adding to them; an empty text
// still clears them.
int32_t bluetooth_orlo_set_scan_roots(const char16_t* text) {
    qn_app_clear_scan_roots();
    return bluetooth_orlo_parse_scan_roots(text, add_root, nullptr);
}

void bluetooth_orlo_set_scan_hold_ms(uint32_t ms) { g_scan_hold_ms = ms; }
