// Full-screen pages opened from a layout file of the current theme as a live layer with its
// own destroy function, a canvas, bound handlers and a status bar: what the USB screens and the
// Wi-Fi song transfer screen share. GUI thread only.
#pragma once

#include <cstddef>

#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_topbar;

struct qn_mode_click {
    const char* view;
    qn_view_gesture_fn click;
};

// What a page is made of; `screen.handler.handlers` holds the root group's gestures.
struct qn_mode_layer {
    wmt_view* view;
    qn_screen_desc screen;  // layout path and root handler record
    qn_topbar* topbar;
};

// Adds the layout file `file` when `name` is a prefix of it; with `raise` the root group
// `root` goes one above every live view. Makes the layer (a live view with `destroy`), attaches
// it with a canvas, binds the root's gestures and the clicks, and attaches a status bar. False,
// with nothing left behind, when the layout or memory is missing.
bool qn_mode_layer_open(qn_activity* activity, const char* name, const char* file,
                        const char* root, bool raise, void* record, qn_live_destroy_fn destroy,
                        const qn_mode_click* clicks, size_t count, qn_mode_layer* layer);
// Detaches the status bar and takes the layer down by its name.
void qn_mode_layer_close(qn_activity* activity, qn_mode_layer* layer);
