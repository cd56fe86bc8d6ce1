// Inside the USB screens: the services in force and the steps both screens share.
#pragma once

#include "app/usb/usb.h"

namespace qn_usb_impl {

const qn_usb_services& services();

struct click_binding {
    const char* view;
    qn_view_gesture_fn click;
};

// Adds the layout file `file` when `name` is a prefix of it, raises the root group "root" above
// every live view, makes its layer (live view with `destroy`), attaches it with a canvas, binds
// the clicks and a status bar. Fills view, screen and topbar; false (nothing left behind) when
// the layout or memory is missing.
bool open_layer(qn_activity* activity, const char* name, const char* file, const char* root,
                void* record, qn_live_destroy_fn destroy, const click_binding* clicks,
                size_t count, wmt_view** view, qn_screen_desc* screen, qn_topbar** topbar);
// Detaches the status bar and takes the layer down by its name.
void close_layer(qn_activity* activity, wmt_view* view, qn_topbar* topbar);
// Closes the settings title bars (and with them the lists) of the Bluetooth and DAC lists.
void close_setting_lists(qn_activity* activity);

}  // namespace qn_usb_impl
