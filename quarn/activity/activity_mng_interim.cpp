// The activity manager's query as it stands before activities exist: nothing runs yet, so the
// services below (window lock, canvas lock, the text and theme users) see no current activity.
#include "quarn/activity/activity.h"

qn_activity* qn_activity_mng_current(void) { return nullptr; }
