// INTERIM: list operations that need the scene views of the list layouts; logged under the tag
// "interim" until the list views draw through their layouts.
#include <cstring>
#include <memory>
#include <vector>

#include "quarn/host/host.h"
#include "quarn/graphics/graphics.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/registry.h"
#include "quarn/listview/rows.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"


void qn_listview_history_refresh(void) { qn_log_debug("interim", "qn_listview_history_refresh\n"); }

