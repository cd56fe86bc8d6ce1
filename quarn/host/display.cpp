// Display glue between the host window and the graphics engine: the raw-event poll of the
// activity loop, the flush of damaged rectangles, metrics and the graphics memory region.
#include <algorithm>
#include <cstring>

#include "quarn/host/backend.h"
#include "quarn/host/host.h"


namespace {

alignas(64) unsigned char g_graphics_region[QN_GRAPHICS_REGION_SIZE];

// A render opens a frame (sync phase 1) and closes it (phase 2): the rectangles it flushes in
// between are copied into the back buffer and shown together, one frame per render. A flush
// outside a frame is shown at once. GUI thread only.
bool g_frame_open = false;
bool g_frame_flushed = false;
bool g_touch_began = false;  // the last event polled was a button's down; GUI thread only

int32_t scale_clamped(int16_t pos, int32_t full, int32_t client) {
    if (client <= 0) client = full;
    int32_t v = int32_t(pos) * full / client;  // truncates toward zero
    if (v < 0) v = 0;
    if (v > full - 1) v = full - 1;
    return v;
}

}  // namespace

int32_t qn_display_poll_event(wmt_event* event) {
    event->type = WMT_EV_NONE;
    g_touch_began = false;
    qn_host_msg msg{};
    switch (qn_window_peek(&msg)) {
    case QN_WM_QUIT:
        return -1;
    case 0:
        qn_window_idle_wait(60);
        return -1;
    case QN_WM_TIMER:
        event->type = WMT_EV_TICK;
        event->time = msg.time;
        return 0;
    case QN_WM_PAINT:
        qn_window_get_buffer();
        qn_window_flip();
        return -1;
    case QN_WM_LBUTTONDOWN:
    case QN_WM_MOUSEMOVE:
    case QN_WM_LBUTTONUP: {
        // A touch end carries where the finger left: callers poll into a fresh record, and
        // taps on a spot (the random-touch switch) are told apart by it.
        int32_t cw = 0, ch = 0;
        qn_window_client_size(&cw, &ch);
        event->type = msg.message == QN_WM_LBUTTONUP ? WMT_EV_TOUCH_END : WMT_EV_TOUCH;
        event->time = msg.time;
        event->x = scale_clamped(int16_t(msg.lparam & 0xFFFF), 360, cw);
        event->y = scale_clamped(int16_t((msg.lparam >> 16) & 0xFFFF), 480, ch);
        event->v[0] = 0;
        g_touch_began = msg.message == QN_WM_LBUTTONDOWN;
        return 0;
    }
    default:
        return -1;
    }
}

int32_t qn_display_touch_began(void) { return g_touch_began ? 1 : 0; }

int32_t qn_display_flush(intptr_t /*display*/, int32_t count, const qn_blit_rect* rects) {
    uint32_t* back = qn_window_get_buffer();
    int32_t pitch = qn_window_get_pitch();
    int32_t width = 0, height = 0;
    qn_window_get_size(&width, &height);
    for (int32_t i = 0; back && rects && i < count; ++i) {
        const qn_blit_rect& r = rects[i];
        // Only the part inside the window is copied: a rectangle reaching past an edge would
        // write beyond the back buffer.
        const int32_t left = std::max(r.x, 0), top = std::max(r.y, 0);
        const int32_t right = int32_t(std::min<int64_t>(int64_t(r.x) + r.width, width));
        const int32_t bottom = int32_t(std::min<int64_t>(int64_t(r.y) + r.height, height));
        if (!r.pixels || left >= right || top >= bottom) continue;
        const auto* src = static_cast<const unsigned char*>(r.pixels) + int64_t(top - r.y) * r.stride +
                          int64_t(left - r.x) * 4;
        auto* dst = reinterpret_cast<unsigned char*>(back) + size_t(top) * pitch + size_t(left) * 4;
        for (int32_t row = top; row < bottom; ++row) {
            std::memcpy(dst, src, size_t(right - left) * 4);
            src += r.stride;
            dst += pitch;
        }
    }
    if (g_frame_open)
        g_frame_flushed = g_frame_flushed || count > 0;
    else
        qn_window_flip();
    return 0;
}

int32_t qn_display_sync(intptr_t, int32_t phase, int32_t, int32_t) {
    if (phase == 1) {
        g_frame_open = true;
        g_frame_flushed = false;
    } else if (phase == 2) {
        g_frame_open = false;
        if (g_frame_flushed) qn_window_flip();
        g_frame_flushed = false;
    }
    return 0;
}

int32_t qn_display_get_metric(intptr_t, int32_t kind) {
    switch (kind) {
    case 0:
    case 3:
        return 1;
    case 1:
        return 360;
    case 2:
        return 480;
    default:
        return 0;
    }
}

int32_t qn_display_get_framebuffer(intptr_t, int32_t flag, void** address, void** physical) {
    if (flag != 0) return 0;
    if (address) *address = g_graphics_region;
    if (physical) *physical = g_graphics_region;
    return QN_GRAPHICS_REGION_SIZE;
}

int32_t qn_display_is_flipped(void) { return 0; }

int32_t qn_display_set_rotation(int32_t) { return 0; }

int32_t qn_display_query(void) { return 0; }

int32_t qn_event_init(int32_t) { return 0; }

void qn_display_done(void) {}

void qn_event_done(void) {}
