// The load view `qn_loadview`: a busy indicator cycling through eight frame pictures (theme
// images 33 to 40), one step per call of its next_frame operation, typically from a software
// timer of the owning screen. It is hidden until its owner shows it.
#pragma once

#include <cstdint>

#include "quarn/widgets/view_base.h"

enum : int32_t {
    QN_LOADVIEW_FRAMES = 8,
    QN_LOADVIEW_FIRST_IMAGE = 33,
};

struct qn_loadview {
    qn_view base;
    int32_t frame;                          // 0 .. 7
    qn_bitmap* frames[QN_LOADVIEW_FRAMES];  // owned
    // Steps to the next frame (after 7 back to 0) and marks the view changed. The arguments fit
    // a software-timer callback: (timer id, user data = the view).
    void (*next_frame)(intptr_t unused, void* view);
};

int32_t qn_loadview_register(void);
int32_t qn_loadview_unregister(void);
