// What the launcher's files share.
#pragma once

#include "app/launcher/launcher.h"

// The eight launch rows, bound to the icons by name.
const qn_view_handler* qn_launcher_launch_table(void);
// Loads "<name>.view" of the current theme into the activity's layout: its path (freed by the
// caller), or null.
char* qn_launcher_layout(qn_activity* activity, const char* name);
// Takes a page's canvas, scene view, live entry and layout subtree away and frees its path.
void qn_launcher_close(qn_activity* activity, wmt_view* view, char* screen);
