// INTERIM: the least the start-up and the main activity need of library browsing; each call
// is logged under the tag "interim" (tests read the order from the log). Its own work replaces
// this file.
#include "app/browse/browse.h"
#include "quarn/host/host.h"

namespace {
int g_object;  // what the creators answer: an address that is never read
}  // namespace

void* qn_explorer_scan_create(const char* drive) {
    qn_log_debug("interim", "qn_explorer_scan_create %s\n", drive);
    return &g_object;
}

void qn_explorer_scan_destroy(void*) {
    qn_log_debug("interim", "qn_explorer_scan_destroy\n");
}

int32_t qn_find_next_album(int32_t, int32_t) { return -1; }
int32_t find_next_dir(const char16_t*, int32_t, int32_t) { return -1; }
