// INTERIM: the least the launcher needs of the recorder: its screen "vg_record_orlo" exists as
// an empty live view (never drawn), so a second tap finds it shown. The call is logged under the
// tag "interim". The recorder's own work replaces this file.
#include <cstring>

#include "app/recorder/recorder.h"
#include "quarn/activity/activity.h"

namespace {

constexpr const char* kScreen = "vg_record_orlo";

// Closing the screen by name (or the activity ending) removes the entry.
void destroy(void* activity) {
    qn_activity_remove_view(static_cast<qn_activity*>(activity), kScreen);
}

}  // namespace

void* qn_record_create(qn_activity* activity, const char* name) {
    qn_log_debug("interim", "qn_record_create %s\n", name);
    if (!activity) return nullptr;
    wmt_view_desc d{};
    d.name = strdup(kScreen);
    d.w = 360;
    d.h = 480;
    d.z = 200;
    wmt_view* view = d.name ? wmt_view_create(&d) : nullptr;
    if (!view) return nullptr;
    const qn_live_view entry = {view, 0, activity, destroy};
    qn_activity_register_view(activity, &entry);
    return view;
}

void* qn_record_operation_listview_create(qn_activity*, const char16_t*) {
    qn_log_debug("interim", "qn_record_operation_listview_create\n");
    return nullptr;
}
