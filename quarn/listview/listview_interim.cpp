// INTERIM: list operations that need the scene views of the list layouts; logged under the tag
// "interim" until the list views draw through their layouts.
#include <cstring>
#include <memory>
#include <vector>

#include "quarn/host/host.h"
#include "quarn/graphics/graphics.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/registry.h"
#include "quarn/listview/rows.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"

void qn_language_listview_open(qn_activity*) {
    qn_log_debug("interim", "qn_language_listview_open\n");
}

void qn_listview_history_refresh(void) { qn_log_debug("interim", "qn_listview_history_refresh\n"); }

// INTERIM until rows draw their covers.
int32_t qn_listview_request_row_covers(qn_listview*, wmt_view*) {
    qn_log_debug("interim", "qn_listview_request_row_covers\n");
    return -1;
}

void qn_listview_cover_timer(intptr_t id, void*) {
    qn_log_debug("interim", "qn_listview_cover_timer\n");
    qn_timer_kill(id);
}
