// INTERIM: the least the start-up and the main activity need of the music database core: open
// and close, the information table emptied, list tables dropped, record positions. Each call is
// logged under the tag "interim"; the database core replaces this file.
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

int32_t qn_music_db_init(const char* mode, int32_t page_size, const char* path) {
    qn_log_debug("interim", "qn_music_db_init %s %d %s\n", mode, page_size, path);
    return 0;
}

void qn_music_db_close(void) { qn_log_debug("interim", "qn_music_db_close\n"); }

int32_t delete_table(int32_t which) {
    qn_log_debug("interim", "delete_table %d\n", which);
    return 0;
}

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
