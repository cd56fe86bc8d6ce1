// INTERIM: the bookmark menu a long press on the reader opens; the call is logged under the tag
// "interim". The bookmark list and dialogs replace this file.
#include "app/book/book.h"
#include "quarn/host/host.h"

void qn_bookmark_menu_dialog_show(qn_activity*) {
    qn_log_debug("interim", "qn_bookmark_menu_dialog_show\n");
}
