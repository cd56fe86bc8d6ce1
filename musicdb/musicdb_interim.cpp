// INTERIM: the least the start-up needs of the folder list tables (list tables dropped). Each
// call is logged under the tag "interim"; the list tables replace this file.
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
