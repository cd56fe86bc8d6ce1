// The volume overlay: the "volume" touch dialog laid over the screen for 2000 ms whenever the
// volume changes by key or knob; touching it holds it open, dragging it changes the volume.
// While it is open the pull menus are off and the library overlays are closed.
#pragma once

#include <cstdint>

#include "quarn/dialog/dialog.h"

// Opens "volume" for 2000 ms, or answers the open one unchanged; null when it cannot open.
qn_touch_dialog* qn_volume_dialog_show(int32_t unused, qn_activity* activity);
// Shows the current volume in the dialog's bar or text.
void qn_volume_dialog_refresh(qn_activity* activity, qn_touch_dialog* dialog);
// The gesture handlers of the dialog's root view group.
extern const qn_view_gestures qn_volume_dialog_handlers;
// Registers the handlers with the dialog table (start-up).
void qn_volume_dialog_register(void);
// Fills the overlay's slots of the activity's hook table.
void qn_volume_dialog_fill_hooks(qn_activity_hooks* hooks);
