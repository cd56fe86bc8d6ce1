// The rows' scrollbar on screen: a slim layer at the list's right edge that follows the scroll
// offset while the rows move, hides itself once the list rests (timer 19) and is then removed
// (at once, or by timer 23 while the pull-up menu is out). In a list sorted by name it is a
// letter handle: a drag on it picks a letter, shows it in the A-Z view and jumps the list to the
// letter's first row (looked up at most every 250 ms while the finger moves, and once more for
// the letter shown when it rests or lets go).
//
//   created hidden --show--> shown --timer 19, list at rest, finger up--> hidden --> removed
//                              ^  \__ every drag step restarts timer 19
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/draw.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/a_z.h"
#include "lists/listview/chrome_layers.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/rows.h"
#include "lists/listview/scrollbar.h"
#include "lists/listview/title_bar.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/viewgroup.h"

namespace {

constexpr const char* kGroup = "vg_listview_scrollbar_orlo";
constexpr int32_t kLetterDrop = 32;  // the letter handle stands this much lower
constexpr int32_t kEdgeGap = 3;      // between the bar and the list's right edge
constexpr float kAxisRatio = 0.55f;

struct layout_row {
    const char* list;
    const char* file;
};
constexpr layout_row kLayouts[] = {
    {"vg_listview_fm", "vg_listview_scrollbar_fm.view"},
    {"vg_listview_record_operation", "vg_listview_scrollbar_record.view"},
};

const char* layout_for(const char* list) {
    for (const layout_row& r : kLayouts)
        if (std::strcmp(list, r.list) == 0) return r.file;
    return "vg_listview_scrollbar.view";
}

// The height of the list's rows as content: what the rows drag scrolls through.
int32_t content_height(const qn_listview* lv) {
    const int32_t rows = lv->row_total * lv->row_height;
    return std::max(lv->root ? lv->root->content_rect.h : 0, rows);
}

qn_listview_scrollbar* bar_of(qn_view* view) {
    return view ? static_cast<qn_listview_scrollbar*>(view->user_data) : nullptr;
}

void redraw(qn_listview_scrollbar* bar) {
    if (!bar->view || !bar->group) return;
    const wmt_rect all = {0, 0, bar->view->w, bar->view->h};
    qn_view_mark_dirty(bar->group);
    qn_activity_invalidate_view(bar->activity, bar->view, &all, 0);
}

// The layer is laid over the list opaque: its pictures' rounded ends and translucent track are
// blended onto the list's own colour first, never onto the layer's empty (black) pixels.
void fill_with_list_colour(const qn_listview_scrollbar* bar, const qn_view* view,
                           qn_canvas* canvas) {
    const qn_view* list = bar->listview ? bar->listview->root : nullptr;
    if (!list || list->bg_color == 0) return;
    const wmt_rect all = {canvas->origin_x, canvas->origin_y, view->rect.w, view->rect.h};
    qn_draw_fill_rect(canvas, &all, list->bg_color == 1 ? 0 : list->bg_color);
}

void draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    qn_listview_scrollbar* bar = bar_of(view);
    if (!bar || !canvas || bar->hidden) return;
    fill_with_list_colour(bar, view, canvas);
    if (bar->background) {
        if (view->bg_blend == 1)
            qn_draw_image_origin_opaque(canvas, bar->background);
        else
            qn_draw_image_origin(canvas, bar->background);
    }
    if (bar->letter_mode || !bar->thumb_picture || bar->thumb <= 0) return;
    const int32_t h = std::min(bar->thumb, bar->thumb_picture->height);
    const wmt_rect dst = {canvas->origin_x, canvas->origin_y, view->rect.w, h};
    const wmt_rect src = {0, 0, std::min(view->rect.w, bar->thumb_picture->width), h};
    qn_draw_image_rect(canvas, bar->thumb_picture, &dst, &src);
}

bool scrolling(qn_activity* a) { return a && a->scene && !wmt_scene_scroll_finished(a->scene); }

bool backlight_on() {
    const qn_key_services& k = qn_key_services_get();
    return !k.backlight_status || k.backlight_status();
}

// The pull-up menu is away or at rest: a hidden scrollbar can go.
bool pull_menu_at_rest(qn_activity* a) {
    wmt_view* menu = a ? a->pull.view[QN_PULL_UP] : nullptr;
    return !menu || menu->y == a->pull.rest_y[QN_PULL_UP];
}

void remove_timer(intptr_t, void* user) {
    auto* bar = static_cast<qn_listview_scrollbar*>(user);
    if (!bar || !pull_menu_at_rest(bar->activity)) return;
    qn_listview_kill_timer(QN_SCROLLBAR_REMOVE_TIMER);
    qn_listview_scrollbar_destroy(bar);
}

// Once hidden the scrollbar goes, unless the pull-up menu is out: then it is tried again.
void after_hidden(qn_listview_scrollbar* bar) {
    if (pull_menu_at_rest(bar->activity)) {
        qn_listview_scrollbar_destroy(bar);
        return;
    }
    if (qn_timer_exists(QN_SCROLLBAR_REMOVE_TIMER))
        qn_timer_set_period(QN_SCROLLBAR_REMOVE_TIMER, QN_SCROLLBAR_REMOVE_MS);
    else
        qn_timer_set(QN_SCROLLBAR_REMOVE_TIMER, QN_SCROLLBAR_REMOVE_MS, remove_timer, bar);
}

void settle_letter(qn_listview_scrollbar* bar);

void hide_timer(intptr_t, void* user) {
    auto* bar = static_cast<qn_listview_scrollbar*>(user);
    if (!bar) return;
    // The handle's letter timer comes 250 ms after the last drag step: a finger resting there
    // leaves the list at the letter shown.
    settle_letter(bar);
    const bool swiped = bar->view && bar->view->x != bar->x0;
    const bool moving = scrolling(bar->activity);
    const bool lit = backlight_on();
    // The timer firing is the clock: the check is due now.
    if (!qn_listview_scrollbar_hide_check(bar, bar->hide_at_ms, moving, swiped, lit)) {
        // The bar still to hide is a draw to come, unless a finger or a scroll holds it: the
        // screen rests under a resting finger, and a scroll is motion of its own.
        const bool held = moving || swiped || (bar->state != QN_SCROLLBAR_RELEASED && lit);
        qn_timer_owe_draw(QN_SCROLLBAR_HIDE_TIMER, bar->hide_armed && !held ? 1 : 0);
        return;
    }
    qn_view_a_z_destroy(bar->a_z);
    qn_listview_kill_timer(QN_SCROLLBAR_HIDE_TIMER);
    redraw(bar);
    after_hidden(bar);
}

void arm_hide_timer(qn_listview_scrollbar* bar) {
    const uint32_t ms = bar->letter_mode ? QN_SCROLLBAR_LETTER_HIDE_MS : QN_SCROLLBAR_HIDE_MS;
    // Until it has hidden the bar the timer is a draw to come (a settle waits for it).
    if (qn_timer_exists(QN_SCROLLBAR_HIDE_TIMER)) {
        qn_timer_set_period(QN_SCROLLBAR_HIDE_TIMER, ms);
        qn_timer_owe_draw(QN_SCROLLBAR_HIDE_TIMER, 1);
    } else {
        qn_timer_set_owing_draw(QN_SCROLLBAR_HIDE_TIMER, ms, hide_timer, bar);
    }
}

int32_t letter_row(const char16_t* key, int32_t letter, int32_t* found) {
    int32_t count = 0;
    const int32_t row = qn_music_db_get_letter_position(key, char(letter), &count);
    *found = row >= 0 && count > 0 ? 1 : 0;
    return row;
}

void jump_list(qn_listview* lv, int32_t offset) {
    if (!lv->view) return;
    const wmt_rect at = {0, offset, 0, 0};
    wmt_view_set_geometry(lv->view, &at, 0, WMT_GEOM_Y | WMT_GEOM_SCROLL);
    lv->scroll_y = offset;
    qn_listview_redraw_visible(lv->activity, lv->name);
}

// The list's scroll offset furthest down.
int32_t max_offset(const qn_listview* lv) {
    return content_height(lv) - (lv->view ? lv->view->h : 0);
}

// The letter shown, looked up when the steps' lookups missed it, and the list jumped there.
void settle_letter(qn_listview_scrollbar* bar) {
    qn_listview* lv = bar ? bar->listview : nullptr;
    if (!lv || !bar->letter_mode) return;
    int32_t jump = 0, offset = 0;
    qn_listview_scrollbar_letter_settle(bar, qn_get_tick_count(), letter_row, lv->row_height,
                                        max_offset(lv), &jump, &offset);
    if (jump) jump_list(lv, offset);
}

int32_t on_down(qn_view* view, wmt_view*, wmt_event* e) {
    qn_listview_scrollbar* bar = bar_of(view);
    if (!bar || !e) return 0;
    bar->drag_pos = e->y;
    bar->state = QN_SCROLLBAR_PRESSED;
    return 0;
}

int32_t on_drag(qn_view* view, wmt_view* layer, wmt_event* e) {
    qn_listview_scrollbar* bar = bar_of(view);
    if (!bar || !e || bar->hidden) return -1;
    qn_listview* lv = bar->listview;
    if (!lv || !lv->touch || !lv->touch->letter_index) return 0;
    qn_activity* a = bar->activity;
    int32_t dx = e->x, dy = e->y;
    qn_scroll_axis_lock(a, e, &dx, &dy, kAxisRatio);
    if (a->drag_axis == 1) {
        const qn_listview_touch_hooks* t = qn_listview_get_touch_hooks();
        return t->tab_scroll ? t->tab_scroll(view, layer, e) : 0;
    }
    int32_t jump = 0, offset = 0;
    const int32_t letter = qn_listview_scrollbar_letter_step(bar, dy, qn_get_tick_count(), letter_row,
                                                             lv->row_height, max_offset(lv), &jump, &offset);
    if (!bar->a_z) bar->a_z = qn_view_a_z(a, "vg_listview_a_z", bar);
    qn_view_a_z_show(bar->a_z, 0);
    qn_view_a_z_set_letter(bar->a_z, letter);
    if (qn_timer_exists(QN_SCROLLBAR_HIDE_TIMER)) qn_timer_restart(QN_SCROLLBAR_HIDE_TIMER);
    qn_listview_scrollbar_set_hidden(bar, 0, qn_get_tick_count());
    if (jump) jump_list(lv, offset);
    return 1;
}

int32_t on_released(qn_view* view, wmt_view*, wmt_event*) {
    qn_listview_scrollbar_set_state(bar_of(view), QN_SCROLLBAR_RELEASED);
    return 0;
}

int32_t on_up(qn_view* view, wmt_view* layer, wmt_event* e) {
    on_released(view, layer, e);
    qn_listview_scrollbar* bar = bar_of(view);
    // Let go after a quick drag: the list stands at the letter shown.
    settle_letter(bar);
    if (bar && bar->listview && bar->listview->view)
        qn_listview_request_row_covers(bar->listview, bar->listview->view);
    return 0;
}

int32_t on_fling(qn_view* view, wmt_view* layer, wmt_event* e) {
    qn_listview_scrollbar* bar = bar_of(view);
    const qn_listview_touch_hooks* t = qn_listview_get_touch_hooks();
    if (!bar || !bar->activity || bar->activity->drag_axis != 1 || !t->tab_fling) return 0;
    return t->tab_fling(view, layer, e);
}

void bind_handlers(qn_activity* a, const char* suffix) {
    qn_view_handler records[2] = {};
    std::snprintf(records[0].name, sizeof records[0].name, "%s%s", kGroup, suffix);
    qn_view_gestures& g = records[0].handlers;
    g.drag = on_drag;
    g.fling = on_fling;
    g.click = on_released;
    g.down = on_down;
    g.up = on_up;
    // Touches on the track stay with the scrollbar.
    std::snprintf(records[1].name, sizeof records[1].name, "scrollbar_iv_back%s", suffix);
    qn_activity_bind_handlers(a, records, 2);
}

void destroy_live(void* instance) {
    qn_listview_scrollbar_destroy(static_cast<qn_listview_scrollbar*>(instance));
}

// The layer's height: the track in letter mode, else the thumb (the layer moves along).
int32_t layer_height(const qn_listview_scrollbar* bar) {
    return bar->letter_mode ? bar->background_h : bar->thumb;
}

}  // namespace

qn_listview_scrollbar* qn_listview_scrollbar_create(qn_activity* a, const char* name, qn_listview* lv) {
    if (!a || !a->layout || !name || !lv || !lv->view) return nullptr;
    if (!qn_listview_scrollbar_wanted(lv->name, lv->view->h, content_height(lv))) return nullptr;
    auto* bar = new (std::nothrow) qn_listview_scrollbar;
    if (!bar) return nullptr;
    const int32_t letters = lv->touch && lv->touch->letter_index ? 1 : 0;
    qn_listview_scrollbar_init(bar, 0, letters, lv->touch ? lv->touch->key : lv->key, qn_get_tick_count());
    std::snprintf(bar->name, sizeof bar->name, "scrollbar");
    bar->activity = a;
    bar->listview = lv;
    bar->list_view = lv->view;
    qn_chrome_group made;
    if (!qn_chrome_add_group(a, layout_for(lv->name), kGroup, 0, bar->path, &made)) {
        delete bar;
        return nullptr;
    }
    const qn_layout_viewgroup_node* node = made.node;
    bar->group = node->view;
    wmt_rect place = node->layer_rect;
    if (letters) {
        bar->background = node->images[1];
        place.y += kLetterDrop;
    } else {
        bar->background = node->background_image;
    }
    if (bar->background) {
        place.w = bar->background->width;
        place.x = lv->view->w - place.w - kEdgeGap;
    }
    bar->thumb_picture = node->images[0];
    bar->background_h = bar->background ? bar->background->height : node->layer_rect.h;
    bar->thumb = qn_listview_scrollbar_thumb_length(bar->background_h, content_height(lv), node->layer_rect.h);
    place.h = layer_height(bar);
    const wmt_rect group_rect = {0, 0, place.w, place.h};
    qn_view_set_rect(bar->group, &group_rect);
    qn_view_geometry g{made.name, node->zorder, place.x, place.y, place.w, place.h, 0, 0, place.w, place.h};
    bar->view = qn_activity_create_view_named(a, &g, destroy_live, bar);
    if (!bar->view) {
        qn_layout_remove_viewgroup(a->layout, made.name);
        delete bar;
        return nullptr;
    }
    bar->x0 = bar->view->x;
    bar->y0 = bar->view->y;
    qn_view_set_user_data(bar->group, bar);
    bar->group->on_draw = draw;
    bar->group->on_draw_rect = nullptr;
    lv->scrollbar = bar;
    qn_chrome_show_layer(a, bar->view);
    bind_handlers(a, made.suffix);
    return bar;
}

void qn_listview_scrollbar_set_hidden(qn_listview*, qn_listview_scrollbar* bar, int32_t hidden) {
    if (!bar) return;
    hidden = hidden ? 1 : 0;
    if (bar->hidden == hidden) {
        if (qn_timer_exists(QN_SCROLLBAR_HIDE_TIMER)) {
            qn_timer_restart(QN_SCROLLBAR_HIDE_TIMER);
            qn_listview_scrollbar_set_hidden(bar, hidden, qn_get_tick_count());
        }
        return;
    }
    qn_listview_scrollbar_set_hidden(bar, hidden, qn_get_tick_count());
    redraw(bar);
    if (hidden)
        after_hidden(bar);
    else
        arm_hide_timer(bar);
}

void qn_listview_scrollbar_follow(qn_activity*, qn_listview* lv, int32_t, uint32_t flags) {
    qn_listview_scrollbar* bar = lv ? lv->scrollbar : nullptr;
    if (!bar || !bar->view || !lv->view) return;
    int32_t start = 0, end = 0;
    qn_scroll_get_range_y(bar->activity, bar->view, &start, &end);
    const int32_t y = qn_listview_scrollbar_follow_y(bar, start, content_height(lv), lv->view->h, lv->view->scroll_y);
    if (y < 0 || y == bar->view->y) return;
    const wmt_rect at = {0, y, 0, 0};
    wmt_view_set_geometry(bar->view, &at, 0, WMT_GEOM_Y | flags);
}

int32_t qn_listview_scrollbar_set_state(qn_listview_scrollbar* bar, int32_t state) {
    if (!bar) return -1;
    bar->state = state;
    // Let go, a shown bar is a draw to come again: its hiding waits on nothing but its time.
    if (state == QN_SCROLLBAR_RELEASED && bar->hide_armed &&
        qn_timer_exists(QN_SCROLLBAR_HIDE_TIMER))
        qn_timer_owe_draw(QN_SCROLLBAR_HIDE_TIMER, 1);
    return 0;
}

void qn_listview_scrollbar_thumb(qn_listview_scrollbar* bar, qn_listview* lv) {
    if (!bar || !lv || !bar->view) return;
    const int32_t thumb = qn_listview_scrollbar_thumb_length(bar->background_h, content_height(lv), bar->background_h);
    if (thumb == bar->thumb) return;
    bar->thumb = thumb;
    if (bar->letter_mode) return;
    const wmt_rect size = {0, 0, 0, thumb};
    wmt_view_set_geometry(bar->view, &size, 0, WMT_GEOM_H);
    bar->group->rect.h = thumb;
    redraw(bar);
}

void qn_listview_scrollbar_move(qn_listview_scrollbar* bar, const wmt_rect* rect, int32_t, uint32_t flags) {
    if (bar && bar->view && rect) wmt_view_set_geometry(bar->view, rect, 0, flags);
}

void qn_listview_scrollbar_destroy(qn_listview_scrollbar* bar) {
    if (!bar) return;
    if (bar->listview && bar->listview->scrollbar == bar) bar->listview->scrollbar = nullptr;
    qn_view_a_z_destroy(bar->a_z);
    qn_listview_kill_timer(QN_SCROLLBAR_REMOVE_TIMER);
    qn_listview_kill_timer(QN_SCROLLBAR_HIDE_TIMER);
    qn_chrome_take_down(bar->view);
    delete bar;
}

void qn_listview_scrollbar_on_rows_drag(qn_listview* lv) {
    if (!lv || !lv->activity) return;
    if (!lv->scrollbar) qn_listview_scrollbar_create(lv->activity, "vg_listview_scrollbar", lv);
    if (!lv->scrollbar) return;
    qn_listview_scrollbar_thumb(lv->scrollbar, lv);
    qn_listview_scrollbar_follow(lv->activity, lv, 0, 0);
    qn_listview_scrollbar_set_hidden(lv, lv->scrollbar, 0);
    // The finger's down and up reach the bar through the rows' touches. A step of a fling or a
    // spring back comes after the lift and leaves the release standing, or the bar would wait
    // for a lift that already came; only a bar made by this drag takes the finger as down.
    if (lv->scrollbar->state == QN_SCROLLBAR_INITIAL) lv->scrollbar->state = QN_SCROLLBAR_TOUCHED;
}

int32_t qn_listview_letter_index_shown(qn_activity* a) {
    if (!a || !a->layout || !qn_activity_find_view(a, "vg_listview_a_z_orlo")) return 0;
    qn_view* group = qn_layout_find_view(a->layout, "vg_listview_a_z_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    return group && !group->hidden ? 1 : 0;
}

void qn_listview_chrome_move(qn_listview* lv, const wmt_rect* rect, int32_t value, uint32_t flags) {
    if (!lv || !rect) return;
    qn_listview_scrollbar_move(lv->scrollbar, rect, value, flags);
    if (wmt_view* bar = qn_sub_back_get_view(lv->sub_back)) wmt_view_set_geometry(bar, rect, value, flags);
}
