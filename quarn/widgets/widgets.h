// The widgets of the view toolkit: the view base every widget starts with, view groups, text
// views, image views and image buttons, number views, progress bars, load views and adjust
// bars. Each widget is a class of kind 5 in the class registry, registered by the GUI start-up
// through its register call and removed at shutdown. Other modules include only this header.
#pragma once

#include "quarn/widgets/adjust_bar.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/keyboard.h"
#include "quarn/widgets/loadview.h"
#include "quarn/widgets/numview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/ui_frame.h"
#include "quarn/widgets/view_base.h"
#include "quarn/widgets/viewgroup.h"
