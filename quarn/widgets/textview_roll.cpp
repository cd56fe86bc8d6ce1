// The marquee of text views too wide for their rectangle. One process-wide table of 20 rolling
// views and one software timer (id 14, every 100 ms) serve all of them; the table and the timer
// come with the first text view and go when a text view ends while none rolls.
//
// Bounce (mode 0):  offset 0 --rest 5 periods--> +3 per period ... limit-1 --rest--> -3 ... 0
// Loop (mode 1):    offset 0 --rest 5 periods--> +3 per period, wrapping past width + gap
#include <algorithm>
#include <mutex>

#include "quarn/widgets/ui_frame.h"
#include "quarn/widgets/textview_private.h"

namespace {

constexpr int32_t kStep = 3;
constexpr uint32_t kRestPeriods = 5;

struct roll_table {
    qn_textview** views;  // QN_TEXTVIEW_ROLL_SLOTS slots, empty ones null
    int32_t count;
    bool exists;  // the table and the timer were made (stays set when the table could not be)
};

roll_table g_roll = {nullptr, 0, false};
// List workers make and end row text views while the GUI thread rolls and ends others.
std::recursive_mutex g_roll_lock;

void bounce_step(qn_textview* v, uint32_t now, bool rested) {
    const int32_t limit = v->text_width - v->base.rect.w;
    if (v->roll_offset == 0) v->roll_step = rested ? kStep : 0;
    if (v->roll_offset == limit - 1) v->roll_step = rested ? -kStep : 0;
    if (v->roll_step == 0) return;
    v->last_roll = now;
    v->roll_offset = std::max(0, std::min(v->roll_offset + v->roll_step, limit - 1));
}

void loop_step(qn_textview* v, uint32_t now, bool rested) {
    const int32_t cycle = v->text_width + v->roll_gap;
    if (v->roll_offset == 0) v->roll_step = rested ? kStep : 0;
    if (v->roll_step == 0) return;
    v->last_roll = now;
    v->roll_offset += v->roll_step;
    if (v->roll_offset > cycle && cycle != 0) v->roll_offset %= cycle;
}

void roll_one(qn_textview* v, uint32_t now) {
    if (v->text_width <= v->base.rect.w) return;
    const uint32_t since = now - v->last_roll;
    if (since < v->roll_period) return;
    const bool rested = since >= kRestPeriods * v->roll_period;
    const int32_t before = v->roll_offset;
    if (v->roll_mode == 0) {
        bounce_step(v, now, rested);
    } else if (v->roll_mode == 1) {
        loop_step(v, now, rested);
    }
    if (v->roll_offset != before && v->roll_redraw) qn_view_invalidate_self(&v->base);
}

}  // namespace

namespace qn_text {

void roll_table_add(qn_textview* view) {
    std::lock_guard<std::recursive_mutex> hold(g_roll_lock);
    if (!g_roll.views) return;
    qn_textview** end = g_roll.views + QN_TEXTVIEW_ROLL_SLOTS;
    if (std::find(g_roll.views, end, view) != end) return;
    qn_textview** free_slot = std::find(g_roll.views, end, nullptr);
    if (free_slot == end) return;
    *free_slot = view;
    ++g_roll.count;
}

void roll_table_remove(qn_textview* view) {
    std::lock_guard<std::recursive_mutex> hold(g_roll_lock);
    if (!g_roll.views) return;
    qn_textview** end = g_roll.views + QN_TEXTVIEW_ROLL_SLOTS;
    qn_textview** slot = std::find(g_roll.views, end, view);
    if (slot == end) return;
    *slot = nullptr;
    --g_roll.count;
}

void roll_table_open(void) {
    {
        std::lock_guard<std::recursive_mutex> hold(g_roll_lock);
        if (g_roll.exists) return;
        g_roll.exists = true;
        g_roll.count = 0;
        const size_t bytes = sizeof(qn_textview*) * QN_TEXTVIEW_ROLL_SLOTS;
        g_roll.views = static_cast<qn_textview**>(qn_malloc(bytes));
        if (g_roll.views) std::fill_n(g_roll.views, QN_TEXTVIEW_ROLL_SLOTS, nullptr);
    }
    // Outside the lock: the tick takes it.
    qn_timer_set(QN_TEXTVIEW_ROLL_TIMER, QN_TEXTVIEW_ROLL_TICK_MS, qn_textview_roll_tick, nullptr);
}

void roll_table_close_if_idle(void) {
    {
        std::lock_guard<std::recursive_mutex> hold(g_roll_lock);
        if (!g_roll.exists || g_roll.count != 0) return;
        qn_free(g_roll.views);
        g_roll.views = nullptr;
        g_roll.exists = false;
    }
    qn_timer_kill(QN_TEXTVIEW_ROLL_TIMER);
}

}  // namespace qn_text

void qn_textview_roll_run(wmt_scene* scene) {
    std::lock_guard<std::recursive_mutex> hold(g_roll_lock);
    if (!g_roll.views || g_roll.count == 0) return;
    if (!wmt_scene_scroll_finished(scene)) return;
    const uint32_t now = qn_get_tick_count();
    for (int32_t i = 0; i < QN_TEXTVIEW_ROLL_SLOTS; ++i) {
        if (qn_textview* v = g_roll.views[i]) roll_one(v, now);
    }
}

void qn_textview_roll_tick(intptr_t, void*) {
    qn_ui_frame* frame = qn_ui_current();
    qn_textview_roll_run(frame ? frame->scene : nullptr);
}
