// The album cover loader of the now-playing screen, its menu and the screensaver: a thread
// "album_cover_parser" that finds the playing song's cover (the streaming service's image, the
// DLNA album art, a picture in the song's folder, else the picture embedded in the song),
// decodes it at the caller's bitmap size, tells the link cover loader, and reports through the
// caller's done callback with a flag for a bright cover.
//
// The loader's lock is held by every request and by the thread for each whole run, so the done
// callback (called inside a run) must not call back into the same loader.
#include <cstring>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/cover_private.h"
#include "app/music/music.h"
#include "app/network/network.h"
#include "quarn/graphics/bitmap.h"

struct qn_album_cover {
    cover_core core;
    qn_bitmap* target = nullptr;
    int32_t target_width = 0, target_height = 0;
    std::atomic<int32_t> found{0}, bright{0};
    qn_album_cover_done_fn done = nullptr;
    void* user = nullptr;
};

namespace {

constexpr const char* kTag = "album_cover_parser";
constexpr int32_t kOnlineSize = 320;
std::atomic<int32_t> g_state_word{3};

bool key_is(const char16_t* key, const char16_t* text) { return cover_same_path(key, text); }

qn_bitmap* look_by_source(qn_album_cover* a, const char16_t* path) {
    char16_t key[QN_COVER_PATH_UNITS] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    key[QN_COVER_PATH_UNITS - 1] = 0;
    const int32_t w = a->target_width, h = a->target_height;
    if (qn_app_is_online_source(key, nullptr)) {
        int32_t size = 0;
        uint8_t* bytes = cover_fetch_online(key, a->core.picture_text, kOnlineSize, kOnlineSize,
                                            &size);
        qn_bitmap* picture = cover_decode_memory(bytes, size, w, h, cover_core_cancel_test,
                                                 &a->core);
        qn_free(bytes);
        return picture;
    }
    if (!key_is(key, u"dlna")) {
        char16_t file[QN_COVER_PATH_UNITS];
        if (!qn_cover_find_folder_picture(path, file)) return nullptr;
        return qn_cover_decode_file(file, w, h, cover_core_cancel_test, &a->core);
    }
    const qn_dlna_track* track = qn_dlna_get_track(0);
    if (track && track->album_art[0] && qn_dlna_get_cover_event() == 2)
        return qn_cover_decode_file(u"z:\\dlna_album.jpg", w, h, cover_core_cancel_test,
                                    &a->core);
    return nullptr;
}

qn_bitmap* look_embedded(qn_album_cover* a, const char16_t* path) {
    qn_track_info info{};
    qn_music_player_copy_song_info(&info);  // a shallow copy: its texts stay the player's
    if (info.picture_size == 0 || a->core.cancel.load() != 0 || path[0] == 0) return nullptr;
    const char* source = "file";
    if (cover_starts_with(path, u"http")) {
        const qn_dlna_track* track = qn_dlna_get_track(0);
        if (track == nullptr || track->album_art[0] != 0) return nullptr;
        source = "http";
    }
    return cover_decode_embedded(source, path, info, a->target_width, a->target_height,
                                 cover_core_cancel_test, &a->core);
}

// Fills the caller's bitmap with the picture; false when it cannot hold it.
bool give_target(qn_bitmap* target, const qn_bitmap* picture) {
    if (target == nullptr || target->pixels == nullptr || target->size < picture->size)
        return false;
    target->width = picture->width;
    target->height = picture->height;
    target->format = picture->format;
    target->size = picture->size;
    memcpy(target->pixels, picture->pixels, static_cast<size_t>(picture->size));
    return true;
}

cover_run_result run(void* self) {
    auto* a = static_cast<qn_album_cover*>(self);
    char16_t path[QN_COVER_PATH_UNITS];
    cover_copy_path(path, a->core.current);
    cover_core_set_state(a->core, 1);
    a->bright = 0;
    cover_wait_player(a->core.cancel);

    qn_bitmap* picture = nullptr;
    if (a->core.cancel.load() == 0) picture = look_by_source(a, path);
    if (picture == nullptr && a->core.skip_embedded.load() == 0) picture = look_embedded(a, path);

    const bool cancelled = a->core.cancel.load() != 0;
    if (picture && !cancelled && give_target(a->target, picture)) {
        a->found = 1;
        qn_orlolink_cover_set_param(nullptr, a->core.picture_text, path,
                                    a->core.skip_embedded.load());
    } else {
        a->found = 0;
        bluetooth_orlo_cover_ready("", 0);
    }
    if (picture && qn_bitmap_average_luma(picture) > 128) a->bright = 1;
    if (!cancelled && a->done) a->done(a, path, a->found, a->bright, a->user);
    const bool decoded = picture != nullptr;
    qn_bitmap_free(picture);
    return cover_core_end_run(a->core, decoded);
}

}  // namespace

qn_album_cover* qn_album_cover_init(void) {
    auto* a = new (std::nothrow) qn_album_cover;
    if (a == nullptr) return nullptr;
    if (!cover_core_start(a->core, kTag, run, a, true, &g_state_word)) {
        delete a;
        return nullptr;
    }
    return a;
}

int32_t qn_album_cover_free(qn_album_cover* loader) {
    if (loader == nullptr) return -1;
    cover_core_stop(loader->core);
    delete loader;
    return 0;
}

int32_t qn_album_cover_request(qn_album_cover* loader, const char* picture_text,
                               const char16_t* path, qn_bitmap* target,
                               qn_album_cover_done_fn done, void* user) {
    if (loader == nullptr) return -1;
    cover_hold hold(loader->core.lock);
    loader->user = user;
    loader->target = target;
    loader->target_width = target ? target->width : 0;
    loader->target_height = target ? target->height : 0;
    if (picture_text) cover_copy_text(loader->core.picture_text, picture_text);
    loader->done = done;
    return cover_core_take_path(loader->core, path);
}

int32_t qn_album_cover_signal(qn_album_cover* loader, int32_t value) {
    if (loader == nullptr) return -1;
    loader->core.skip_embedded = value;
    qn_mutex_unlock(loader->core.wake);
    return 0;
}

int32_t qn_album_cover_set_path(qn_album_cover* loader, const char16_t* path) {
    if (loader == nullptr) return -1;
    int32_t answer;
    {
        cover_hold hold(loader->core.lock);
        answer = cover_core_take_path(loader->core, path);
    }
    qn_mutex_unlock(loader->core.wake);
    return answer;
}

int32_t qn_album_cover_cancel(qn_album_cover* loader) {
    if (loader == nullptr) return -1;
    cover_hold hold(loader->core.lock);
    loader->core.cancel = 1;
    cover_core_set_state(loader->core, 0);
    return 0;
}

int32_t qn_album_cover_get_result(qn_album_cover* loader, qn_bitmap** out) {
    if (loader == nullptr || out == nullptr) return -1;
    const int32_t state = loader->core.state;
    *out = state == 3 ? loader->target : nullptr;
    return state;
}

int32_t qn_album_cover_state(void) { return g_state_word.load(); }
