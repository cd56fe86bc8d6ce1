// What the list and the dialogs of the play settings share inside the module.
#pragma once

#include <cstdint>

#include "app/play_settings/play_settings.h"
#include "quarn/activity/view_walks.h"
#include "quarn/dialog/dialog.h"

namespace qn_play_set {

constexpr const char* kList = "vg_listview_play_set";
constexpr const char* kTexts = "play_settings.ini";

const qn_play_settings_services& svc();

int32_t get(uint32_t item);
// The text of `key` in `file` of the current language ("" when missing).
void text(const char* file, const char* key, char16_t* out, int32_t chars);
// printf of one number as 8-bit text, widened.
void number(const char* format, int32_t value, char16_t* out, int32_t chars);

// Opens a dialog by base name with no time-out; its elements are set up by `setup` (on create)
// and the list reloads when it closes. The open dialog of that name is answered as it is.
qn_touch_dialog* open_dialog(const char* base, qn_activity* activity,
                             void (*setup)(qn_touch_dialog* dialog));
// Binds a named view of the dialog's layout to `touch` (every touch event), with the dialog as
// the view's user data: the view, or null when the layout lacks it.
qn_view* bind(qn_touch_dialog* dialog, const char* name, const char* kind, qn_view_gesture_fn touch);
qn_touch_dialog* dialog_of(qn_view* view);
qn_view* find(qn_touch_dialog* dialog, const char* name, const char* kind);
// The back area "<base>_vg_back": pressed look, a click closes the dialog.
void bind_back(qn_touch_dialog* dialog, const char* base);
// Pressed look of a touched area: 1 for a click.
int32_t pressed(qn_view* view, wmt_view* layer, wmt_event* event);

}  // namespace qn_play_set
