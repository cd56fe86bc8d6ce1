// The settings store's writers and the services that belong with the settings: item writes with
// their side effects, the start-up hand-over of the stored settings, the parameters of the system
// state thread, theme packages, the side files. Above the device
// services and the GUI fonts; the owners above (player, audio engine, link, equalizer, message
// thread) are reached through the hooks they install. Reads stay in `quarn/guiservices`.
#pragma once

#include <cstdint>

#include "quarn/guiservices/guiservices.h"
#include "quarn/sysdata/sys_data_hooks.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/sysdata/system_lister.h"

// Writes an item: checks the value for the item, stores it (a pointer item copies what `value`
// points to), performs the item's side effect and rewrites the settings file. A refused value
// or an item without a write stores nothing and does nothing, but the file is still written.
// Nothing at all without a record.
void sys_data_set(uint32_t item, intptr_t value);

// The level offset of equalizer preset 0..9; 0 for another preset or without a record.
int32_t sys_data_get_eq_level(int32_t preset);
// Stores a preset's level offset without saving (the equalizer screens save later).
void sys_data_set_eq_level(int32_t preset, int32_t value);
// `SYS_DATA_VOLUME`, or 0 without a record.
int32_t sys_data_get_volume(void);

// Start-up: the backlight, power-save and sleep settings to the system state thread; the sleep
// timer is switched off. Answers 0.
int32_t sys_data_apply_timers(void);
// Start-up: the stored settings to the device services, the player and the link; line out,
// Bluetooth output and receiver mode start off.
void sys_data_apply(void);
