// INTERIM: the confirmations, the add-to-playlist list and the multi-select bar open nothing
// until their code lands.
#include "quarn/listview/song_ops.h"

qn_touch_dialog* qn_remove_confirm_show(qn_activity*, qn_listview*, const qn_media_record*) {
    return nullptr;
}
qn_touch_dialog* qn_remove_selected_confirm_show(qn_activity*, void*, const char*) {
    return nullptr;
}
int32_t qn_add_m3u_listview_open(qn_activity*) { return 0; }
qn_listview_mult_menu* qn_listview_mult_menu_create(qn_activity*, const char*, qn_listview*) {
    return nullptr;
}
void qn_listview_mult_menu_destroy(qn_listview_mult_menu*) {}
int32_t qn_listview_has_selection(qn_listview*) { return 0; }
void qn_listview_select_all(qn_listview*, int32_t) {}
