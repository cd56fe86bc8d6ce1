// What the step counter's files share inside the module.
#pragma once

#include "app/steps/steps.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

inline constexpr const char* QN_STEP_ROOT = "vg_step_orlo";
inline constexpr const char* QN_STEP_LIST = "vg_listview_step";

// The dialog button pattern on a text view of the open dialog.
inline void qn_step_bind_button(qn_touch_dialog* d, const char* name, qn_touch_dialog_action act) {
    qn_touch_dialog_bind_button(d, name, "textview", act);
}
inline void qn_step_dialog_close(qn_touch_dialog* d) { qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE); }
