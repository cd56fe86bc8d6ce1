// The history list learns of a song the player added to it. The player reports from its own
// thread, so the look at the running activity's lists happens on the GUI thread: the history
// list opens when no list is on top and it is the label bars' selected tab, or reloads by name
// when it is the list on top.
#include <cstdint>
#include <cstring>

#include "quarn/guiservices/gui_msg.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"

namespace {

constexpr char kHistoryList[] = "vg_listview_history";
constexpr intptr_t kReloadByName = 4;

void refresh_on_gui(intptr_t) {
    qn_activity* a = qn_listview_running_activity();
    if (!a) return;
    qn_listview* top = nullptr;
    qn_activity_top_listview(a, &top);
    if (!top) {
        qn_listview_create_if_tab(a, kHistoryList, u"history");
    } else if (std::strcmp(top->name, kHistoryList) == 0) {
        qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_SECOND, top->name, kReloadByName);
    }
}

}  // namespace

int32_t qn_listview_history_refresh(void) {
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&refresh_on_gui), 0);
    return 0;
}
