// The request/run machine shared by the album and the link cover loaders, and the small steps
// every loader takes: path copies, the wait for the player's track opening, the decode of the
// picture embedded in a song.
//
// Lock order: the loader's lock is taken alone; the player's lock is taken inside it (the busy
// test and the parameter reads), never the other way round.
#include <cstring>

#include "app/music/cover_private.h"
#include "app/music/music.h"
#include "audio/audio.h"

void cover_copy_path(char16_t* destination, const char16_t* source) {
    int32_t i = 0;
    if (source)
        for (; source[i] && i < QN_COVER_PATH_UNITS - 1; ++i) destination[i] = source[i];
    destination[i] = 0;
}

bool cover_same_path(const char16_t* a, const char16_t* b) {
    for (int32_t i = 0; i < QN_COVER_PATH_UNITS; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

bool cover_starts_with(const char16_t* text, const char16_t* prefix) {
    for (; *prefix; ++prefix, ++text)
        if (*text != *prefix) return false;
    return true;
}

void cover_copy_text(char* destination, const char* source) {
    int32_t i = 0;
    if (source)
        for (; source[i] && i < 259; ++i) destination[i] = source[i];
    destination[i] = 0;
}

void cover_wait_player(const std::atomic<int32_t>& cancel) {
    for (int32_t i = 0; i < 600 && cancel.load() == 0 && qn_music_player_is_busy() == 1; ++i)
        qn_sleep(50);
}

qn_bitmap* cover_decode_embedded(const char* source, const char16_t* path,
                                 const qn_track_info& info, int32_t width, int32_t height,
                                 qn_image_cancel_fn cancel, void* user) {
    if (info.picture_size == 0 || path == nullptr || path[0] == 0) return nullptr;
    const intptr_t bio = sa_bio_init(source, path, info.picture_offset, info.picture_size,
                                     info.picture_container, info.picture_flag);
    const auto offset = static_cast<uint64_t>(info.picture_offset);
    qn_bitmap* picture = qn_image_stream_create(
        path, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32),
        info.picture_size, width, height, cancel, bio, user);
    if (bio != 0) sa_bio_done(bio);
    return picture;
}

int32_t cover_core_cancel_test(void* core, int32_t, int32_t) {
    return static_cast<cover_core*>(core)->cancel.load() != 0 ? 1 : 0;
}

void cover_core_set_state(cover_core& core, int32_t state) {
    core.state = state;
    if (core.state_word) *core.state_word = state;
}

int32_t cover_core_take_path(cover_core& core, const char16_t* path) {
    if (path == nullptr) path = u"";
    if (cover_same_path(path, core.current)) return -3;
    const int32_t state = core.state;
    if (state == 2 || state == 3) {
        cover_copy_path(core.current, path);
        cover_core_set_state(core, 0);
        core.cancel = 0;
        return 0;
    }
    if (state == 1) {
        cover_copy_path(core.pending, path);
        core.cancel = 1;
    } else if (state == 0) {
        // Not started yet: the newer song takes the waiting one's place, or the screen and the
        // controller would end on the cover of a song that is no longer playing.
        cover_copy_path(core.current, path);
    }
    return -2;
}

cover_run_result cover_core_end_run(cover_core& core, bool decoded) {
    if (core.cancel.load() == 0) return decoded ? COVER_RUN_FOUND : COVER_RUN_NONE;
    core.cancel = 0;
    cover_copy_path(core.current, core.pending);
    core.pending[0] = 0;
    return COVER_RUN_REPLACED;
}

namespace {

// Settles the state after the last run of a wake: the cancelled loader takes its pending song
// (and wakes itself for it), a finished one goes to 3 (found) or 2 and forgets its song.
void settle(cover_core& core, cover_run_result result) {
    if (core.cancel.load() != 0) {
        cover_core_set_state(core, 0);
        core.cancel = 0;
        core.current[0] = 0;
        if (core.pending[0] != 0) {
            cover_copy_path(core.current, core.pending);
            core.pending[0] = 0;
            qn_mutex_unlock(core.wake);
        }
        return;
    }
    cover_core_set_state(core, result == COVER_RUN_NONE ? 2 : 3);
    core.current[0] = 0;
}

void thread_main(cover_core* core, const char* name, cover_run_fn run, void* self,
                 bool run_locked, qn_mutex started) {
    qn_thread_set_name(name);
    qn_mutex_unlock(started);
    while (core->quit.load() == 0) {
        qn_mutex_lock(core->wake, QN_WAIT_FOREVER);
        if (core->quit.load() != 0) break;
        if (core->state.load() != 0) continue;
        cover_run_result result;
        do {
            if (run_locked) qn_mutex_lock(core->lock, QN_WAIT_FOREVER);
            result = run(self);
            if (run_locked) qn_mutex_unlock(core->lock);
            qn_sleep(10);
        } while (result == COVER_RUN_REPLACED && core->quit.load() == 0);
        qn_mutex_lock(core->lock, QN_WAIT_FOREVER);
        settle(*core, result);
        qn_mutex_unlock(core->lock);
    }
}

}  // namespace

bool cover_core_start(cover_core& core, const char* name, cover_run_fn run, void* self,
                      bool run_locked, std::atomic<int32_t>* state_word) {
    core.state_word = state_word;
    core.lock = qn_mutex_create(1);
    core.wake = qn_mutex_create(0);
    qn_mutex started = qn_mutex_create(0);
    if (!core.lock || !core.wake || !started) {
        for (qn_mutex m : {core.lock, core.wake, started})
            if (m) qn_mutex_destroy(m);
        core.lock = core.wake = nullptr;
        return false;
    }
    core.thread = std::thread(thread_main, &core, name, run, self, run_locked, started);
    qn_mutex_lock(started, QN_WAIT_FOREVER);
    qn_mutex_destroy(started);
    return true;
}

void cover_core_stop(cover_core& core) {
    core.cancel = 1;
    core.quit = 1;
    if (core.wake) qn_mutex_unlock(core.wake);
    if (core.thread.joinable()) core.thread.join();
    for (qn_mutex* m : {&core.lock, &core.wake}) {
        if (*m) qn_mutex_destroy(*m);
        *m = nullptr;
    }
}
