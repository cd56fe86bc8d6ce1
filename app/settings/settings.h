// The settings screens: the side menu with its icon strip, the screensaver and the shutdown
// countdowns.
#pragma once

#include <cstdint>

struct qn_activity;

void* qn_icon_create(qn_activity* activity, const char* name);
void* qn_settings_create(qn_activity* activity, const char* name);
void* qn_screensavers_create(qn_activity* activity, const char* name);
void* qn_power_save_shutdown_timer_dialog_show(void* view, qn_activity* activity);
void* qn_sleep_shutdown_timer_dialog_show(void* view, qn_activity* activity);
// The system settings list and the device information screen.
void qn_sys_set_listview_open(qn_activity* activity);
void* qn_about_dev_create(qn_activity* activity, const char* name);
// The settings pages as other screens reach them: the lock of a play setting on the current
// output (1: locked), the dialogs the quick toggles open, and the refresh of one value view of
// a page (each does nothing while its page is not open).
int32_t qn_play_settings_item_locked(int32_t item);
void qn_output_select_dialog_show(qn_activity* activity);
void qn_settings_replaygain_dialog_show(qn_activity* activity);
void qn_settings_sleep_time_dialog_show(qn_activity* activity);
void qn_settings_usb_mode_dialog_show(qn_activity* activity);
void qn_play_settings_refresh_item(qn_activity* activity, const char* name);
void qn_sys_settings_refresh_item(qn_activity* activity, const char* name);
void qn_net_settings_refresh_item(qn_activity* activity, const char* name);
// Places the side menu and the icon strip at their x beside the module tab bar (flags 1).
void qn_settings_set_geometry(qn_activity* activity, int32_t flags);
// The USB storage and USB DAC screens ("vg_usb_orlo", "vg_dac_orlo"), the close of a list page
// through its title bar, the user agreement buttons and the firmware update check.
void* qn_usb_create(qn_activity* activity, const char* name);
void* qn_dac_create(qn_activity* activity, const char* name);
void qn_set_sub_back_destroy(void* title_bar);
void* qn_eula_op_create(qn_activity* activity, const char* name);
void* qn_check_upgrade_dialog_show(void* unused, qn_activity* activity, int32_t mode);
