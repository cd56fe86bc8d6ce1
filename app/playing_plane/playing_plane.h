// The now-playing plane: the page of player mode that holds the now-playing screen and carries
// the status bar. For now it is its empty page "vg_playing_plane_orlo", placed one screen to the
// right of the library screens (its horizontal scroll range says how far the main activity
// slides to bring it into view); the cover, progress, keys and song pages fill it later.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"

// The plane object (its page opened as a theme view), or null.
void* qn_playing_plane_view_create(qn_activity* activity, const char* name);
// The plane's scene view, or null for a null plane.
wmt_view* qn_playing_plane_get_view(void* plane);
// wmt_view_set_geometry on "vg_playing_plane_orlo" when it is shown.
void qn_playing_plane_move(qn_activity* activity, const wmt_rect* rect, int32_t value,
                           uint32_t flags);
