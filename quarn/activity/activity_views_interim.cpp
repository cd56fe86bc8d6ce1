// Finding a shown layer of an activity by name, as it stands before the activity keeps its list
// of live views: the layers shown are the views of the scene's current screen.
#include <cstring>

#include "quarn/activity/activity.h"

wmt_view* qn_activity_find_view(qn_activity* activity, const char* name) {
    if (!activity || !name || !activity->scene || !activity->scene->screen) return nullptr;
    for (wmt_list* n = activity->scene->screen->views; n; n = n->next) {
        auto* view = static_cast<wmt_view*>(n->item);
        if (view && view->name && std::strcmp(view->name, name) == 0) return view;
    }
    return nullptr;
}
