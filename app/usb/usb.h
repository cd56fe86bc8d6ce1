// The two screens of the USB cable to a computer. The USB storage screen "vg_usb_orlo" stands
// while the computer uses the card: playback stops, only a back icon is offered. The USB DAC
// screen "vg_dac_orlo" stands while the player is the computer's sound card: it shows the
// incoming stream's rate, keeps the player awake and offers an exit and a one-row settings list
// "vg_listview_dac_set". The GUI messages open both by mode-screen name ("usb", "dac") through
// qn_usb_create and qn_dac_create (declared with the settings screens). GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/settings/settings.h"
#include "app/usb/mode_layer.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_usb_screen {
    qn_activity* activity;
    qn_mode_layer layer;  // the page, its handlers and its status bar
};

struct qn_dac_screen {
    qn_activity* activity;
    qn_mode_layer layer;
    int32_t last_rate;  // the rate shown last; -1 before the first refresh
    int32_t usb_state;  // of qn_gui_usb_state: 0 connected, 1 or 2 removed
};

enum : intptr_t { QN_DAC_TIMER_ID = 24 };
enum : uint32_t { QN_DAC_REFRESH_MS = 500, QN_USB_LIST_TIMER_MS = 2200 };

// The live-view destroy functions: 0, or -1 for null.
int32_t qn_usb_destroy(qn_usb_screen* screen);
int32_t qn_dac_destroy(qn_dac_screen* screen);
// 1 while the USB DAC screen is open (the status bar reads it), else 0.
int32_t qn_dac_is_active(void);
// One refresh of the DAC screen (what timer 24 runs every 500 ms).
void qn_dac_refresh(qn_dac_screen* screen);
// The stream format text for a rate in Hz: "44.1KHz/24Bits", "2822.4KHz/1Bit", "0.0KHz/0Bit".
void qn_dac_rate_text(int32_t rate, char* out, size_t size);
// Fills the slots of the DAC settings list (start-up).
void qn_usb_install(void);

// What the screens ask of the device and the player; tests put in fakes (null entries keep the
// real ones). Null restores them all.
struct qn_usb_services {
    int32_t (*audio_input_rate)(int32_t unused);  // Hz, 0 without a stream
    int32_t (*backlight_status)(void);
    int32_t (*connect_usb_dac)(void);
    int32_t (*disconnect_usb_dac)(void);
    int32_t (*usb_set_detached)(void);
    void (*player_stop_and_clear)(void);
};
void qn_usb_set_services(const qn_usb_services* services);
