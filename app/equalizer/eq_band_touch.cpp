// The band page's touches. A press on a knob (within 30 px of it) selects that band and drags
// it vertically in whole dB (15 px each); a press elsewhere moves the whole curve (the level).
// The first move decides: mostly sideways slides a page wider than the screen between its bounds,
// which a fling finishes (a fast one snaps to the end it heads for). Nothing goes past ±12 dB. With
// the switch off every touch only reminds the user to switch it on.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/equalizer/eq_private.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/graphics.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Turns the event stream of the band page into changes of the shared band state. A press records
// the start point and the starting value, and moves are measured from there, so the press must
// come first. The drag and fling handlers slide the page itself, the drag only once a move has
// settled on sideways. Changed values reach the table and the engine through the redraw, while the
// level is stored in the settings here.
constexpr int32_t kPixelsPerDb = 15;
constexpr int32_t kKnobReach = 30;
constexpr int32_t kMaxDb = 12;
constexpr float kSnapVelocity = 500.0f;
constexpr int32_t kSnapMs = 300;
constexpr int32_t kSnapFraction = 1;  // out of 1024

enum : int32_t { kUndecided = 0, kSideways = 1, kVertical = 2 };

bool switched_on() { return sys_data_get(SYS_DATA_EQ) != 0; }
int32_t current_type() { return int32_t(sys_data_get(SYS_DATA_EQ_TYPE)); }
// Centre of one of ten equal columns, the same formula the drawing uses, so a press is tested
// against the knob where it was painted. At width 480 band 0 lies at 24 and band 1 at 72.
int32_t band_x(int32_t w, int32_t band) { return w * (2 * band + 1) / 20; }

void on_down(qn_eq_band_state* s, wmt_view* view, const wmt_event* e) {
    s->down_x = e->x;
    s->down_y = e->y;
    s->down_view_x = view->x;
    s->last_step = 0;
    s->mode = kUndecided;
    const int32_t band = view->w > 0 ? std::clamp(e->x * 10 / view->w, 0, QN_EQ_BANDS - 1) : 0;
    // The knob stands at the sum of band value and level: with value 4 and level -1 it is 45 px
    // above the middle.
    const int32_t knob_y = view->h / 2 - kPixelsPerDb * (int32_t(s->values[band]) + s->level);
    if (std::abs(e->x - band_x(view->w, band)) < kKnobReach && std::abs(e->y - knob_y) < kKnobReach) {
        s->selected = band;
        s->mode = kVertical;
        qn_eq::redraw_band_strip(s->page, band);
    }
    // A selected band starts from its own value without the level, so that on_move can write the
    // result straight back to it.
    s->start_value = s->selected >= 0 ? int32_t(s->values[s->selected]) : s->level;
}

bool curve_fits(const qn_eq_band_state* s, int32_t level) {
    for (float v : s->values) {
        const float shown = float(level) + v;
        if (shown > float(kMaxDb) || shown < float(-kMaxDb)) return false;
    }
    return true;
}

void on_move(qn_eq_band_state* s, const wmt_event* e) {
    const int32_t dy = e->y - s->down_y;
    // The ratio is settled once per press: 10 px across with 14 down gives 28 < 30, sideways; with
    // 15 down it is vertical. A press on a knob is already vertical and skips this.
    if (s->mode == kUndecided)
        s->mode = 2 * std::abs(dy) < 3 * std::abs(e->x - s->down_x) ? kSideways : kVertical;
    if (s->mode == kSideways) return;
    // Division truncates toward zero, so 14 px either way is still step 0. Up is negative: dy =
    // -31 gives step -2 and raises the value by 2.
    const int32_t step = dy / kPixelsPerDb;
    if (step == s->last_step) return;
    s->last_step = step;
    const int32_t value = s->start_value - step;
    if (s->selected < 0) {
        if (!curve_fits(s, value)) return;
        s->level = value;
        qn_eq::redraw_band_page(s->page);
    } else {
        // Both the band's own value and the shown sum must stay within the limit. With level -3 a
        // band stops at 12 although it shows 9; with level 8 a value of 5 is refused, since it
        // would show 13.
        if (value > kMaxDb || value < -kMaxDb || value + s->level > kMaxDb || value + s->level < -kMaxDb)
            return;
        s->values[s->selected] = float(value);
        qn_eq::redraw_band_strip(s->page, s->selected);
    }
    // qn_equalizer_apply reads the level from the settings, not from this state, so a new level
    // has to be stored there to be heard.
    sys_data_set_eq_level(current_type(), s->level);
}

void on_up(qn_eq_band_state* s) {
    if (s->selected < 0) return;
    const int32_t band = s->selected;
    // Cleared before the redraw, because the drawing picks the knob picture by the selected band.
    s->selected = -1;
    qn_eq::redraw_band_strip(s->page, band);
    sys_data_set_eq_level(current_type(), s->level);
}

void on_drag(qn_eq_band_state* s, wmt_view* view, const wmt_event* e) {
    // A drag must run at least twice as far across as down: 10 by 5 slides the page, 10 by 6 does
    // not.
    if (s->mode != kSideways || e->x == 0 || std::abs(e->x) < 2 * std::abs(e->y)) return;
    const int32_t x = std::clamp(view->x + e->x, s->min_x, s->max_x);
    if (x == view->x) return;
    const wmt_rect to = {x, 0, 0, 0};
    wmt_view_set_geometry(view, &to, 0, WMT_GEOM_X);
}

void on_fling(qn_eq_band_state* s, qn_activity* a, wmt_view* view, const wmt_event* e) {
    const float vx = wmt_event_float(e->v[0]);
    const float vy = wmt_event_float(e->v[1]);
    if (std::fabs(vx) < kSnapVelocity) {
        // Both vertical bounds are the current y, so the glide can only run sideways.
        const wmt_fling_params p = {e->time, view->x, view->y, s->min_x, s->max_x, view->y, view->y, vx, vy};
        wmt_scene_fling(a->scene, view, &p);
        return;
    }
    const int32_t positions[2] = {s->min_x, s->max_x};
    // The direction comes from where the page stands relative to its place at the press, not from
    // the sign of the velocity.
    const int32_t direction = view->x > s->down_view_x ? 1 : 0;
    const int32_t offset = wmt_snap_offset(direction, kSnapFraction, view->x, 2, positions);
    if (offset != 0) wmt_scene_scroll_start(a->scene, view, e->time, offset, 0, kSnapMs);
}

}  // namespace

void qn_eq::ask_turn_on(qn_activity* a) { qn_touch_dialog_show("turn_on_switch", a, kNoticeMs, nullptr); }

int32_t qn_eq_band_on_event(wmt_view* view, wmt_event* e) {
    qn_activity* a = view ? qn_activity_of(view) : nullptr;
    auto* s = a ? static_cast<qn_eq_band_state*>(a->eq_page) : nullptr;
    if (!s || !e) return 1;
    qn_touch_dialog* menu = nullptr;
    // An open preset menu takes precedence over the page, ticks included; a click here closes it.
    if (qn_touch_dialog_find("equalizer_menu", &menu) == 1) {
        if (e->type == WMT_EV_GESTURE_CLICK) qn_touch_dialog_control(menu, QN_DIALOG_CTRL_CLOSE, 0);
        return 1;
    }
    if (e->type == WMT_EV_TICK) return 0;
    if (qn_activity_on_topbar_touch(a, e)) return 1;
    const bool on = switched_on();
    switch (e->type) {
    case WMT_EV_ACTION_DOWN:
        if (!on) return 1;
        on_down(s, view, e);
        break;
    case WMT_EV_ACTION_MOVE:
        if (!on) {
            qn_eq::ask_turn_on(a);
            return 1;
        }
        on_move(s, e);
        break;
    case WMT_EV_ACTION_UP:
        if (!on) return 1;
        on_up(s);
        break;
    case WMT_EV_GESTURE_CLICK:
        if (!on) {
            qn_eq::ask_turn_on(a);
            return 1;
        }
        break;
    case WMT_EV_GESTURE_DRAG:
        if (!on) {
            qn_eq::ask_turn_on(a);
            return 1;
        }
        on_drag(s, view, e);
        break;
    case WMT_EV_GESTURE_FLING:
        // Switched off the page never moved: nothing to finish.
        if (!on) return 1;
        on_fling(s, a, view, e);
        break;
    default:
        return 1;
    }
    // Reached only by handled touches with the switch on; the early returns above leave the idle
    // timer alone.
    sys_data_reset_idle();
    return 1;
}
