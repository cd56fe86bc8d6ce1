// The shared frame of the setting dialogs. The working state becomes the dialog's user word
// before the dialog's own on-create runs, so every callback, the period included, finds it.
#include "app/settings_dialogs/frame.h"

#include <cstdio>

#include "app/settings/settings.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"

namespace qn_set_dialog {

namespace {

// Opens a setting dialog by name and hands its working state over, then offers the small helpers
// its callbacks are written with. A handler gets from its view to the dialog through the view's
// user data, and from the dialog to the state through the user word. Views are found by name in
// the layout of the dialog's activity, and the helpers that change or redraw them do nothing when
// one is missing. The user word and words written by set_locked change under the dialog's lock.
constexpr const char* kList = "vg_listview_sys_set";

// Carries the state and the dialog's own on-create through the single create_data pointer. It
// lives on the stack of open, so nothing may keep a pointer to it.
struct open_request {
    void* state;
    qn_touch_dialog_fn on_create;
};

void create_trampoline(qn_touch_dialog* d, void* data) {
    const auto* r = static_cast<const open_request*>(data);
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    d->user = reinterpret_cast<intptr_t>(r->state);
    qn_mutex_unlock(d->lock);
    if (r->on_create) r->on_create(d, r->state);
}

}  // namespace

// Takes over the state in every case. If the dialog is already open or can't be shown, the state
// is released here; otherwise it belongs to the dialog, and on_close has to free it. A caller must
// not touch the state afterwards.
qn_touch_dialog* open(const char* name, qn_activity* activity, void* state, state_free release,
                      qn_touch_dialog_fn on_create, qn_touch_dialog_fn on_close,
                      qn_touch_dialog_fn on_period) {
    qn_touch_dialog* d = nullptr;
    // One dialog per name: a second request returns the open one, which keeps its own state and
    // callbacks.
    if (qn_touch_dialog_find(name, &d) == 1) {
        if (state && release) release(state);
        return d;
    }
    open_request request{state, on_create};
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = create_trampoline;
    callbacks.create_data = &request;
    callbacks.on_close = on_close;
    callbacks.on_period = on_period;
    d = qn_touch_dialog_show_ex(name, 0, activity, 0, &callbacks);
    if (!d) {
        if (state && release) release(state);
        return nullptr;
    }
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    d->create_data = nullptr;  // the request lived on this stack
    // Fills the word only if it is still 0, so a value already put there is kept.
    if (d->user == 0) d->user = reinterpret_cast<intptr_t>(state);
    qn_mutex_unlock(d->lock);
    return d;
}

void set_locked(qn_touch_dialog* d, int32_t* word, int32_t value) {
    if (!d || !word) return;
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    *word = value;
    qn_mutex_unlock(d->lock);
}

// Prefers the activity that the scene view belongs to and falls back to the one recorded in the
// dialog. All view lookups go through this choice.
qn_activity* activity_of(qn_touch_dialog* d) {
    if (!d) return nullptr;
    qn_activity* a = d->scene_view ? qn_activity_of(d->scene_view) : nullptr;
    return a ? a : d->activity;
}

qn_touch_dialog* dialog_of(qn_view* view) {
    return view ? static_cast<qn_touch_dialog*>(qn_view_get_user_data(view)) : nullptr;
}

// Yields null if the dialog, its activity or the layout is missing, so callers need a single
// check.
qn_view* find(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = activity_of(d);
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

// The cast is valid only because the lookup asks for the matching kind; image and slider work the
// same way.
qn_textview* text(qn_touch_dialog* d, const char* name) {
    return reinterpret_cast<qn_textview*>(find(d, name, QN_LAYOUT_KIND_TEXTVIEW));
}

qn_imageview* image(qn_touch_dialog* d, const char* name) {
    return reinterpret_cast<qn_imageview*>(find(d, name, QN_LAYOUT_KIND_IMAGEVIEW));
}

qn_progress_bar* slider(qn_touch_dialog* d, const char* name) {
    return reinterpret_cast<qn_progress_bar*>(find(d, name, QN_LAYOUT_KIND_PROGRESS_BAR));
}

// The dialog pointer goes in before the handler, so a touch that reaches the handler can already
// find its dialog. Returns null if the layout has no such view.
qn_view* bind(qn_touch_dialog* d, const char* name, const char* kind, qn_view_touch_fn on_touch) {
    qn_view* v = find(d, name, kind);
    if (!v) return nullptr;
    qn_view_set_user_data(v, d);
    qn_view_set_on_touch(v, on_touch);
    return v;
}

int32_t button_clicked(wmt_view* layer, qn_view* view, wmt_event* event) {
    return qn_touch_dialog_row_press(layer, view, event);
}

int32_t close_on_click(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (button_clicked(layer, view, event)) close(dialog_of(view));
    return 1;
}

// Builds the view name from the base: "settings_clock" gives "settings_clock_vg_back". Without a
// handler of its own, the area just closes the dialog.
void bind_back(qn_touch_dialog* d, const char* base, qn_view_touch_fn on_touch) {
    char name[QN_VIEW_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s_vg_back", base);
    bind(d, name, QN_LAYOUT_KIND_VIEWGROUP, on_touch ? on_touch : close_on_click);
}

void redraw(qn_touch_dialog* d, qn_view* view) {
    if (d && d->scene_view && view) qn_view_invalidate(d->scene_view, view);
}

// Uses the canvas origin and size when there is a canvas, else the whole scene view from 0,0.
void redraw_all(qn_touch_dialog* d) {
    if (!d || !d->scene_view) return;
    const wmt_rect all = d->canvas ? wmt_rect{d->canvas->origin_x, d->canvas->origin_y,
                                              d->canvas->width, d->canvas->height}
                                   : wmt_rect{0, 0, d->scene_view->w, d->scene_view->h};
    qn_view_invalidate_rect(d->scene_view, &all, 0);
}

// The format must take exactly one int. The text is cut to 31 characters, then widened to UTF-16
// for the view. Pass draw as false while the dialog is being created or when the caller redraws by
// itself.
void set_number(qn_touch_dialog* d, const char* name, const char* format, int32_t value, bool draw) {
    qn_textview* tv = text(d, name);
    if (!tv) return;
    char digits[32];
    std::snprintf(digits, sizeof digits, format, value);
    char16_t wide[32] = {};
    qn_utf8_to_utf16(digits, wide, 32);
    tv->set_text(tv, wide);
    if (draw) redraw(d, &tv->base);
}

void select(qn_touch_dialog* d, const char* name, int32_t picture, bool draw) {
    qn_imageview* iv = image(d, name);
    if (!iv) return;
    iv->select(iv, picture);
    if (draw) redraw(d, &iv->base);
}

void refresh_attribute(qn_touch_dialog* d, const char* attribute) {
    if (qn_activity* a = activity_of(d)) qn_sys_settings_refresh_item(a, attribute);
}

// Has the shape of a close callback, so a dialog without a state can pass it straight to open as
// on_close.
void reload_list(qn_touch_dialog* d, void*) {
    if (qn_activity* a = activity_of(d)) qn_listview_refresh(a, kList);
}

int32_t get(uint32_t item) { return int32_t(sys_data_get(item)); }

// Only asks for the close. Saving, freeing the state and clearing the user word are left to the
// dialog's on_close.
void close(qn_touch_dialog* d) {
    if (d) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

}  // namespace qn_set_dialog
