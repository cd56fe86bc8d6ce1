// The charge activity: the battery screen shown while the player charges switched off. It
// draws the battery image filled to the charge level with the level as "%d%%", checks level and
// power sources every 500 ms, and powers off as soon as neither charger nor USB power remains.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

int32_t qn_activity_charge_register(void);
int32_t qn_activity_charge_unregister(void);

// The battery screen: one per run of the activity.
struct qn_charge_view {
    intptr_t reserved0;
    wmt_view* scene_view;
    qn_activity* activity;
    qn_view* battery;  // "charge_iv_battery"
    intptr_t reserved1;
    qn_view* percent;  // "charge_tv_battery"
    int32_t level;     // the level last shown, -1 before the first
};

qn_charge_view* qn_charge_view_create(qn_activity* activity, const char* name);
// The battery screen's live-view destroy function: 0, -1 for none.
int32_t qn_charge_view_destroy(qn_charge_view* record);
// One check of level and power sources (the 500 ms timer's callback).
void qn_charge_tick(intptr_t id, void* record);
// Where the level comes from: the system state thread's parameter by default; tests set their
// own (null restores the default).
void qn_charge_set_level_source(int32_t (*source)(void));
