// The now-playing plane's page: the layout file of its name, opened as a theme view (closing
// the view by name, or the activity ending, closes the page).
#include <cstdio>

#include "app/playing_plane/playing_plane.h"

void* qn_playing_plane_view_create(qn_activity* activity, const char* name) {
    if (!name) return nullptr;
    qn_log_debug("qn_playing_plane", "qn_playing_plane_view_create %s\n", name);
    char file[QN_VIEW_NAME_SIZE];
    std::snprintf(file, sizeof file, "%s.view", name);
    return activity && activity->layout ? qn_theme_open_view(activity, file, nullptr, 0) : nullptr;
}

wmt_view* qn_playing_plane_get_view(void* plane) {
    return plane ? static_cast<qn_theme_view*>(plane)->view : nullptr;
}

void qn_playing_plane_move(qn_activity* activity, const wmt_rect* rect, int32_t value,
                           uint32_t flags) {
    if (wmt_view* view = qn_activity_find_view(activity, "vg_playing_plane_orlo"))
        wmt_view_set_geometry(view, rect, value, flags);
}
