// The playlist picker of a streaming track: the user's own playlists of the track's service,
// opened over the current lists with a copy of the track, which the picker's add job hands to
// the service.
#include <cstring>
#include <string_view>

#include "quarn/host/host.h"
#include "quarn/listview/library_lists.h"
#include "quarn/listview/listview.h"

void qn_listview_open_online_playlist(qn_activity* activity, const qn_media_record* record,
                                      const char16_t* key) {
    if (!activity || !record || !key) return;
    const bool qobuz = std::u16string_view(key).find(u"qobuz_") != std::u16string_view::npos;
    const char16_t* picker_key =
        qobuz ? u"qobuz_collect_playlist##_tracks" : u"tidal_collect_playlist##_tracks";
    if (qn_activity_has_listview_key(activity, picker_key)) return;
    qn_listview* lv = qn_listview_create(
        activity, qobuz ? "vg_listview_qobuz_item##60" : "vg_listview_tidal_item##60", picker_key);
    if (!lv) return;
    auto* copy = static_cast<qn_media_record*>(qn_malloc(sizeof(qn_media_record)));
    if (copy) std::memcpy(copy, record, sizeof *copy);
    lv->user_data = copy;
}
