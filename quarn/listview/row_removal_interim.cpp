// INTERIM: row removal answers "nothing removed" until the removal code lands.
#include "quarn/listview/song_ops.h"

int32_t qn_listview_item_is_playing(const qn_media_record*) { return 0; }
int32_t qn_listview_remove_song(const qn_media_record* record) { return record ? 0 : -1; }
int32_t qn_listview_delete_item(qn_listview*, const qn_media_record*, int32_t) { return 0; }
int32_t qn_listview_delete_selected(qn_listview*, qn_touch_dialog*, int32_t) { return 0; }
int32_t qn_listview_refresh_after_delete(qn_listview*) { return 0; }
int32_t qn_listview_is_empty(qn_listview*) { return 1; }
