// INTERIM: the least the player needs of the history table: each added song is logged under
// the tag "interim". The history's own work replaces this file.
#include "musicdb/musicdb.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

int32_t qn_update_history_table(const qn_media_record* record, int32_t limit) {
    char narrow[1040] = "";
    if (record) qn_utf16_to_utf8(record->path, narrow, sizeof narrow);
    qn_log_debug("interim", "qn_update_history_table %s %d quality=%d\n", narrow, limit,
                 record ? record->quality : 0);
    return 0;
}
