// The storage refresh request of the GUI services: parameter 19 of the system state thread
// makes that thread re-read the storage capacities on its next turn.
#include "quarn/sysdata/system_lister.h"

void qn_gui_request_storage_refresh(void) { system_lister_set(SYSTEM_LISTER_STORAGE_REFRESH, 1); }
