// The loops of the activities, one turn at a time on the GUI thread: at most one host event
// into the scene, at most one GUI message, one dirty region to the graphics engine, the
// playing icon and the status bars, one finished dialog reaped, a scheduled close, the due
// software timers. A host stop request (SIGINT, SIGTERM) becomes the power-off message.
#include "quarn/activity/activity_private.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/input/input.h"

using namespace qn_activity_impl;

namespace {

constexpr uint32_t kIconStepMs = 150;
constexpr int32_t kIconFrames = 4;
constexpr const char* kTabBar = "vg_module_label_orlo";
constexpr const char* kPlayingIcon = "module_label_iv_playing";
constexpr uint32_t kPowerOffPauseMs = 1000;

std::atomic<int32_t> g_test_log{0};
int32_t g_icon_frame = 0;  // GUI thread only
uint32_t g_icon_tick = 0;

// Steps 1 to 3 of both loops: poll, the random-touch hooks, the scene.
void feed_scene(qn_activity* a) {
    if (qn_host_take_stop_request()) qn_gui_post_message(QN_MSG_POWER_OFF);
    wmt_event event{};
    const int32_t polled = qn_display_poll_event(&event);
    qn_monkey_check_stop(&event);
    qn_monkey_check_start(&event);
    if (polled != 0) return;
    a->raw_x = event.x;
    a->raw_y = event.y;
    wmt_scene_dispatch_event(a->scene, &event);
}

// The icon's rectangle in the tab bar's layer: empty when the image view is missing.
wmt_rect icon_rect(qn_activity* a, const wmt_view* bar) {
    qn_view* icon = qn_layout_find_view(a->layout, kPlayingIcon, QN_LAYOUT_KIND_IMAGEVIEW);
    if (!icon) return {0, 0, 0, 0};
    return {bar->x + icon->rect.x, bar->y + icon->rect.y, icon->rect.w, icon->rect.h};
}

}  // namespace

void qn_activity_turn(qn_activity* a) {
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
}

void qn_activity_charge_turn(qn_activity* a) {
    feed_scene(a);
    if (hooks().dispatch_message_charge) hooks().dispatch_message_charge(a);
    qn_activity_flush_dirty(a);
    qn_activity_run_scheduled_close(a);
    qn_timer_tick();
}

qn_activity* qn_activity_loop(qn_activity* a) {
    if (!a) return nullptr;
    while (load_flag(a->exit) == 0) qn_activity_turn(a);
    return a;
}

qn_activity* qn_activity_charge_loop(qn_activity* a) {
    if (!a) return nullptr;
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
    wmt_view* bar = qn_activity_find_view(a, kTabBar);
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

void qn_activity_animate_playing_icon(qn_activity* a) {
    if (!a || qn_activity_playing_icon_covered(a)) return;
    wmt_view* bar = qn_activity_find_view(a, kTabBar);
    if (!bar || bar->x != 0) return;
    if (a->gesture_type == WMT_EV_GESTURE_DRAG) return;
    if (!hooks().player_state || hooks().player_state() != 0) return;
    auto* icon = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(a->layout, kPlayingIcon, QN_LAYOUT_KIND_IMAGEVIEW));
    if (!icon) return;
    const uint32_t now = qn_get_tick_count();
    if (now - g_icon_tick > kIconStepMs) {
        g_icon_tick = now;
        if (++g_icon_frame >= kIconFrames) g_icon_frame = 0;
    }
    qn_bitmap* before = icon->image;
    if (icon->select) icon->select(icon, g_icon_frame);
    if (icon->image == before) return;
    const wmt_rect r = icon_rect(a, bar);
    qn_view_invalidate_rect(bar, &r, 0);
}

void qn_activity_refresh_topbars(qn_activity* a) {
    if (!a || a->volume_dialog) return;
    const qn_activity_hooks& h = hooks();
    if (!h.topbar_refresh) return;
    held guard = live_held(a);
    find_node(a, [&](qn_live_node* n) {
        const char* name = n->entry.view->name;
        const char* at = std::strstr(name, "vg_topbar");
        if (!at) return false;
        char group_name[QN_VIEW_NAME_SIZE + 16];
        std::snprintf(group_name, sizeof group_name, "vg_topbar_bg%s", at + 9);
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

void qn_activity_prepare_power_off(void) {
    const qn_activity_hooks& h = hooks();
    if (h.answer_name_conflict) h.answer_name_conflict(4);
    system_if_open_backlight();
    system_if_bluetooth_set_ble_cfg(0);
    if (h.link_close_wait) h.link_close_wait();
    qn_sleep(kPowerOffPauseMs);
    if (h.music_update_stop) h.music_update_stop();
}
