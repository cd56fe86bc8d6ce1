// INTERIM: the play settings list and its dialogs; each call is logged under the tag "interim".
#include "app/settings/settings.h"
#include "quarn/host/host.h"

int32_t qn_play_settings_item_locked(int32_t item) {
    qn_log_debug("interim", "qn_play_settings_item_locked %d\n", item);
    return 0;
}

void qn_output_select_dialog_show(qn_activity*) {
    qn_log_debug("interim", "qn_output_select_dialog_show\n");
}

void qn_settings_replaygain_dialog_show(qn_activity*) {
    qn_log_debug("interim", "qn_settings_replaygain_dialog_show\n");
}

void qn_play_settings_refresh_item(qn_activity*, const char* name) {
    qn_log_debug("interim", "qn_play_settings_refresh_item %s\n", name);
}
