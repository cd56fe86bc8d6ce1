// The loops of the activities, one turn at a time on the GUI thread: at most one host event
// into the scene, at most one GUI message, one dirty region to the graphics engine, the
// playing icon and the status bars, one finished dialog reaped, a scheduled close, the due
// software timers, then what waited for the frame to be on screen (qn_activity_after_turn). A
// host stop request (SIGINT, SIGTERM) becomes the power-off message.
#include "quarn/activity/activity_private.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/input/input.h"
#include "quarn/graphics/gesture.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/system/timer.h"

#include <pthread.h>

#include <algorithm>

using namespace qn_activity_impl;

namespace {

constexpr uint32_t kIconStepMs = 150;
constexpr int32_t kIconFrames = 4;
constexpr uint32_t kPowerOffPauseMs = 1000;

std::atomic<int32_t> g_test_log{0};
// The activity whose loop runs, and its thread: the host's idle pause asks it how long to sleep.
std::atomic<qn_activity*> g_looping{nullptr};
std::atomic<pthread_t> g_loop_thread{};
int32_t g_icon_frame = 0;  // GUI thread only
uint32_t g_icon_tick = 0;
// What waits for the end of the turn (GUI thread only); a full table runs a new ask at once.
constexpr int32_t kAfterTurnRoom = 8;
qn_after_turn_fn g_after_turn[kAfterTurnRoom] = {};
int32_t g_after_turn_count = 0;
int32_t g_turn_depth = 0;  // turns in progress (a dialog may turn the loop inside a turn)

// A touch (from its down to its release) that begins while the screen is dark acts on nothing,
// whatever darkened the screen and even when the screen lights before the finger lifts; one
// that began on a lit screen goes on to its end. Each down decides afresh, so a release the
// host never delivered does not hand the verdict on to the next touch. GUI thread only.
bool g_touching = false;
bool g_touch_swallowed = false;

bool swallow_dark_touch(const wmt_event& event, bool began) {
    if (event.type != WMT_EV_TOUCH && event.type != WMT_EV_TOUCH_END) return false;
    if (!g_touching || began) {
        g_touch_swallowed = system_if_backlight_status() == 0;
        if (g_touch_swallowed) qn_log_debug(kTag, "touch on the dark screen swallowed\n");
    }
    g_touching = event.type == WMT_EV_TOUCH;
    return g_touch_swallowed;
}

// Steps 1 to 3 of both loops: poll, the random-touch hooks, the scene.
void feed_scene(qn_activity* a) {
    if (qn_host_take_stop_request()) qn_gui_post_message(QN_MSG_POWER_OFF);
    wmt_event event{};
    const int32_t polled = qn_display_poll_event(&event);
    const bool began = qn_display_touch_began() != 0;
    qn_monkey_check_stop(&event);
    qn_monkey_check_start(&event);
    if (polled != 0 || swallow_dark_touch(event, began)) return;
    a->raw_x = event.x;
    a->raw_y = event.y;
    wmt_scene_dispatch_event(a->scene, &event);
}

// The tab bar's layer and its playing icon, when the application has them.
wmt_view* tab_bar(qn_activity* a) {
    const char* name = app_layers().tab_bar;
    return name ? qn_activity_find_view(a, name) : nullptr;
}

qn_view* playing_icon(qn_activity* a) {
    const char* name = app_layers().tab_bar_playing_icon;
    return name ? qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW) : nullptr;
}

// The icon's rectangle in the tab bar's layer: empty when the image view is missing.
wmt_rect icon_rect(qn_activity* a, const wmt_view* bar) {
    qn_view* icon = playing_icon(a);
    if (!icon) return {0, 0, 0, 0};
    return {bar->x + icon->rect.x, bar->y + icon->rect.y, icon->rect.w, icon->rect.h};
}

uint32_t min_ms(uint32_t a, uint32_t b) { return a < b ? a : b; }

uint32_t idle_ms(uint32_t until_tick) { return qn_activity_idle_ms(g_looping.load(), until_tick); }

}  // namespace

uint32_t qn_activity_idle_ms(qn_activity* a, uint32_t until_tick) {
    if (!a) return until_tick;
    if (load_flag(a->exit) != 0) return 0;
    if (qn_messager* q = qn_gui_queue(); q && qn_messager_wait(q, 0)) return 0;
    {
        held guard = dirty_held(a);
        if (a->dirty && qn_list_get_count(a->dirty) != 0) return 0;
    }
    {
        held guard = live_held(a);
        if (find_node(a, [](qn_live_node* x) { return x->entry.close_pending != 0; })) return 0;
    }
    if (wmt_scene* scene = a->scene) {
        const wmt_scene_state* st = scene->state;
        const wmt_translator* t = scene->translator;
        // A finger resting on the screen changes nothing by itself: only its long press, still
        // to come, needs the ticks. A view removed or moved at the end of the turn (a dialog
        // reaped) leaves the screen dirty with no render asked for yet: the next tick draws it.
        if (st->scrolling || wmt_scene_render_due(scene) ||
            (t && t->detector && t->detector->deadline != 0))
            return until_tick;
    }
    if (qn_monkey_is_active()) return until_tick;
    uint32_t wait = qn_timer_until_due();
    // The icon's next picture is due only while the icon is drawn: a covered, slid-away or
    // held-still icon never steps, and waiting on it would keep the loop (and a script's settle)
    // turning at every tick for nothing.
    if (qn_activity_playing_icon_shown(a)) {
        const uint32_t since = qn_get_tick_count() - g_icon_tick;
        wait = min_ms(wait, since > kIconStepMs ? until_tick : kIconStepMs + 1 - since);
    }
    return wait;
}

void qn_activity_wake_loop(void) {
    if (g_looping.load() && !pthread_equal(g_loop_thread.load(), pthread_self())) qn_window_wake();
}

void qn_activity_turn_begin(void) { ++g_turn_depth; }

void qn_activity_turn_end(void) {
    // A run may ask again (and a nested turn may end inside one): take the list first.
    qn_after_turn_fn due[kAfterTurnRoom];
    const int32_t n = g_after_turn_count;
    std::copy_n(g_after_turn, n, due);
    g_after_turn_count = 0;
    if (g_turn_depth > 0) --g_turn_depth;
    for (int32_t i = 0; i < n; ++i) due[i]();
}

void qn_activity_after_turn(qn_after_turn_fn fn) {
    if (!fn) return;
    if (!qn_on_gui_thread() || g_turn_depth == 0) {
        fn();
        return;
    }
    for (int32_t i = 0; i < g_after_turn_count; ++i)
        if (g_after_turn[i] == fn) return;
    if (g_after_turn_count == kAfterTurnRoom) {
        fn();
        return;
    }
    g_after_turn[g_after_turn_count++] = fn;
}

void qn_activity_turn(qn_activity* a) {
    qn_activity_turn_begin();
    feed_scene(a);
    if (hooks().dispatch_message) hooks().dispatch_message(a);
    qn_activity_flush_dirty(a);
    if (system_if_backlight_status()) {
        qn_activity_animate_playing_icon(a);
        qn_activity_refresh_topbars(a);
    }
    a->lock_activity(a);
    if (hooks().reap_dialog) hooks().reap_dialog(a);
    qn_activity_run_scheduled_close(a);
    a->unlock_activity(a);
    qn_timer_tick();
    qn_activity_turn_end();
}

void qn_activity_charge_turn(qn_activity* a) {
    qn_activity_turn_begin();
    feed_scene(a);
    if (hooks().dispatch_message_charge) hooks().dispatch_message_charge(a);
    qn_activity_flush_dirty(a);
    qn_activity_run_scheduled_close(a);
    qn_timer_tick();
    qn_activity_turn_end();
}

namespace {

// The loop's run: the idle pause asks idle_ms, posts to the GUI queue end it.
struct looping {
    explicit looping(qn_activity* a) {
        g_loop_thread = pthread_self();
        g_looping = a;
        if (qn_messager* q = qn_gui_queue()) qn_messager_set_notify(q, qn_window_wake);
        qn_window_set_idle_hook(idle_ms);
    }
    ~looping() {
        qn_window_set_idle_hook(nullptr);
        g_looping = nullptr;
    }
};

}  // namespace

qn_activity* qn_activity_loop(qn_activity* a) {
    if (!a) return nullptr;
    looping run(a);
    while (load_flag(a->exit) == 0) qn_activity_turn(a);
    return a;
}

qn_activity* qn_activity_charge_loop(qn_activity* a) {
    if (!a) return nullptr;
    looping run(a);
    while (load_flag(a->exit) == 0) qn_activity_charge_turn(a);
    return a;
}

int32_t qn_activity_flush_dirty(qn_activity* a) {
    if (!a) return 0;
    qn_dirty_region region{};
    {
        held guard = dirty_held(a);
        if (!a->dirty || qn_list_get_count(a->dirty) == 0) return 0;
        region = *static_cast<qn_dirty_region*>(qn_list_get(a->dirty, 0));
        qn_list_remove(a->dirty, 0);
    }
    // Taken off the list before the call, so a detach meanwhile cannot leave it behind; the
    // engine is called without the lock, since redraws may queue more regions.
    if (region.view) {
        qn_log_debug(kTag, "%d wv:%s,[%d,%d][%d,%d]\n", __LINE__, region.view->name,
                     region.rect.x, region.rect.y, region.rect.w, region.rect.h);
        wmt_view_invalidate(region.view, &region.rect, region.flag);
    }
    return 0;
}

int32_t qn_activity_playing_icon_covered(qn_activity* a) {
    wmt_view* bar = tab_bar(a);
    if (!bar) return 0;
    const wmt_rect icon = icon_rect(a, bar);
    held guard = live_held(a);
    return find_node(a, [&](qn_live_node* n) {
               wmt_view* v = n->entry.view;
               const wmt_rect place = {v->x, v->y, v->w, v->h};
               wmt_rect overlap;
               return v->z > bar->z && wmt_rect_intersect(&overlap, &place, &icon);
           }) != nullptr;
}

int32_t qn_activity_playing_icon_shown(qn_activity* a) {
    if (!a || !system_if_backlight_status()) return 0;
    if (!hooks().player_state || hooks().player_state() != 0) return 0;
    if (a->gesture_type == WMT_EV_GESTURE_DRAG) return 0;
    wmt_view* bar = tab_bar(a);
    if (!bar || bar->x != 0) return 0;
    if (!playing_icon(a)) return 0;
    return qn_activity_playing_icon_covered(a) ? 0 : 1;
}

void qn_activity_animate_playing_icon(qn_activity* a) {
    if (!qn_activity_playing_icon_shown(a)) return;
    wmt_view* bar = tab_bar(a);
    auto* icon = reinterpret_cast<qn_imageview*>(playing_icon(a));
    const uint32_t now = qn_get_tick_count();
    if (now - g_icon_tick > kIconStepMs) {
        g_icon_tick = now;
        if (++g_icon_frame >= kIconFrames) g_icon_frame = 0;
    }
    qn_bitmap* before = icon->image;
    if (icon->select) icon->select(icon, g_icon_frame);
    if (icon->image == before) return;
    const wmt_rect r = icon_rect(a, bar);
    qn_window_set_ambient_rect(r.x, r.y, r.w, r.h);
    // The redraw is asked in the bar's own coordinates: the bar lies below the status bar, and
    // its screen place would name rows under the icon, leaving the new picture undrawn.
    const qn_view& v = icon->base;
    const wmt_rect in_bar = {v.rect.x, v.rect.y, v.rect.w, v.rect.h};
    qn_view_invalidate_rect(bar, &in_bar, 0);
}

void qn_activity_refresh_topbars(qn_activity* a) {
    if (!a || a->volume_dialog) return;
    const qn_activity_hooks& h = hooks();
    const char* bar = app_layers().status_bar;
    if (!h.topbar_refresh || !bar) return;
    held guard = live_held(a);
    find_node(a, [&](qn_live_node* n) {
        const char* name = n->entry.view->name;
        const char* at = std::strstr(name, bar);
        if (!at) return false;
        char group_name[QN_VIEW_NAME_SIZE + 16];
        std::snprintf(group_name, sizeof group_name, "%s_bg%s", bar, at + std::strlen(bar));
        qn_view* group = group_of(a, group_name);
        if (group && group->user_data) h.topbar_refresh(group);
        return false;
    });
}

void qn_activity_run_scheduled_close(qn_activity* a) {
    if (!a) return;
    qn_live_destroy_fn destroy = nullptr;
    qn_view* group = nullptr;
    {
        held guard = live_held(a);
        qn_live_node* n = find_node(a, [](qn_live_node* x) { return x->entry.close_pending != 0; });
        if (!n) return;
        group = group_of(a, n->entry.view->name);
        destroy = n->entry.destroy;
    }
    // The destroy function removes the entry, so it runs with the live-view lock released.
    if (group && group->user_data && destroy) destroy(group->user_data);
}

int32_t qn_activity_toggle_test_log(void) {
    if (qfaccessW(u"a:\\test_log", 0) != 0) return -1;
    return g_test_log ^= 1;
}

int32_t qn_activity_test_log(void) { return g_test_log.load(); }

namespace {

void prepare_power_off(uint32_t pause_ms) {
    const qn_activity_hooks& h = hooks();
    // First: the player opens nothing more (a bulk job stopped below asks it to reload), then
    // the rows a bulk job has not reached stay, and the activity's end does not wait for them.
    if (h.power_off_begun) h.power_off_begun();
    if (h.stop_dialog_work) h.stop_dialog_work();
    if (h.answer_name_conflict) h.answer_name_conflict(4);
    system_if_open_backlight();
    system_if_bluetooth_set_ble_cfg(0);
    if (h.link_close_wait) h.link_close_wait();
    if (pause_ms) qn_sleep(pause_ms);
    if (h.music_update_stop) h.music_update_stop();
}

}  // namespace

void qn_activity_prepare_power_off(void) { prepare_power_off(kPowerOffPauseMs); }

void qn_activity_prepare_power_off_at_once(void) { prepare_power_off(0); }
