// INTERIM: the least the start-up and the main activity need of the folder list tables (list
// tables dropped) and of the record positions. Each call is logged under the tag "interim"; the
// list tables and the paged reads replace this file.
#include "musicdb/musicdb.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

void note_text(const char* what, const char16_t* text) {
    char narrow[1040] = "";
    if (text) qn_utf16_to_utf8(text, narrow, sizeof narrow);
    qn_log_debug("interim", "%s %s\n", what, narrow);
}

}  // namespace

void qn_drop_list_tables_except(const char16_t* key) {
    note_text("qn_drop_list_tables_except", key);
}

int32_t qn_get_record_position(const char16_t* key, const qn_media_record* record) {
    char name[1040] = "", path[1040] = "";
    qn_utf16_to_utf8(record->name, name, sizeof name);
    qn_utf16_to_utf8(record->path, path, sizeof path);
    char narrow[1040] = "";
    qn_utf16_to_utf8(key, narrow, sizeof narrow);
    qn_log_debug("interim", "qn_get_record_position %s name=%s path=%s cue=%d\n", narrow, name,
                 path, record->cue_id);
    return 0;
}
