// State of the dialog list shared by its files: the list of dialog pointers, the base tick of
// timer 12 and the module-wide ended flag. GUI thread only, so nothing is locked.
#pragma once

#include <vector>

#include "quarn/window/window.h"

namespace qn_dialogs {

constexpr const char* kTag = "qn_dialog";

struct list_state {
    qn_list* list = nullptr;  // qn_window_dialog pointers
    int32_t next_id = QN_DIALOG_FIRST_ID;
    int32_t base_tick = 0;  // the current period of timer 12
    int32_t ended = 0;      // some listed dialog is marked ended
};

list_state& state();

// The listed dialogs, in list order (a copy, so callers may change the list while walking it).
std::vector<qn_window_dialog*> listed();
// Takes the dialog out of the list when it is there.
void unlist(qn_window_dialog* dialog);
// Unlists the dialog and destroys it through the class registry.
void destroy(qn_window_dialog* dialog);

}  // namespace qn_dialogs
