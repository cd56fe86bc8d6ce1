// What the module tab bar's files share.
#pragma once

#include "app/tabbar/tabbar.h"

constexpr const char* QN_MODULE_BAR = "vg_module_label_orlo";

// The bar shown in the activity, or null.
qn_module_label* qn_module_label_shown(qn_activity* activity);
// The root and the six tab rows of the bar.
void qn_module_label_bind(qn_activity* activity);
