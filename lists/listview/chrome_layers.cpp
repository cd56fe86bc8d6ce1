// The numbered layout groups and layers of the list pages' title bar, scrollbar and A-Z view.
#include "lists/listview/chrome_layers.h"

#include <cstdio>

#include "quarn/activity/activity.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/sysdata/sys_data_side.h"

// The suffix is chosen before the file is added, because the same suffix must both number the
// added group and form the name it is looked up by.
bool qn_chrome_add_group(qn_activity* a, const char* file, const char* base, int32_t instance_base,
                         char* path, qn_chrome_group* out) {
    if (!a || !a->layout || !file || !base || !path || !out) return false;
    *out = {};
    if (sys_data_layout_path(path, file) == 0) return false;
    qn_activity_next_instance(a, base, instance_base, out->suffix);
    // For example, base "vg_listview_a_z_orlo" with suffix "##1" gives "vg_listview_a_z_orlo##1";
    // the first copy keeps the bare base name.
    std::snprintf(out->name, sizeof out->name, "%s%s", base, out->suffix);
    qn_layout_add_file(a->layout, path, out->suffix[0] ? out->suffix : nullptr);
    out->node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, out->name, QN_LAYOUT_KIND_VIEWGROUP));
    if (out->node && out->node->view) return true;
    // Undoes the add when the lookup found no node or a node without a view.
    qn_layout_remove_viewgroup(a->layout, out->name);
    return false;
}

void qn_chrome_show_layer(qn_activity* a, wmt_view* layer) {
    qn_activity_attach_view(a, layer);
    qn_canvas_create(&a->canvases, layer, 0, nullptr);
}

void qn_chrome_take_down(wmt_view* layer) {
    if (!layer || !layer->name) return;
    char name[64];
    // The name belongs to the layer being taken down, so the call gets a copy that outlives it.
    std::snprintf(name, sizeof name, "%s", layer->name);
    qn_activity_take_down_layer(qn_activity_of(layer), name);
}
