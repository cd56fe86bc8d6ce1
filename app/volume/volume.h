// The volume overlay: the "volume" touch dialog laid over the screen for 2000 ms whenever the
// volume changes by key or knob; touching it holds it open, dragging it changes the volume.
// Theme 0 draws it as a fill scrolled with the finger, the other themes as a vertical bar with
// a knob. While it is open the pull menus are off and the library overlays are closed.
#pragma once

#include <cstdint>

#include "quarn/dialog/dialog.h"

// The overlay's own data, attached to the dialog while it is open.
struct qn_volume_data {
    intptr_t reserved;
    int32_t volume;  // SYS_DATA_VOLUME at opening
    int32_t theme;   // SYS_DATA_THEME at opening: 0 the fill form, else the bar form
};

// Opens "volume" for 2000 ms, or answers the open one unchanged; null when it cannot open.
qn_touch_dialog* qn_volume_dialog_show(int32_t unused, qn_activity* activity);
// Brings an open overlay up to the current volume and puts both pull menus back to rest.
void qn_volume_dialog_refresh(qn_activity* activity, qn_touch_dialog* dialog);
// The gesture row of the dialog's root view group: drag, fling, click (close), touch down
// (hold), touch up (2000 ms again) and scroll end.
extern const qn_view_gestures qn_volume_dialog_handlers;
// Registers the handlers with the dialog table (start-up).
void qn_volume_dialog_register(void);
// Fills the overlay's slots of the activity's hook table.
void qn_volume_dialog_fill_hooks(qn_activity_hooks* hooks);

// What the overlay asks of the device; tests put in fakes. Null restores the device layer.
struct qn_volume_device {
    int32_t (*output_device)(void);  // 1: a fixed-level output, whose volume cannot change
    int32_t (*set_volume)(int32_t left, int32_t right);
};
void qn_volume_set_device(const qn_volume_device* device);
