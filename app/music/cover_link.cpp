// The link cover loader: one thread "orlolink_cover_parser", started at the end of start-up,
// that turns the playing song's cover into a JPEG of the size a connected controller app asked
// for ("setCoverSize") and hands it to the link's "getCover" signal. The album cover loader
// passes each song on; a song that is no longer playing when its cover is ready is not sent.
#include <cstdlib>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/cover_private.h"
#include "app/music/music.h"
#include "quarn/device/device.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/image_ops.h"

struct qn_orlolink_cover {
    cover_core core;
};

namespace {

constexpr const char* kTag = "orlolink_cover_parser";
std::atomic<qn_orlolink_cover*> g_system{nullptr};
std::atomic<int16_t> g_width{0}, g_height{0};

qn_orlolink_cover* resolve(qn_orlolink_cover* loader) { return loader ? loader : g_system.load(); }

int32_t jpeg_quality() { return system_if_get_net_signal() > 1 ? 100 : 50; }

qn_bitmap* find_picture(qn_orlolink_cover* l, const char16_t* path, int32_t w, int32_t h) {
    qn_bitmap* picture = nullptr;
    if (l->core.cancel.load() == 0) {
        char16_t file[QN_COVER_PATH_UNITS];
        if (qn_cover_find_folder_picture(path, file))
            picture = qn_cover_decode_file(file, w, h, cover_core_cancel_test, &l->core);
        qn_log_debug(kTag, "extern album\n");
    }
    if (picture || l->core.skip_embedded.load() != 0) return picture;
    qn_track_info info{};
    qn_music_player_copy_song_info(&info);  // a shallow copy: its texts stay the player's
    if (l->core.cancel.load() != 0) return nullptr;
    return cover_decode_embedded("file", path, info, w, h, cover_core_cancel_test, &l->core);
}

void send_if_playing(qn_orlolink_cover* l, const char16_t* path, const qn_bitmap* picture) {
    char16_t source[1024] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_SOURCE, source, nullptr);
    source[1023] = 0;
    // A replaced run sends nothing either: the song that replaced it sends its own cover.
    if (!cover_same_path(source, path) || l->core.cancel.load() != 0) return;
    uint32_t size = 0;
    uint8_t* jpeg = qn_bitmap_encode_jpeg(picture, jpeg_quality(), &size);
    bluetooth_orlo_cover_ready(jpeg, jpeg ? size : 0);
    free(jpeg);
}

cover_run_result run(void* self) {
    auto* l = static_cast<qn_orlolink_cover*>(self);
    char16_t path[QN_COVER_PATH_UNITS];
    {
        cover_hold hold(l->core.lock);  // requests change the paths meanwhile
        cover_copy_path(path, l->core.current);
        cover_core_set_state(l->core, 1);
    }
    cover_wait_player(l->core.cancel);
    qn_bitmap* picture = find_picture(l, path, g_width.load(), g_height.load());
    if (picture == nullptr) {
        // A replaced run says nothing: the song that replaced it answers for itself.
        if (l->core.cancel.load() == 0) bluetooth_orlo_cover_ready("", 0);
    } else {
        send_if_playing(l, path, picture);
        qn_bitmap_free(picture);
    }
    // This loader's runs end "done" (state 3) unless replaced.
    cover_hold hold(l->core.lock);
    return cover_core_end_run(l->core, true);
}

}  // namespace

qn_orlolink_cover* qn_orlolink_cover_init(void) {
    auto* l = new (std::nothrow) qn_orlolink_cover;
    if (l == nullptr) return nullptr;
    if (!cover_core_start(l->core, kTag, run, l, false, nullptr)) {
        delete l;
        return nullptr;
    }
    g_system = l;
    return l;
}

int32_t qn_orlolink_cover_free(qn_orlolink_cover* loader) {
    qn_orlolink_cover* l = resolve(loader);
    if (l == nullptr) return -1;
    qn_orlolink_cover* expected = l;
    g_system.compare_exchange_strong(expected, nullptr);
    cover_core_stop(l->core);
    delete l;
    return 0;
}

int32_t qn_orlolink_cover_set_param(qn_orlolink_cover* loader, const char* picture_text,
                                    const char16_t* path, int32_t skip_embedded) {
    qn_orlolink_cover* l = resolve(loader);
    if (l == nullptr || bluetooth_orlo_get(0) == 0) return -1;
    int32_t answer;
    {
        cover_hold hold(l->core.lock);
        if (picture_text) cover_copy_text(l->core.picture_text, picture_text);
        l->core.skip_embedded = skip_embedded;
        answer = cover_core_take_path(l->core, path);
    }
    if (answer == -3) {
        qn_log_debug(kTag, "ORLOLINK_COVER_ERR_SAME_PATH\n");
        return -3;
    }
    if (answer == 0) qn_log_debug(kTag, "==================%s start.\n", "qn_orlolink_cover_set_param");
    qn_mutex_unlock(l->core.wake);
    return answer;
}

void qn_orlolink_cover_set_size(int32_t width, int32_t height) {
    g_width = static_cast<int16_t>(width);
    g_height = static_cast<int16_t>(height);
}

int32_t qn_orlolink_cover_signal(qn_orlolink_cover* loader, int32_t value) {
    if (loader == nullptr) return -1;
    qn_log_debug(kTag, "\n------------------------give-----------status=%d-------\n",
                 loader->core.state.load());
    loader->core.skip_embedded = value;
    qn_mutex_unlock(loader->core.wake);
    return 0;
}

int32_t qn_orlolink_cover_cancel(qn_orlolink_cover* loader) {
    if (loader == nullptr) return -1;
    cover_hold hold(loader->core.lock);
    loader->core.cancel = 1;
    cover_core_set_state(loader->core, 0);
    qn_log_debug(kTag, "line=%d,act->state=%d\n", __LINE__, loader->core.state.load());
    return 0;
}

int32_t qn_orlolink_cover_state(qn_orlolink_cover* loader) {
    qn_orlolink_cover* l = resolve(loader);
    return l ? l->core.state.load() : -1;
}
