// What the library screens share: the one-row screen lookup and the pressed look of a row.
#pragma once

#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

// A heap copy of the screen row of `file` (full layout path, the root view group with its
// gestures) when `file` begins with `name`, else null.
qn_screen_desc* qn_library_screen(const char* file, const char* root, const char* name,
                                  const qn_view_gestures& gestures);
int32_t qn_library_answer_0(qn_view* view, wmt_view* layer, wmt_event* event);
// Sets or clears the row's pressed look and redraws it.
void qn_library_press(qn_view* view, wmt_view* layer, uint8_t on);
