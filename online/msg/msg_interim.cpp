// INTERIM: the dropping of the streaming lists' cached tables, logged under the tag "interim"
// until the streaming item lists come.
#include "online/msg/msg.h"
#include "quarn/host/host.h"

void qn_tidal_drop_list_tables(const char16_t* prefix) {
    qn_log_debug("interim", "qn_tidal_drop_list_tables %s\n",
                 prefix && prefix[0] == u'q' ? "qobuz" : "tidal");
}
