// The view group `qn_viewgroup`: the widget that holds child views. Its record is the plain
// `qn_view` with a child list; it draws its background (image or colour) and, when highlighted,
// a translucent highlight over itself. Children are drawn after it by the activity's draw walk,
// in list order, and the touch and key walks visit them in the same order.
#pragma once

#include <cstdint>

#include "quarn/widgets/view_base.h"

int32_t qn_viewgroup_register(void);
// -5 (logged "Can't unload %d.") while view groups live.
int32_t qn_viewgroup_unregister(void);
int32_t qn_viewgroup_construct(void* object);
int32_t qn_viewgroup_destruct(void* object);

// Child list operations; the list never owns the children. 0, or -1 (logged) when refused.
int32_t view_add_view(qn_view* group, qn_view* child);
int32_t qn_viewgroup_insert_child(qn_view* group, int32_t index, qn_view* child);
int32_t qn_viewgroup_set_child(qn_view* group, int32_t index, qn_view* child);
// An index at or beyond the count removes nothing and still answers 0.
int32_t view_remove_view(qn_view* group, int32_t index);
// -1 without a message when the view is not a child.
int32_t qn_viewgroup_remove_child(qn_view* group, qn_view* child);
// 0, -6 for a group without list.
int32_t qn_viewgroup_clear_view(qn_view* group);
qn_view* qn_viewgroup_get_child(qn_view* group, int32_t index);
// The first direct child of that name; grandchildren are not searched.
qn_view* qn_viewgroup_find_child(qn_view* group, const char* name);
// Calls fn(view, argument) on the view and then on every descendant, parents first.
int32_t qn_viewgroup_walk(qn_view* view, void* argument, void (*fn)(qn_view*, void*));

void qn_viewgroup_draw(wmt_view* layer, qn_view* view, qn_canvas* canvas);
int32_t qn_viewgroup_draw_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                               const wmt_rect* rect);
