// The default gestures of a list view's view group and the touch of its rows area.
//
// A gesture runs: touch down (remember the offset, stop a running fling), drags (lock the axis,
// move the rows or swipe the page sideways), a fling or a lift, and the scene's scroll end
// (snap sideways, close a swiped-away page, ask for the rows' covers once the list rests).
// Everything here runs on the GUI thread; the ticks are read by the row binder and the
// operations under the row lock.
#include "lists/listview/gestures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>
#include <thread>

#include "musicdb/media_record.h"
#include "musicdb/music_db.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/openers.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/scrollbar.h"
#include "lists/listview/song_ops.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"

namespace {

constexpr float kAxisRatio = 0.55f;
constexpr int32_t kSpringMs = 180;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kSnapFraction = 391;
constexpr float kFlingBelow = 500.0f;

const qn_listview_touch_hooks kNoHooks{};
const qn_listview_touch_hooks* g_hooks = &kNoHooks;

const qn_listview_touch_hooks& hooks() { return *g_hooks; }

std::u16string_view key_of(const qn_listview* lv) { return std::u16string_view(lv->key); }

bool streaming(const qn_listview* lv) {
    const std::u16string_view k = key_of(lv);
    return k.find(u"qobuz_") != k.npos || k.find(u"tidal_") != k.npos;
}

qn_activity* activity_of(wmt_view* layer, qn_listview* lv) {
    if (lv && lv->activity) return lv->activity;
    return qn_activity_of(layer);
}

wmt_scene* scene_of(qn_listview* lv) { return lv && lv->activity ? lv->activity->scene : nullptr; }

bool scroller_finished(qn_listview* lv) {
    wmt_scene* scene = scene_of(lv);
    return !scene || wmt_scene_scroll_finished(scene);
}

// Another view runs the scene's animation.
bool other_target(qn_listview* lv, wmt_view* layer) {
    wmt_scene* scene = scene_of(lv);
    if (!scene || wmt_scene_scroll_finished(scene)) return false;
    wmt_view* target = wmt_scene_scroll_target(scene);
    return target && target != layer;
}

int32_t rows_of(const qn_listview* lv) { return lv->touch ? lv->touch->row_count : lv->row_total; }

// The height of the rows, never less than the view.
int32_t content_height(const qn_listview* lv, const wmt_view* layer) {
    const int32_t rows = qn_listview_content_height(lv);
    return layer && rows < layer->h ? layer->h : rows;
}

int32_t scroll_y(const qn_listview* lv, const wmt_view* layer) {
    if (layer) return layer->scroll_y;
    return lv->scroll_y;
}

int32_t bottom_of(const qn_listview* lv, const wmt_view* layer) {
    const int32_t span = content_height(lv, layer) - (layer ? layer->h : 0);
    return span > 0 ? span : 0;
}

// Rows past their top or end spring back there, the animation's steps moving them at full pace.
// true when a spring back started.
bool spring_back(qn_listview* lv, qn_activity* a, wmt_view* layer, uint32_t time) {
    const int32_t y = layer->scroll_y;
    const int32_t bottom = bottom_of(lv, layer);
    if (!a || !a->scene || (y >= 0 && y <= bottom)) return false;
    lv->touch_state.flinging = 1;
    wmt_scene_scroll_start(a->scene, layer, time, 0, y < 0 ? y : y - bottom, kSpringMs);
    return true;
}

bool has_feature(qn_listview* lv, int32_t bit) { return qn_listview_has_feature(lv, bit) == 1; }

bool at_home(qn_listview* lv, wmt_view* layer) {
    return qn_listview_layer_at_home(lv ? lv->root : nullptr, layer) == 0;
}

bool title_bar(qn_listview* lv) {
    return lv->sub_back || (hooks().has_title_bar && hooks().has_title_bar(lv));
}

void pause_covers(qn_listview* lv) {
    if (hooks().covers_run) hooks().covers_run(lv, 0);
}

bool cover_loader(qn_listview* lv) {
    return has_feature(lv, 0) && hooks().has_cover_loader && hooks().has_cover_loader(lv);
}

void redraw(qn_listview* lv, const wmt_rect& r) {
    if (lv && lv->view) qn_activity_invalidate_view(lv->activity, lv->view, &r, 0);
}

void clear_highlight(qn_listview* lv) {
    qn_listview_touch& t = lv->touch_state;
    if (!t.highlighted) return;
    t.highlighted = 0;
    lv->press_row = -1;
    redraw(lv, t.highlight);
}

qn_listview* list_of_rows(wmt_view* layer, qn_view* rows) {
    // The rows area sits in the touch list view, which knows its list.
    for (qn_view* v = rows; v; v = v->parent) {
        if (std::strcmp(v->head.name, "qn_touch_listview") == 0)
            return reinterpret_cast<qn_touch_listview*>(v)->listview;
    }
    return qn_listview_of_group(nullptr, layer);
}

// The list's own handler of a gesture kind, bound to its view group.
qn_view_gesture_fn own_handler(qn_listview* lv, qn_view_gesture_fn qn_view_gestures::*slot) {
    if (!lv || !lv->root) return nullptr;
    return lv->root->gestures.*slot;
}

void on_rows_down(qn_listview* lv, wmt_view* layer, wmt_event* e) {
    qn_listview_kill_timer(QN_LISTVIEW_COVER_TIMER);
    qn_listview_touch& t = lv->touch_state;
    if (t.highlighted || qn_listview_is_busy(lv) || rows_of(lv) <= 0) return;
    t.press_stopped_fling = 0;
    if (!scroller_finished(lv)) {
        clear_highlight(lv);
        t.press_stopped_fling = 1;
        return;
    }
    if (!at_home(lv, layer) || lv->row_height <= 0) return;
    const int32_t cell_w = lv->row_width > 0 ? lv->row_width : (layer ? layer->w : 360);
    const wmt_rect cell = {e->x - e->x % cell_w, e->y - e->y % lv->row_height, cell_w,
                           lv->row_height};
    const int32_t row = cell.y / lv->row_height;
    if (lv->touch) lv->touch->selected_row = row;
    const bool no_highlight =
        (lv->kind == 20 && row == 0) || lv->kind == 52 || lv->kind == 45 || lv->kind == 53;
    if (no_highlight) return;
    if (row >= rows_of(lv)) {
        clear_highlight(lv);
        return;
    }
    t.highlight = cell;
    t.highlighted = 1;
    lv->press_row = row;
    redraw(lv, {cell.x, cell.y, cell.w, cell.h - 2});
}

void on_rows_up(qn_listview* lv, bool release) {
    clear_highlight(lv);
    if (release && rows_of(lv) > 0 && !qn_listview_is_busy(lv) && lv->touch_state.rows_dragged)
        qn_listview_start_timer(lv, QN_LISTVIEW_REST_MS);
}

void on_rows_long_press(qn_listview* lv, wmt_view* layer, wmt_event* e) {
    qn_listview_touch& t = lv->touch_state;
    const int32_t row = lv->row_height > 0 ? e->y / lv->row_height : -1;
    if (!at_home(lv, layer) || row < 0 || row >= rows_of(lv) || t.press_stopped_fling) return;
    if (qn_view_gesture_fn own = own_handler(lv, &qn_view_gestures::long_press)) {
        if (own(lv->root, layer, e)) return;
    }
    if (!lv->multi_select || lv->multi_select_mode) return;
    clear_highlight(lv);
    qn_listview_invalidate_page(lv);
    lv->multi_select_mode = 1;
    if (hooks().multi_select_menu) hooks().multi_select_menu(lv);
    // The bar covers the list's foot: the rows make room for it below the last one, and a list
    // shown at its end moves up by that room, so the rows in view stay in view.
    qn_listview_fit_content_keep_end(lv);
}

// The record a menu-zone tap shows the menu of.
bool menu_record(qn_listview* lv, int32_t row, qn_media_record* out) {
    return qn_listview_row_record(lv, row, out) == 0;
}

// A menu-zone tap: the row menu, or the list's tap or row action, by kind.
int32_t menu_zone_tap(qn_listview* lv, wmt_view* layer, wmt_event* e, int32_t row) {
    switch (lv->kind) {
    case 3:
    case 4:
    case 5:
        return qn_listview_own_tap(lv, layer, e);
    case 34:
    case 26:
        return qn_listview_own_row_action(lv->activity, lv, row);
    default:
        break;
    }
    qn_media_record record{};
    if (!menu_record(lv, row, &record)) return 0;
    // Songs (files, CUE and ISO tracks), playlist files, folders, books and streaming rows have
    // a row menu; other rows (menu entries, categories) answer as an ordinary tap.
    const std::u16string_view path(record.path);
    const bool song = record.has_child_file >= 0 && record.has_child_file <= 2 && !path.empty();
    const bool playlist = path.ends_with(u".m3u") || path.ends_with(u".M3U");
    const bool book =
        (lv->kind >= 47 && lv->kind <= 50) || (lv->kind == 2 && record.has_child_file == 5);
    if (!song && !playlist && !book && !streaming(lv) && record.has_child_file != 3)
        return qn_listview_own_tap(lv, layer, e);
    if (hooks().row_menu) hooks().row_menu(lv, &record, row);
    return 1;
}

int32_t on_rows_click(qn_listview* lv, wmt_view* layer, wmt_event* e) {
    qn_listview_touch& t = lv->touch_state;
    if (!scroller_finished(lv) || !at_home(lv, layer)) return 0;
    if (rows_of(lv) <= 0 || qn_listview_is_busy(lv) || !t.tap_allowed || lv->row_height <= 0)
        return 0;
    const int32_t row = e->y / lv->row_height;
    if (row < 0 || row >= rows_of(lv)) return -1;
    if (lv->touch) lv->touch->selected_row = row;
    if (lv->multi_select_mode) {
        // The tick goes to the song drawn at the row: a row not drawn yet has none to take.
        qn_media_record record{};
        if (qn_listview_row_record(lv, row, &record) != 0) return 1;
        const int32_t ticked = qn_listview_toggle_tick(lv, &record);
        char path[1040] = "";
        qn_utf16_to_utf8(record.path, path, sizeof path);
        qn_log_debug("qn_listview_tick", "%s %s (%d ticked)\n", ticked ? "ticked" : "unticked",
                     path, qn_listview_ticked_count(lv));
        qn_listview_redraw_visible(lv->activity, lv->name);
        return 1;
    }
    const int32_t width = lv->row_width > 0 ? lv->row_width : (layer ? layer->w : 360);
    if (qn_listview_in_menu_zone(e->x, width) && qn_listview_has_row_menu(lv))
        return menu_zone_tap(lv, layer, e, row);
    return qn_listview_own_tap(lv, layer, e);
}

}  // namespace

void qn_listview_set_touch_hooks(const qn_listview_touch_hooks* h) { g_hooks = h ? h : &kNoHooks; }
const qn_listview_touch_hooks* qn_listview_get_touch_hooks(void) { return g_hooks; }

qn_listview* qn_listview_of_group(qn_view* group, wmt_view* layer) {
    qn_activity* a = qn_activity_of(layer);
    const char* name = group ? group->name : layer ? layer->name : nullptr;
    if (!a || !name) return nullptr;
    qn_listview* lv = nullptr;
    if (qn_activity_find_listview(a, name, &lv) != 0) return nullptr;
    return lv;
}

int32_t qn_listview_touched_row(qn_listview* lv) {
    if (!lv || !lv->touch) return -1;
    const int32_t row = lv->touch->selected_row;
    return row >= 0 && row < rows_of(lv) ? row : -1;
}

void qn_listview_lock_rows(qn_listview* lv) {
    std::atomic_ref<int32_t> word(lv->touch_state.row_lock);
    while (word.exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
}

void qn_listview_unlock_rows(qn_listview* lv) {
    std::atomic_ref<int32_t>(lv->touch_state.row_lock).store(0, std::memory_order_release);
}

void qn_listview_kill_timer(intptr_t id) {
    if (qn_timer_exists(id)) qn_timer_kill(id);
}

void qn_listview_start_timer(qn_listview*, uint32_t period) {
    // Armed again while it waits, the timer only takes the new period. Its run asks the rows'
    // covers, which are drawn when they come: until then the screen is not at rest.
    if (qn_timer_exists(QN_LISTVIEW_COVER_TIMER))
        qn_timer_set_period(QN_LISTVIEW_COVER_TIMER, period);
    else
        qn_timer_set_owing_draw(QN_LISTVIEW_COVER_TIMER, period, qn_listview_cover_timer, nullptr);
}

void qn_listview_start_cover_timer(qn_listview* lv) {
    if (cover_loader(lv)) qn_listview_start_timer(lv, QN_LISTVIEW_TAP_MS);
}

void qn_listview_invalidate_page(qn_listview* lv) {
    if (!lv || !lv->view || lv->row_height <= 0) return;
    const int32_t top = lv->view->scroll_y - lv->view->scroll_y % lv->row_height;
    redraw(lv, {0, top < 0 ? 0 : top, lv->view->w, lv->row_height * lv->visible_rows * 3 / 2});
}

int32_t qn_listview_is_busy(qn_listview* lv) {
    if (!lv) return 0;
    const bool busy = hooks().player_busy && hooks().player_busy();
    if (streaming(lv) || lv->kind == 63) return (lv->root && !lv->root->tag) || busy ? 1 : 0;
    if (lv->kind == 18) return hooks().playing_tidal && hooks().playing_tidal() && busy ? 1 : 0;
    return 0;
}

int32_t qn_listview_can_swipe(qn_listview* lv, const char*, wmt_view* layer) {
    if (!lv || lv->multi_select_mode || !has_feature(lv, 7)) return 0;
    return scroll_y(lv, layer) >= 0 ? 1 : 0;
}

int32_t qn_listview_toggle_tick(qn_listview* lv, const qn_media_record* record) {
    if (!lv || !record) return 0;
    const qn_song_key_view key = qn_song_key_of(*record);
    qn_listview_lock_rows(lv);
    qn_song_key_set& keys = lv->touch_state.ticks.keys;
    int32_t ticked = 0;
    if (const auto at = keys.find(key); at != keys.end()) {
        keys.erase(at);
    } else {
        keys.insert(qn_song_key_copy(key));
        ticked = 1;
    }
    qn_listview_unlock_rows(lv);
    qn_listview_mult_menu_count(lv);
    return ticked;
}

int32_t qn_listview_song_ticked(qn_listview* lv, const qn_media_record* record) {
    if (!lv || !record) return 0;
    qn_listview_lock_rows(lv);
    const qn_song_key_set& keys = lv->touch_state.ticks.keys;
    const bool ticked = keys.find(qn_song_key_of(*record)) != keys.end();
    qn_listview_unlock_rows(lv);
    return ticked ? 1 : 0;
}

int32_t qn_listview_row_selected(qn_listview* lv, int32_t row) {
    qn_media_record record{};
    if (!lv || row < 0 || qn_listview_row_record(lv, row, &record) != 0) return 0;
    return qn_listview_song_ticked(lv, &record);
}

int32_t qn_listview_is_fm(const char* name) {
    return name && std::strcmp(name, "vg_listview_fm") == 0 ? 1 : 0;
}

void qn_listview_on_close_follow(qn_listview* lv) {
    if (!lv || !lv->activity || !lv->view || !title_bar(lv) || !has_feature(lv, 8)) return;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(lv->activity, lv->view, &min, &max);
    if (hooks().playing_plane_move) hooks().playing_plane_move(lv->activity, max, 0);
}

int32_t qn_listview_has_row_menu(qn_listview* lv) {
    if (!lv || !has_feature(lv, 6)) return 0;
    return std::strncmp(lv->name, "vg_listview_radio_item##1", 25) != 0 &&
                   std::strncmp(lv->name, "vg_listview_radio_item##3", 25) != 0
               ? 1
               : 0;
}

int32_t qn_listview_on_down(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv) return 0;
    qn_listview_touch& t = lv->touch_state;
    t.down_scroll_y = layer->scroll_y;
    // The row under the finger is what a tap of this gesture acts on, also outside the rows.
    if (lv->touch && lv->row_height > 0) lv->touch->selected_row = event->y / lv->row_height;
    if (qn_listview_is_busy(lv)) return 1;
    t.rows_dragged = 0;
    t.tap_allowed = 1;
    qn_activity* a = activity_of(layer, lv);
    if (!scroller_finished(lv) && a && a->dragged) {
        t.tap_allowed = 0;
        if (layer->scroll_y >= 0 && layer->scroll_y <= bottom_of(lv, layer)) {
            wmt_scene_scroll_abort(a->scene);
            qn_listview_start_timer(lv, QN_LISTVIEW_TAP_MS);
        }
    } else {
        t.axis = 0;
    }
    pause_covers(lv);
    return 0;
}

void qn_listview_drag_rows(qn_listview* lv, qn_view* group, wmt_view* layer, int32_t dy) {
    if (!lv || !layer || !at_home(lv, layer) || rows_of(lv) <= 0) return;
    if (lv->kind == 20 && layer->scroll_y == 0 && dy > 0) return;
    if (lv->view && lv->view != layer) return;
    lv->touch_state.rows_dragged = 1;
    // Rows that move under the finger are no longer pressed: the press look goes with the drag
    // even when no touch move reached the rows area first.
    clear_highlight(lv);
    qn_view* rows = group ? group : lv->root;
    if (!rows) return;
    // The rows are the content the drag scrolls through, however many the layout expected and
    // however many the list had before a reload.
    qn_listview_fit_content(lv, rows);
    qn_scroll_drag_y_elastic(layer, rows, dy, lv->touch_state.flinging);
    lv->scroll_y = layer->scroll_y;
    qn_listview_scrollbar_on_rows_drag(lv);
}

int32_t qn_listview_on_swipe(qn_listview* lv, qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = activity_of(layer, lv);
    if (!lv || !a || !event) return -1;
    int32_t dx = 0, dy = 0;
    a->drag_axis = lv->touch_state.axis;
    qn_scroll_axis_lock(a, event, &dx, &dy, kAxisRatio);
    lv->touch_state.axis = a->drag_axis;
    if (layer->x != 0) {
        a->drag_axis = lv->touch_state.axis = 1;
        dx = event->x;
        dy = 0;
    }
    if (a->drag_axis == 2) {
        qn_listview_drag_rows(lv, group, layer, dy);
        return 0;
    }
    if (a->drag_axis != 1 || !qn_listview_can_swipe(lv, lv->name, layer)) return 0;
    qn_scroll_get_range_x(a, layer, &a->scroll_min_x, &a->scroll_max_x);
    int32_t min = a->scroll_min_x, max = a->scroll_max_x;
    qn_scroll_overscroll(nullptr, layer, dx, &min, &max);
    int32_t applied = 0;
    qn_scroll_clamp_x(layer, min, max, dx, &applied);
    if (applied == 0) return 0;
    const wmt_rect move = {applied, 0, 0, 0};
    wmt_view_set_geometry(layer, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    lv->scroll_x = layer->x;
    qn_listview_chrome_move(lv, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    if (hooks().swipe_followers) hooks().swipe_followers(lv, applied);
    if (lv->geometry_hook) lv->geometry_hook(lv, &move, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    if (has_feature(lv, 8) && hooks().playing_plane_move) hooks().playing_plane_move(a, applied, 1);
    return 0;
}

int32_t qn_listview_on_scroll(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv) return 0;
    if (other_target(lv, layer)) return 0;
    qn_listview_kill_timer(QN_LISTVIEW_COVER_TIMER);
    qn_activity* a = activity_of(layer, lv);
    if (!a) return 0;
    qn_listview_touch& t = lv->touch_state;
    // An animation's steps keep the axis of the gesture that started it.
    const bool animated = !scroller_finished(lv);
    int32_t dx = event->x, dy = event->y;
    if (!animated) {
        a->drag_axis = t.axis;
        qn_scroll_axis_lock(a, event, &dx, &dy, kAxisRatio);
        t.axis = a->drag_axis;
    }
    pause_covers(lv);
    if (qn_listview_is_busy(lv)) return 1;
    if (layer->x != 0) {
        a->drag_axis = t.axis = 1;
        dy = 0;
    }
    t.drag_direction = event->y > 0 ? 1 : -1;
    if (title_bar(lv)) return qn_listview_on_swipe(lv, group, layer, event);
    // A sideways animation (a tab sliding the main pane) moves the pane, any other the rows.
    if ((animated && t.axis != 1) || t.axis == 2) {
        qn_listview_drag_rows(lv, group, layer, dy);
    } else if (t.axis == 1 && qn_listview_can_swipe(lv, lv->name, layer) && hooks().tab_scroll) {
        hooks().tab_scroll(group, layer, event);
    }
    return 0;
}

int32_t qn_listview_on_fling(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv) return 0;
    if (qn_listview_is_busy(lv)) return 1;
    qn_listview_touch& t = lv->touch_state;
    t.flinging = 1;
    const float vx = wmt_event_float(event->v[0]);
    const float vy = wmt_event_float(event->v[1]);
    qn_activity* a = activity_of(layer, lv);
    if (!a || other_target(lv, layer)) return 0;
    // The rows moved under this gesture, by the finger or by a spring back it came down on; that
    // spring's end has cleared the activity's drag flag when the finger held on past it.
    if ((a->dragged || t.rows_dragged) && t.axis == 2) {
        const int32_t y = layer->scroll_y;
        if (y < 0) {
            int32_t min = 0, max = 0;
            qn_scroll_get_drag_range_y(a, layer, &min, &max);
            if (y < min * 4 / 5) t.pulled_past_top = 1;
        }
        if (spring_back(lv, a, layer, event->time)) return 0;
        // A fling against the last drag step is a finger that turned back: no fling.
        if (std::fabs(vy) > kFlingBelow && (vy > 0) == (t.drag_direction > 0)) {
            const int32_t bottom = bottom_of(lv, layer);
            const wmt_fling_params p = {event->time,
                                        layer->scroll_x,
                                        -y,
                                        layer->scroll_x,
                                        layer->scroll_x,
                                        -bottom,
                                        0,
                                        0.0f,
                                        vy};
            wmt_scene_fling(a->scene, layer, &p);
            return 0;
        }
        t.flinging = 0;
        // A spring back the finger caught is out of date: the rows rest where it let them go.
        if (wmt_scene_scroll_target(a->scene) == layer) wmt_scene_scroll_abort(a->scene);
        return 0;
    }
    (void)vx;
    if (!a->dragged && t.axis == 1 && hooks().tab_fling) hooks().tab_fling(group, layer, event);
    return 0;
}

int32_t qn_listview_animation_ended(qn_listview* lv, wmt_view* layer) {
    if (!lv) return 0;
    qn_listview_touch& t = lv->touch_state;
    t.flinging = 0;
    qn_activity* a = activity_of(layer, lv);
    // A finger that came down on the rows while they moved goes on with its vertical gesture:
    // its lift decides where they rest.
    if (t.axis == 2 && a && wmt_scene_touch_held(a->scene, layer)) return 1;
    t.rows_dragged = 0;
    t.axis = 0;
    return 0;
}

void qn_listview_rest_in_content(qn_listview* lv, wmt_view* layer, uint32_t time) {
    if (!lv || !layer || !scroller_finished(lv)) return;
    spring_back(lv, activity_of(layer, lv), layer, time);
}

int32_t qn_listview_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (!group || !layer || !event) return -1;
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv) return 0;
    qn_activity* a = activity_of(layer, lv);
    qn_listview_touch& t = lv->touch_state;
    const bool sideways = t.axis == 1;
    const bool held = qn_listview_animation_ended(lv, layer) == 1;
    const bool dragged = a && a->dragged;
    // The main pane slid aside over the side menu rests where it was let go: its release
    // (qn_activity_main_fling) has already chosen between staying and snapping.
    const bool over_side_menu = !title_bar(lv) && layer->x > 0;
    if (!dragged && !over_side_menu) {
        if (has_feature(lv, 10))
            qn_scroll_snap2(layer, event, kSnapFraction, 1, kSnapMs);
        else
            qn_scroll_snap3(layer, event, kSnapFraction, 1, 0, kSnapMs);
    }
    if (a && ((title_bar(lv) && qn_listview_can_swipe(lv, lv->name, layer)) ||
              qn_listview_is_fm(lv->name))) {
        int32_t min = 0, max = 0;
        qn_scroll_get_range_x(a, layer, &min, &max);
        if (max > 0 && layer->x >= max) {
            if (has_feature(lv, 8) && hooks().playing_plane_move)
                hooks().playing_plane_move(a, max, 0);
            if (!(hooks().close_settings_page && hooks().close_settings_page(lv))) {
                qn_listview_destroy(lv);
                qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 0, 0);
            }
            return 1;
        }
    }
    if (!sideways && cover_loader(lv)) qn_listview_start_timer(lv, QN_LISTVIEW_REST_MS);
    if (t.rebuild_at_settle) {
        qn_delete_folder_list(lv->key);
        qn_listview_refresh_obj(lv->activity, lv);
        qn_listview_post_reload(lv);
        qn_listview_invalidate_page(lv);
        t.rebuild_at_settle = 0;
    }
    if (!held) qn_listview_rest_in_content(lv, layer, event->time);
    return 1;
}

int32_t qn_listview_on_scroll_end_redraw(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const bool sideways = lv && lv->touch_state.axis == 1;
    qn_activity* a = activity_of(layer, lv);
    qn_listview_on_scroll_end(group, layer, event);
    if (sideways && a) {
        qn_listview* top = nullptr;
        if (qn_activity_top_listview(a, &top) == 0 && top) qn_listview_redraw_visible(a, top->name);
    }
    return 1;
}

int32_t qn_listview_on_song_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const int32_t row = qn_listview_touched_row(lv);
    if (!lv || row < 0) return 1;
    qn_media_record record{};
    if (qn_listview_row_record(lv, row, &record) != 0) return 1;
    qn_listview_play_online_row(lv, &record, row, layer);
    qn_listview_start_cover_timer(lv);
    return 1;
}

int32_t qn_listview_rows_on_touch(wmt_view* layer, qn_view* rows, wmt_event* event) {
    if (!rows || !event) return -1;
    qn_listview* lv = list_of_rows(layer, rows);
    if (!lv) return 0;
    if (qn_listview_letter_index_shown(lv->activity)) return 1;
    switch (event->type) {
    case WMT_EV_ACTION_DOWN:
        qn_listview_scrollbar_set_state(lv->scrollbar, QN_SCROLLBAR_TOUCHED);
        on_rows_down(lv, layer, event);
        return 0;
    case WMT_EV_ACTION_UP:
        qn_listview_scrollbar_set_state(lv->scrollbar, QN_SCROLLBAR_RELEASED);
        on_rows_up(lv, true);
        return 0;
    case WMT_EV_ACTION_MOVE:
        qn_listview_scrollbar_set_state(lv->scrollbar, QN_SCROLLBAR_TOUCHED);
        on_rows_up(lv, false);
        return 0;
    case WMT_EV_GESTURE_CLICK:
        on_rows_click(lv, layer, event);
        return 1;
    case WMT_EV_GESTURE_LONG_PRESS:
        qn_listview_scrollbar_set_state(lv->scrollbar, QN_SCROLLBAR_TOUCHED);
        on_rows_long_press(lv, layer, event);
        return 1;
    default:
        return 0;
    }
}

void qn_listview_clear_press(qn_listview* lv) {
    if (lv) clear_highlight(lv);
}
