// The random-touch test. It sits between the host poll and the scene in every loop turn:
//
//   inactive --5 touch ends inside the area--> active --touch end inside, >= 2 s later--> inactive
//   active: tick events become the touches of a scripted gesture; 500 ms pause between gestures
//
// Only the GUI thread calls it, so its state is plain.
#include <cstdlib>
#include <ctime>

#include "quarn/input/input.h"

namespace {

constexpr const char* kTag = "MONKEY";
constexpr int32_t kScreenW = 360;
constexpr int32_t kScreenH = 480;

struct monkey_state {
    // No area until one is set: an empty one (x1 < x0) takes no touch end, so a player that
    // never names an area never starts random touches. A zero rectangle would take every touch
    // end the host reports at (0, 0), which is where plain mouse-ups land.
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int32_t touch_ends = 0;
    bool active = false;
    uint32_t activated = 0;
    wmt_event script[10] = {};
    int32_t remaining = 0;
    int32_t next = 0;
    uint32_t start = 0;
};

monkey_state g;

bool inside(const wmt_event* e) {
    return g.x0 <= e->x && e->x <= g.x1 && g.y0 <= e->y && e->y <= g.y1;
}

int32_t clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

void log_event(const wmt_event& e) {
    if (e.type == WMT_EV_TOUCH) {
        qn_log_debug(kTag, "WMT_EV_TOUCH x:%3d y:%3d focus:%d, time:%d\n", e.x, e.y, e.v[0],
                     int(e.time));
    } else if (e.type == WMT_EV_TOUCH_END) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        qn_log_debug(kTag, "WMT_EV_TOUCH_END time:%02d:%02d:%02d\n", local.tm_hour, local.tm_min,
                     local.tm_sec);
    }
}

void make_gesture() {
    int32_t n = qn_monkey_rand(10) + 1;
    bool vertical = qn_monkey_rand(2) != 0;
    int32_t sx = qn_monkey_rand(2) ? 1 : -1;
    int32_t sy = qn_monkey_rand(2) ? 1 : -1;
    g.remaining = n;
    g.script[0] = {WMT_EV_TOUCH, 0, qn_monkey_rand(kScreenW), qn_monkey_rand(kScreenH), {0, 0, 0}, nullptr};
    for (int32_t i = 1; i < n; ++i) {
        int32_t first = std::rand();
        int32_t second = std::rand();
        int32_t dx = vertical ? first % 5 : first % 30 + 20;
        int32_t dy = vertical ? second % 30 + 20 : second % 5;
        const wmt_event& prev = g.script[i - 1];
        g.script[i] = {WMT_EV_TOUCH, prev.time + uint32_t(qn_monkey_rand(15) + 10),
                       clamp(prev.x + sx * dx, kScreenW - 1), clamp(prev.y + sy * dy, kScreenH - 1),
                       {0, 0, 0}, nullptr};
    }
    if (n < 5) {
        if (n == 4) {
            g.script[0].x = 30;
            g.script[0].y = 45;
        }
        g.remaining = 2;
        g.script[1] = {WMT_EV_TOUCH_END, g.script[0].time + uint32_t(qn_monkey_rand(15) + 50),
                       g.script[0].x, g.script[0].y, {0, 0, 0}, nullptr};
        qn_log_debug(kTag, "Tap\n");
    } else {
        g.script[n - 1].type = WMT_EV_TOUCH_END;
        const char* way = vertical ? (sy == 1 ? "DOWN" : "UP") : (sx == 1 ? "RIGHT" : "LEFT");
        qn_log_debug(kTag, "Slip %s\n", way);
    }
    for (int32_t i = 0; i < g.remaining; ++i) log_event(g.script[i]);
}

void play(wmt_event* event, const wmt_event& scripted, uint32_t now) {
    event->type = scripted.type;
    event->x = scripted.x;
    event->y = scripted.y;
    event->v[0] = scripted.v[0];
    event->time = now;
}

}  // namespace

void qn_monkey_set_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    g.x0 = x0;
    g.y0 = y0;
    g.x1 = x1;
    g.y1 = y1;
}

void qn_monkey_check_stop(wmt_event* event) {
    if (!g.active || event->type != WMT_EV_TOUCH_END) return;
    if (int32_t(qn_get_tick_count() - g.activated) < 2000 || !inside(event)) return;
    g.active = false;
    g.remaining = 0;
    g.next = 0;
    g.touch_ends = 0;
}

void qn_monkey_check_start(wmt_event* event) {
    if (!g.active) {
        if (event->type != WMT_EV_TOUCH_END) return;
        g.touch_ends = inside(event) ? g.touch_ends + 1 : 0;
        if (g.touch_ends >= 5) {
            g.active = true;
            g.activated = qn_get_tick_count();
        }
        return;
    }
    if (event->type != WMT_EV_TICK) return;
    uint32_t now = qn_get_tick_count();
    if (g.remaining > 0) {
        if (g.start == 0) g.start = now;
        if (now - g.script[g.next].time >= g.start) {
            play(event, g.script[g.next], now);
            --g.remaining;
            ++g.next;
        } else {
            play(event, g.script[g.next <= 1 ? 0 : g.next - 1], now);
        }
        if (g.remaining == 0) g.start = now;
        return;
    }
    if (now - g.start > 500) {
        g.start = 0;
        g.next = 0;
        make_gesture();
    }
}

int32_t qn_monkey_is_active(void) { return g.active ? 1 : 0; }

void qn_monkey_capture(const wmt_event* event) {
    if (event->type == WMT_EV_TOUCH || event->type == WMT_EV_TOUCH_END) log_event(*event);
    else if (event->type != WMT_EV_TICK) qn_log_debug(kTag, "autotest_capture:%d\n", event->type);
}

int32_t qn_monkey_rand(int32_t n) { return n > 0 ? std::rand() % n : 0; }
