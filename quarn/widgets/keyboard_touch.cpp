// Touches on the keyboard: a touch down marks the key under the finger (drawn pressed until the
// finger lifts), a click runs that key's action, a long press on delete clears the field. After
// every click and long press the screen's buffer receives the whole text.
#include <cstring>
#include <iterator>

#include "quarn/widgets/keyboard_private.h"

namespace qn_kbd {

namespace {

qn_keyboardview* keyboard_of(qn_view* view) { return reinterpret_cast<qn_keyboardview*>(view); }

// Where the keyboard lies in the layer's coordinates, in which touches arrive.
void offset_in_layer(const wmt_view* layer, const qn_view* view, int32_t* x, int32_t* y) {
    *x = *y = 0;
    for (const qn_view* v = view; v; v = v->parent) {
        *x += v->rect.x;
        *y += v->rect.y;
        if (layer && layer->name && std::strncmp(v->name, layer->name, QN_VIEW_NAME_SIZE) == 0)
            break;
    }
}

void redraw_panel(wmt_view* layer, qn_keyboardview* kb) {
    if (kb->panel) qn_view_invalidate(layer, &kb->panel->base);
}

int32_t touch_down(wmt_view* layer, qn_keyboardview* kb, const wmt_event* e) {
    int32_t ox = 0, oy = 0;
    offset_in_layer(layer, &kb->base, &ox, &oy);
    kb->clicked = kb->pressed = hit_test(kb->page, e->x - ox, e->y - oy);
    redraw_panel(layer, kb);
    return 1;
}

int32_t touch_up(wmt_view* layer, qn_keyboardview* kb, const wmt_event*) {
    kb->pressed = -1;
    redraw_panel(layer, kb);
    return 1;
}

int32_t click(wmt_view* layer, qn_keyboardview* kb, const wmt_event*) {
    targets t{};
    const bool found = resolve(kb, &t);
    const int32_t result = found ? key_action(kb, t) : -1;
    write_back(kb);
    if (found) place_cursor(kb, t, true);
    redraw_panel(layer, kb);
    qn_timer_restart(QN_KEYBOARD_TIMER);
    return result;
}

int32_t long_press(wmt_view*, qn_keyboardview* kb, const wmt_event*) {
    int32_t result = -1;
    if (key_code(kb->page, kb->clicked) == kCodeDelete) {
        targets t{};
        result = clear_all(kb, resolve(kb, &t) ? &t : nullptr);
    }
    write_back(kb);
    return result;
}

struct touch_row {
    int32_t type;
    int32_t (*handle)(wmt_view* layer, qn_keyboardview* kb, const wmt_event* e);
};

constexpr touch_row kTouchRows[] = {
    {WMT_EV_ACTION_DOWN, touch_down},
    {WMT_EV_ACTION_UP, touch_up},
    {WMT_EV_GESTURE_CLICK, click},
    {WMT_EV_GESTURE_LONG_PRESS, long_press},
};

}  // namespace

int32_t on_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!view || !event) return 0;
    for (const touch_row& row : kTouchRows)
        if (row.type == event->type) return row.handle(layer, keyboard_of(view), event);
    return 0;
}

}  // namespace qn_kbd
