// The streaming search view of the library screens.
#pragma once

#include <cstdint>

struct qn_activity;
struct wmt_rect;

// Moves the search view with the library screens (wmt_view_set_geometry value and flags).
void qn_tidal_search_event(qn_activity* activity, const wmt_rect* rect, int32_t value,
                           uint32_t flags);
