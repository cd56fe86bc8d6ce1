// The built-in services of the system dialogs and their replacement by tests.
#include "app/settings_dialogs/services.h"

#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/widgets/numview.h"

namespace {

const qn_settings_dialogs_services kBuiltIn = {
    .restore = system_if_restore,
    // Every screen is built again, from the new theme's layouts and pictures; the digits the
    // number views share are the old theme's until they are loaded again.
    .restart_main =
        [] {
            qn_numview_free_digits();
            qn_numview_load_digits();
            qn_activity_mng_start("qn_activity_main", "qn_activity_main");
        },
};

qn_settings_dialogs_services g_services = kBuiltIn;

}  // namespace

void qn_settings_dialogs_set_services(const qn_settings_dialogs_services* services) {
    g_services = services ? *services : kBuiltIn;
    if (!g_services.restore) g_services.restore = [](int32_t) {};
    if (!g_services.restart_main) g_services.restart_main = [] {};
}

const qn_settings_dialogs_services& qn_settings_dialogs_svc(void) { return g_services; }
