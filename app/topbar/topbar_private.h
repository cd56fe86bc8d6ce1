// What the status bar's files share: the item sources, the live-view walk, the relayout and
// the draw hooks.
#pragma once

#include <functional>

#include "app/topbar/topbar.h"

// Calls `visit` for every live view of the activity, oldest first, under the live-view lock;
// `visit` answers true to stop the walk.
void qn_topbar_walk_live(qn_activity* activity, const std::function<bool(qn_live_view&)>& visit);

// Places the icons of the bar left to right after the volume and the network icon left of the
// battery.
void qn_topbar_relayout(qn_topbar* bar);
// The volume rule alone; redraws the bar when the number changed.
void qn_topbar_refresh_volume(qn_topbar* bar);

// Draw hooks of the background view group and the battery view.
int32_t qn_topbar_draw_bg_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                               const wmt_rect* rect);
int32_t qn_topbar_draw_battery_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                    const wmt_rect* rect);
void qn_topbar_draw_battery(wmt_view* layer, qn_view* view, qn_canvas* canvas);
// Layout image n of an image view: its pictures, then from 8 on its focus pictures.
qn_bitmap* qn_topbar_layout_image(qn_view* view, int32_t n);
