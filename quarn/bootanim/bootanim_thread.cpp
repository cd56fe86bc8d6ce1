// The animation thread and its presenter.
//
//   start ──> thread "boot_animation": for each frame: decode ─> its time (50 ms a frame from
//             the start) ─> stage in the slot
//   wait  ──> presenter (the caller's thread): present each staged frame, keep the window
//             answering, until the done signal; then release everything.
//
// The desktop window may only be presented from the main thread, so the thread never flushes
// the display itself: it stages a decoded frame (clipped to the screen) and waits a bounded
// time for it to be shown, so that no frame is skipped. The presenter counts from the start: its
// caller may come to the wait only after the first frames are staged (a busy machine).
#include <algorithm>
#include <chrono>
#include <cstring>

#include "quarn/bootanim/bootanim.h"
#include "quarn/bootanim/bootanim_private.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/image_load.h"
#include "quarn/platform/platform.h"

namespace {

constexpr int32_t kPriority = 58;
constexpr uint32_t kPresentPollMs = 10;
// The longest the thread waits for a staged frame to be shown; a presenter that stalls longer
// only costs that frame, never the animation.
constexpr auto kPresentWait = std::chrono::milliseconds(1000);
constexpr uint32_t kEndPauseMs = 10;

qn_boot_frame_slot g_slot;

struct bitmap_releaser {
    void operator()(qn_bitmap* b) const { qn_bitmap_release(b); }
};
using bitmap_handle = std::unique_ptr<qn_bitmap, bitmap_releaser>;

int32_t screen_width() { return qn_display_get_metric(0, 1); }
int32_t screen_height() { return qn_display_get_metric(0, 2); }

// Copies the part of a 32-bit picture that lies on the screen into the slot. A picture larger
// than the screen is clipped: drawn whole it would run past the end of the display buffer.
void stage(const qn_bitmap& picture) {
    std::unique_lock<std::mutex> lock(g_slot.lock);
    int32_t sw = screen_width(), sh = screen_height();
    g_slot.pixels.resize(size_t(sw) * sh);
    g_slot.stride_pixels = sw;
    g_slot.width = std::min(picture.width, sw);
    g_slot.height = std::min(picture.height, sh);
    const auto* src = static_cast<const uint32_t*>(picture.pixels);
    for (int32_t y = 0; y < g_slot.height; ++y) {
        std::memcpy(&g_slot.pixels[size_t(y) * sw], src + size_t(y) * picture.width,
                    size_t(g_slot.width) * 4);
    }
    uint32_t mine = ++g_slot.staged;
    g_slot.changed.notify_all();
    if (g_slot.presenter_active) {
        g_slot.changed.wait_for(lock, kPresentWait,
                                [&] { return g_slot.presented >= mine || !g_slot.presenter_active; });
    }
}

bitmap_handle decode(const std::string& path) {
    bitmap_handle picture(qn_bitmap_load_mem(path.c_str(), 0));
    qn_render_get_surface();
    if (picture && (picture->format != QN_FORMAT_ARGB8888 || !picture->pixels)) picture.reset();
    return picture;
}

// Sleeps until `ms` after `start` on the tick (not at all once that has passed).
void sleep_until(uint32_t start, uint32_t ms) {
    const uint32_t passed = qn_get_tick_count() - start;
    if (passed < ms) qn_sleep(ms - passed);
}

// Frame k is decoded ahead and shown k frame times after the start, so decoding never
// stretches the animation; the last frame stays one frame time.
void animation_thread(void*) {
    qn_boot_animation_state& s = qn_boot_animation();
    qn_module_thread_enter(&s.thread, "boot_animation");
    const uint32_t start = qn_get_tick_count();
    uint32_t due = 0;
    for (const std::string& frame : s.frames) {
        if (s.thread.quit) break;
        bitmap_handle picture = decode(frame);
        sleep_until(start, due);
        if (picture) stage(*picture);
        qn_render_flush();
        due += QN_BOOT_ANIMATION_FRAME_PAUSE_MS;
    }
    if (!s.thread.quit) sleep_until(start, due);
    s.finished = 1;
    qn_sleep(kEndPauseMs);
    qn_module_thread_leave(&s.thread);
}

// Shows the staged frame when it is newer than the last one shown. Runs on the presenter.
void present_staged() {
    std::lock_guard<std::mutex> lock(g_slot.lock);
    if (g_slot.presented == g_slot.staged) return;
    if (g_slot.width > 0 && g_slot.height > 0) {
        qn_blit_rect rect{.x = 0, .y = 0, .width = g_slot.width, .height = g_slot.height,
                          .pixels = g_slot.pixels.data(), .reserved0 = 0,
                          .stride = g_slot.stride_pixels * 4, .reserved1 = 0};
        qn_display_sync(0, 1, 0, 0);
        qn_display_flush(0, 1, &rect);
        qn_display_sync(0, 2, 0, 0);
    }
    g_slot.presented = g_slot.staged;
    g_slot.changed.notify_all();
}

void set_presenter(bool active) {
    std::lock_guard<std::mutex> lock(g_slot.lock);
    g_slot.presenter_active = active;
    g_slot.changed.notify_all();
}

void release_state() {
    qn_boot_animation_state& s = qn_boot_animation();
    qn_free(s.thread.stack);
    s.thread.stack = nullptr;
    s.frames.clear();
    s.frame_count = 0;
    s.started = false;
    std::lock_guard<std::mutex> lock(g_slot.lock);
    g_slot.pixels.clear();
    g_slot.pixels.shrink_to_fit();
    g_slot.staged = g_slot.presented = 0;
}

}  // namespace

void qn_boot_animation_start(int32_t type) {
    qn_boot_animation_state& s = qn_boot_animation();
    if (s.started) qn_boot_animation_wait();  // a pair left open: end it before reusing the record
    s.frames.clear();
    s.type = type;
    s.finished = 0;
    s.frame_count = qn_boot_animation_load_frames();
    s.start_tick = qn_get_tick_count();
    set_presenter(true);  // the wait that follows shows what is staged before it comes
    if (qn_module_thread_start(&s.thread, kBootAnimationTag, animation_thread, nullptr,
                               kPriority) != 0) {
        set_presenter(false);
        s.frames.clear();
        s.frame_count = 0;
        return;
    }
    s.started = true;
}

void qn_boot_animation_wait(void) {
    qn_boot_animation_state& s = qn_boot_animation();
    if (!s.started) return;
    set_presenter(true);
    bool pump = !qn_host_is_null();
    for (;;) {
        int32_t r = qn_mutex_lock(s.thread.done_signal, kPresentPollMs);
        present_staged();
        if (r != 1) break;  // taken (or an error, which no wait would mend)
        // Keeps the desktop window answering while the animation runs; input is not for it.
        while (pump && qn_window_peek(nullptr) != 0) {
        }
    }
    set_presenter(false);
    qn_log_debug(kBootAnimationTag, "boot animation: %d frames in %u ms\n", s.frame_count,
                 qn_get_tick_count() - s.start_tick);
    qn_mutex_unlock(s.thread.done_signal);
    // The thread has left: its end is waited for, and its signal and stack block go.
    qn_module_thread_stop(&s.thread);
    release_state();
}

void qn_boot_animation_stop(void) {
    qn_boot_animation_state& s = qn_boot_animation();
    if (!s.started) return;
    s.thread.quit = 1;
    qn_boot_animation_wait();
    s.thread.quit = 0;
}
