// INTERIM: the playlist name-conflict dialog, the least the GUI messages need until its screen
// is built. Every call is logged under the tag "interim" (tests read the order from the log).
#include "app/music/music.h"
#include "quarn/host/host.h"

namespace {

void note(const char* what) { qn_log_debug("interim", "%s\n", what); }

}  // namespace

qn_touch_dialog* qn_repeat_name_op_dialog_show(void*, qn_activity*) {
    note("qn_repeat_name_op_dialog_show");
    return nullptr;
}
