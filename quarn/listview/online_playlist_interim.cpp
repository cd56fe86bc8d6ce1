// INTERIM: the streaming services' playlist choice is not built yet; the call is logged under
// the tag "interim" and opens nothing. Its own work replaces this file.
#include "quarn/host/host.h"
#include "quarn/listview/listview.h"

void qn_listview_open_online_playlist(qn_activity*, const qn_media_record* record,
                                      const char16_t* key) {
    qn_log_debug("interim", "qn_listview_open_online_playlist %d %d\n", record ? 1 : 0,
                 key ? 1 : 0);
}
