// INTERIM: the least the sliding of the library screens needs of the streaming search view; each
// call is logged under the tag "interim". Its own work replaces this file.
#include "app/search/search.h"
#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"

void qn_tidal_search_event(qn_activity*, const wmt_rect* rect, int32_t value, uint32_t flags) {
    qn_log_debug("interim", "qn_tidal_search_event %d %d 0x%x\n", rect ? rect->x : 0, value, flags);
}
