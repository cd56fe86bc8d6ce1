// The language wheel: three positions of the language list on one wheel with a cursor that
// follows it. No screen of the player opens it; a confirmed new language restarts the main
// activity.
#include <algorithm>
#include <cstdio>
#include <new>

#include "app/settings_dialogs/wheel.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_set_dialog;

// Lets the user pick a language by dragging a wheel, and applies the choice only when the dialog
// closes. The opener turns the stored language into a pixel offset held in the dialog's state;
// touch handling, wheel drawing and cursor drawing all work from that offset. Yes merely marks the
// state as confirmed and asks for the close. The close callback then turns the offset back into a
// language, stores it if it differs, and frees the state.
constexpr const char* kName = "settings_language";
constexpr int32_t kPositions = 3;
// The cursor shows only inside the wheel's window.
constexpr int32_t kCursorFirst = 15, kCursorWindowTop = 45, kCursorLast = 135;

struct language_state {
    int32_t offset;
    int32_t down_offset;
    int32_t confirmed;
    int32_t row;
};

void free_state(void* s) { delete static_cast<language_state*>(s); }

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Without a state the wheel is empty, with null offset pointers.
wheel_ref language_wheel(qn_view* view) {
    auto* s = state_of<language_state>(dialog_of(view));
    if (!s) return {};
    return {&s->offset, &s->down_offset, kPositions, false};
}

int32_t wheel_on_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!event) return 1;
    if (event->type == WMT_EV_ACTION_DOWN) say("WMT_EV_ACTION_DOWN\n");
    wheel_touch(layer, view, event, language_wheel(view));
    // The whole dialog is redrawn, not just the wheel, because the cursor is a separate view whose
    // place depends on the same offset.
    if (event->type == WMT_EV_GESTURE_DRAG) redraw_all(dialog_of(view));
    if (event->type == WMT_EV_GESTURE_FLING) say("WMT_EV_GESTURE_FLING\n");
    if (event->type == WMT_EV_SCROLL_END) say("WMT_EV_SCROLL_END\n");
    return 1;
}

void wheel_on_draw(wmt_view*, qn_view* view, qn_canvas* canvas) { wheel_draw(view, canvas, language_wheel(view)); }

// The cursor keeps its place in the layout and is drawn moved up by the wheel's offset.
void cursor_on_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    auto* iv = reinterpret_cast<qn_imageview*>(view);
    auto* s = state_of<language_state>(dialog_of(view));
    const qn_bitmap* picture = iv ? iv->image : nullptr;
    if (!picture || !s || !canvas) return;
    // The offset at opening was added to rect.y, so the cursor starts at its layout place and
    // moves only by the change since then.
    int32_t y = view->rect.y - s->offset;
    if (y < kCursorFirst || y > kCursorLast) return;
    int32_t h = std::min(picture->height, kCursorLast - y);
    int32_t from = 0;
    // Rows above the window are skipped in the picture too: at y = 30, from is 15, so drawing
    // starts at picture row 15 and at y = 45, with the bottom edge unchanged.
    if (y < kCursorWindowTop) {
        from = kCursorWindowTop - y;
        h -= from;
        y = kCursorWindowTop;
    }
    if (h <= 0) return;
    const int32_t parent_y = canvas->origin_y - view->rect.y;
    const wmt_rect src = {0, from, picture->width, h};
    const wmt_rect dst = {canvas->origin_x, parent_y + y, picture->width, h};
    qn_draw_image_rect(canvas, picture, &dst, &src);
}

int32_t on_yes(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    close_with(dialog_of(view), &language_state::confirmed);
    return 1;
}

void on_create(qn_touch_dialog* d, void* data) {
    auto* s = static_cast<language_state*>(data);
    bind_wheel(d, "settings_language_iv_language", wheel_on_draw, wheel_on_touch);
    if (qn_view* cursor = find(d, "settings_language_iv_cursor", QN_LAYOUT_KIND_IMAGEVIEW)) {
        qn_view_set_user_data(cursor, d);
        // Cancels the subtraction in the cursor's drawing for the starting offset.
        if (s) cursor->rect.y += s->offset;
        qn_view_set_on_draw(cursor, cursor_on_draw);
        qn_view_set_on_draw_rect(cursor, nullptr);
    }
    bind(d, "settings_language_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, on_yes);
    bind(d, "settings_language_tv_no", QN_LAYOUT_KIND_TEXTVIEW, close_on_click);
    bind_back(d, kName);
}

void on_close(qn_touch_dialog* d, void*) {
    auto* s = state_of<language_state>(d);
    if (s && s->confirmed) {
        // Whole rows give the index, so an offset of 60 is index 2. An unchanged language skips
        // both the store and the restart.
        const int32_t language = sys_data_language_from_index(s->offset / QN_WHEEL_ROW);
        if (language != get(SYS_DATA_LANGUAGE)) {
            sys_data_set(SYS_DATA_LANGUAGE, language);
            qn_activity_mng_go_player();
        }
    }
    free_state(s);
    d->user = 0;
}

}  // namespace

qn_touch_dialog* qn_settings_language_dialog_show(void*, qn_activity* activity) {
    // An index outside the three positions is pulled to the nearest end, so the starting offset is
    // 0, 30 or 60.
    const int32_t position = std::clamp(sys_data_language_to_index(get(SYS_DATA_LANGUAGE)), 0, kPositions - 1);
    auto* s = new (std::nothrow) language_state{position * QN_WHEEL_ROW, 0, 0, QN_WHEEL_ROW};
    return open(kName, activity, s, free_state, on_create, on_close);
}
