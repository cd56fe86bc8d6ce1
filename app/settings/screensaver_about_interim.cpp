// INTERIM: the screensaver and the device information page; each call is logged under the tag
// "interim".
#include "app/settings/settings.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_about_dev_create(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_about_dev_create %s\n", name);
    return &g_object;
}
