// Pull-menu tracking: the activity watches every touch so that the pull-down menu can be pulled
// from the top band and the pull-up menu from the bottom band over any screen, and while a pull
// runs or a menu stands open every touch goes to the menu. Moving, opening and closing the
// menus is theirs; they fill their slots of the block when they are made.
//
//   idle --down in a start band--> armed --move of 4 px or more--> pulling
//   pulling --scroll end with the menu back at rest--> idle; a down while a menu is open goes
//   straight to pulling; a down while armed first returns to idle
#include <cstdlib>

#include "quarn/activity/activity_private.h"
#include "quarn/device/device.h"

using namespace qn_activity_impl;

namespace {

constexpr int32_t kTopBandBottom = 52;
constexpr int32_t kTopBandLeft = 80;
constexpr int32_t kTopBandRight = 320;
constexpr int32_t kBottomBandTop = 464;
constexpr int32_t kPullStartPixels = 4;

bool at_rest(const qn_pull_menus& p, int32_t menu) {
    return p.view[menu] && p.view[menu]->y == p.rest_y[menu];
}

int32_t open_menu(const qn_pull_menus& p) {
    if (p.view[QN_PULL_UP] && p.view[QN_PULL_UP]->y < p.rest_y[QN_PULL_UP]) return QN_PULL_UP;
    if (p.view[QN_PULL_DOWN] && p.view[QN_PULL_DOWN]->y > p.rest_y[QN_PULL_DOWN]) {
        return QN_PULL_DOWN;
    }
    return QN_PULL_NONE;
}

bool in_start_band(qn_activity* a) {
    qn_pull_menus& p = a->pull;
    if (p.view[QN_PULL_DOWN] && a->raw_y <= kTopBandBottom && a->raw_x >= kTopBandLeft &&
        a->raw_x <= kTopBandRight) {
        p.menu = QN_PULL_DOWN;
        return true;
    }
    if (p.view[QN_PULL_UP] && a->raw_y >= kBottomBandTop) {
        p.menu = QN_PULL_UP;
        return true;
    }
    p.menu = QN_PULL_NONE;
    return false;
}

bool inside_open_menu(qn_activity* a, int32_t menu) {
    const qn_pull_menus& p = a->pull;
    if (menu == QN_PULL_UP) return p.view[QN_PULL_UP] && a->raw_y >= p.open_y[QN_PULL_UP];
    if (menu == QN_PULL_DOWN) {
        return p.view[QN_PULL_DOWN] && a->raw_y <= std::abs(p.rest_y[QN_PULL_DOWN]);
    }
    return false;
}

void on_down(qn_activity* a, wmt_view* layer) {
    qn_pull_menus& p = a->pull;
    if (p.state == QN_PULL_ARMED) {
        p.state = QN_PULL_IDLE;
        p.route = 0;
    }
    const int32_t open = open_menu(p);
    if (open != QN_PULL_NONE) {
        if (p.state == QN_PULL_IDLE) p.state = QN_PULL_PULLING;
        if (p.menu == QN_PULL_NONE) p.menu = open;
    }
    if (p.state == QN_PULL_IDLE && in_start_band(a)) {
        qn_activity_touch_ref(a, layer);
        p.state = QN_PULL_ARMED;
        p.route = 0;
    }
    if (p.state == QN_PULL_PULLING) p.route = inside_open_menu(a, p.menu) ? 1 : 0;
}

void on_move(qn_activity* a) {
    qn_pull_menus& p = a->pull;
    if (std::abs(std::abs(a->touch_down_y) - std::abs(a->raw_y)) < kPullStartPixels) return;
    if (p.state != QN_PULL_ARMED) return;
    qn_activity_clear_pressed(a);
    p.state = QN_PULL_PULLING;
    if ((p.menu == QN_PULL_UP || p.menu == QN_PULL_DOWN) && p.view[p.menu]) {
        qn_view_set_hit(p.root[p.menu], 1);
    }
}

void on_scroll_end(qn_activity* a) {
    qn_pull_menus& p = a->pull;
    if ((p.menu == QN_PULL_UP || p.menu == QN_PULL_DOWN) && at_rest(p, p.menu)) {
        p.menu = QN_PULL_NONE;
        if (p.state == QN_PULL_PULLING) p.state = QN_PULL_IDLE;
    }
}

}  // namespace

void qn_activity_track_pull(qn_activity* a, wmt_view* layer, int32_t type) {
    if (!a || !a->pull.enabled) return;
    switch (type) {
    case WMT_EV_ACTION_DOWN:
        if (system_if_backlight_status() && wmt_scene_scroll_finished(a->scene)) {
            on_down(a, layer);
        }
        break;
    case WMT_EV_ACTION_MOVE:
        on_move(a);
        break;
    case WMT_EV_SCROLL_END:
        on_scroll_end(a);
        break;
    }
}

int32_t qn_activity_on_topbar_touch(qn_activity* a, wmt_event* e) {
    if (!a || !system_if_backlight_status() || a->pull.state != QN_PULL_PULLING) return 0;
    const int32_t m = a->pull.menu;
    if ((m == QN_PULL_UP || m == QN_PULL_DOWN) && a->pull.view[m]) {
        qn_activity_route_pull_menu(a, e, m);
        return 1;
    }
    return 0;
}

void qn_activity_route_pull_menu(qn_activity* a, wmt_event* e, int32_t m) {
    if (!a || (m != QN_PULL_UP && m != QN_PULL_DOWN)) return;
    if (a->pull.route && a->pull.view[m]) {
        qn_activity_walk_touch(a, a->pull.view[m], a->pull.root[m], e);
    } else {
        qn_activity_pull_menu_touch(a, e, m);
    }
}

int32_t qn_activity_pull_menu_touch(qn_activity* a, wmt_event* e, int32_t m) {
    if (!a || (m != QN_PULL_UP && m != QN_PULL_DOWN)) return 1;
    qn_view* root = a->pull.root[m];
    if (root && root->on_touch) root->on_touch(a->pull.view[m], root, e);
    return 1;
}

namespace {

// Depth first: a pressed view is taken without searching below it; a later find wins.
void find_pressed(qn_view* v, qn_view** found) {
    if (!v) return;
    if (v->highlight == 1) {
        *found = v;
        return;
    }
    const int32_t count = v->children ? v->children->count : 0;
    for (int32_t i = 0; i < count; ++i) find_pressed(qn_viewgroup_get_child(v, i), found);
}

}  // namespace

void qn_activity_clear_pressed(qn_activity* a) {
    if (!a) return;
    {
        held guard = live_held(a);
        find_node(a, [&](qn_live_node* n) {
            qn_view* pressed = nullptr;
            find_pressed(group_of(a, n->entry.view->name), &pressed);
            if (!pressed) return false;
            pressed->highlight = 0;
            const wmt_rect r =
                pressed->highlight_rect.w != 0 ? pressed->highlight_rect : pressed->rect;
            qn_view_invalidate_rect(n->entry.view, &r, 0);
            return true;
        });
    }
    // A list keeps its pressed row apart from its views: the finger that left it for a pull
    // menu never lifts on the rows, so nothing else would let the row go.
    if (hooks().clear_list_press) hooks().clear_list_press(a);
}

int32_t qn_activity_open_pull_menu(const qn_activity* a) {
    if (!a) return QN_PULL_NONE;
    const qn_pull_menus& p = a->pull;
    if (p.view[QN_PULL_UP] && p.view[QN_PULL_UP]->y < p.rest_y[QN_PULL_UP]) return QN_PULL_UP;
    if (p.view[QN_PULL_DOWN] && p.view[QN_PULL_DOWN]->y > p.rest_y[QN_PULL_DOWN])
        return QN_PULL_DOWN;
    return QN_PULL_NONE;
}
