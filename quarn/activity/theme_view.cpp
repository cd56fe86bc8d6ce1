// Theme views: a page layout file of the current theme ("z:\layout\theme<N>\<file>") opened as
// one more layer of an activity, with its handlers bound by name. The layer's destroy function
// closes it again step by step (canvas, layer, live view, layout subtree), so an activity that
// closes the view by name, or ends, releases everything the open made.
#include <cstdio>
#include <cstring>

#include "quarn/activity/activity.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/layout/layout.h"

namespace {

constexpr int32_t kPathBytes = 260;
constexpr int32_t kNameBytes = 64;

void close_instance(void* instance) { qn_theme_close_view(static_cast<qn_theme_view*>(instance)); }

}  // namespace

qn_theme_view* qn_theme_open_view(qn_activity* activity, const char* file,
                                  const qn_view_handler* handlers, int32_t count) {
    if (!file || !activity) return nullptr;
    char path[kPathBytes];
    int n = std::snprintf(path, sizeof path, "z:\\layout\\theme%d\\%s",
                          int(sys_data_get(SYS_DATA_THEME)) + 1, file);
    if (n < 0 || n >= kPathBytes) return nullptr;
    auto* record = static_cast<qn_theme_view*>(qn_malloc(sizeof(qn_theme_view)));
    if (!record) return nullptr;
    std::memset(record, 0, sizeof *record);
    // A file that is missing or gives no view group must not open a second layer of the view
    // group loaded before it.
    void* newest = qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP);
    qn_layout_add_file(activity->layout, path, nullptr);
    if (qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) {
        qn_free(record);
        return nullptr;
    }
    wmt_view* view = qn_activity_create_view(activity, close_instance, record);
    if (!view) {
        qn_free(record);  // nobody else holds it
        return nullptr;
    }
    record->view = view;
    qn_activity_attach_view(activity, view);
    qn_canvas_create(&activity->canvases, view, 0, nullptr);
    qn_activity_bind_handlers(activity, handlers, count);
    return record;
}

int32_t qn_theme_close_view(qn_theme_view* record) {
    if (!record) return -1;
    char name[kNameBytes] = {};
    qn_activity* activity = nullptr;
    if (record->view) {
        std::snprintf(name, sizeof name, "%s", record->view->name ? record->view->name : "");
        activity = qn_activity_of(record->view);
    }
    qn_activity_take_down_layer(activity, name);
    qn_free(record);
    return 0;
}

void qn_activity_take_down_layer(qn_activity* activity, const char* name) {
    if (!activity || !name || !name[0]) return;
    qn_canvas_destroy(&activity->canvases, name);
    qn_activity_detach_view(activity, name);
    qn_activity_remove_view(activity, name);
    qn_layout_remove_viewgroup(activity->layout, name);
}
