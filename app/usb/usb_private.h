// Inside the USB screens: the services in force and the steps both screens share.
#pragma once

#include "app/usb/mode_layer.h"
#include "app/usb/usb.h"

namespace qn_usb_impl {

const qn_usb_services& services();

// Closes the settings title bars (and with them the lists) of the Bluetooth and DAC lists.
void close_setting_lists(qn_activity* activity);

}  // namespace qn_usb_impl
