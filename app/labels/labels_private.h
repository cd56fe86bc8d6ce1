// What the label bar files share.
#pragma once

#include "app/labels/labels.h"

// Binds the tab gesture handlers to every tab view group of that label bar.
void qn_label_bind_tabs(qn_activity* activity, const char* bar);
