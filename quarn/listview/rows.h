// The rows of a list on screen: row templates, the visible-row binder, row texts and the row
// covers that the list's cover loader delivers.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_listview;

// Asks the list's cover loader for the pictures of the rows on screen: 0, or -1 when the list
// has no cover loader or an argument is missing.
int32_t qn_listview_request_row_covers(qn_listview* listview, wmt_view* view);
// Timer 20: asks for the row covers of the running activity's top list view, then stops itself.
void qn_listview_cover_timer(intptr_t id, void* user_data);
