// The frame every setting dialog shares: opening by base name with a working-state record held
// in the dialog's user word, named views bound with the dialog as their user data, button
// presses, texts and marks, and the refresh of the settings page and list.
#pragma once

#include <cstdint>

#include "app/settings_dialogs/settings_dialogs.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"

namespace qn_set_dialog {

// A dialog opener by name: the settings screens' table and the menus that open dialogs on top.
using show_fn = qn_touch_dialog* (*)(void* view, qn_activity* activity);
struct named_opener {
    const char* name;
    show_fn show;
};

// What a state record is freed with when its dialog closes.
using state_free = void (*)(void* state);

// Opens the dialog (no time-out) with its working state as the user word, or answers the open
// one; the state is freed with `release` when it does not become the dialog's.
qn_touch_dialog* open(const char* name, qn_activity* activity, void* state, state_free release,
                      qn_touch_dialog_fn on_create, qn_touch_dialog_fn on_close,
                      qn_touch_dialog_fn on_period = nullptr);

// Writes a state word that the close callback reads: under the dialog's lock, because a close
// asked for just before may already be under way.
void set_locked(qn_touch_dialog* d, int32_t* word, int32_t value);

template <typename T>
T* state_of(qn_touch_dialog* d) {
    return d ? reinterpret_cast<T*>(d->user) : nullptr;
}

void close(qn_touch_dialog* d);

// Closes the dialog with a word of its state set first: the close callback, which runs on a
// later turn of the loop, reads it. Without a state only the close.
template <typename T>
void close_with(qn_touch_dialog* d, int32_t T::*word, int32_t value = 1) {
    if (T* s = state_of<T>(d)) set_locked(d, &(s->*word), value);
    close(d);
}

qn_activity* activity_of(qn_touch_dialog* d);
qn_touch_dialog* dialog_of(qn_view* view);
qn_view* find(qn_touch_dialog* d, const char* name, const char* kind);
qn_textview* text(qn_touch_dialog* d, const char* name);
qn_imageview* image(qn_touch_dialog* d, const char* name);
qn_progress_bar* slider(qn_touch_dialog* d, const char* name);

// Binds a view: the dialog as its user data and the touch handler. Null when the layout lacks it.
qn_view* bind(qn_touch_dialog* d, const char* name, const char* kind, qn_view_touch_fn on_touch);
// A button's press marks; 1 for its click.
int32_t button_clicked(wmt_view* layer, qn_view* view, wmt_event* event);
// Binds "<base>_vg_back": a click closes the dialog (or runs `on_click` when given).
void bind_back(qn_touch_dialog* d, const char* base, qn_view_touch_fn on_touch = nullptr);
int32_t close_on_click(wmt_view* layer, qn_view* view, wmt_event* event);

void redraw(qn_touch_dialog* d, qn_view* view);
void redraw_all(qn_touch_dialog* d);
// Writes printf(format, value) into the text view and redraws it when asked.
void set_number(qn_touch_dialog* d, const char* name, const char* format, int32_t value,
                bool draw = true);
void select(qn_touch_dialog* d, const char* name, int32_t picture, bool draw = true);

// The settings page's value view of that attribute, and the system settings list.
void refresh_attribute(qn_touch_dialog* d, const char* attribute);
void reload_list(qn_touch_dialog* d, void*);

int32_t get(uint32_t item);

}  // namespace qn_set_dialog
