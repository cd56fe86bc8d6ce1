// What the system dialogs reach below the settings store: the device's factory reset and the
// restart of the main activity after a theme switch. One replaceable table, so tests can put
// recorders in their place.
#pragma once

#include <cstdint>

struct qn_settings_dialogs_services {
    void (*restore)(int32_t remove_data);
    void (*restart_main)(void);
};

// Null restores the built-in table (the device service and the activity manager); an absent
// entry of a given table does nothing.
void qn_settings_dialogs_set_services(const qn_settings_dialogs_services* services);
const qn_settings_dialogs_services& qn_settings_dialogs_svc(void);
