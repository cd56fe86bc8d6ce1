// Lists under the finger on an activity of the null host: waiting for a list's first load,
// touches handed to a list's layer as the scene hands them over (content coordinates), and
// scene ticks that run the animations.
#pragma once

#include <chrono>
#include <thread>

#include "quarn/graphics/graphics.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/listview.h"
#include "quarn/system/list.h"
#include "tests/listview/listview_fixture.h"
#include "tests/support/wait.h"

namespace listview_test {

// Waits until the list's worker has served its first load, then lays out the rows the load
// handed to the GUI thread, as the message loop does.
inline void settle_list(qn_listview* lv) {
    qn_list_thread* t = lv ? lv->own_thread : nullptr;
    // The worker empties its work copy once the load and its page notice are done; the guard
    // only ends a real hang.
    if (t) qn_test::eventually([t] { return t->served && qn_list_get_count(t->work) == 0; },
                               qn_test::kGuard, std::chrono::milliseconds(1));
    run_gui_calls();
}

inline void send_touch(qn_listview* lv, uint32_t time, int32_t type, int32_t x, int32_t y, float vy = 0.0f) {
    wmt_event e{};
    e.type = type;
    e.time = time;
    e.x = x;
    e.y = y;
    if (type == WMT_EV_GESTURE_FLING) e.v[1] = wmt_event_word(vy);
    lv->view->on_event(lv->view, &e);
}

inline void tap_list(qn_listview* lv, uint32_t time, int32_t x, int32_t y) {
    for (int32_t type : {WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}) send_touch(lv, time, type, x, y);
}

// One scene tick 10 ms after *now.
inline void scene_tick(wmt_scene* scene, uint32_t* now) {
    *now += 10;
    wmt_event tick{};
    tick.type = WMT_EV_TICK;
    tick.time = *now;
    wmt_scene_dispatch_event(scene, &tick);
}

}  // namespace listview_test
