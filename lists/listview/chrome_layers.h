// The layers a list page stacks over its list (title bar, scrollbar, A-Z view): each adds a
// layout file under a numbered name, shows its group in a layer of its own and takes that layer
// down by name when it goes.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_layout_viewgroup_node;
struct wmt_view;

struct qn_chrome_group {
    char suffix[16];  // "" for the first, "##<n>" for further copies
    char name[64];    // the group's name with the suffix
    qn_layout_viewgroup_node* node;
};

// Adds the theme's layout file `file` with the activity's next instance suffix of the group
// `base` (instance numbers from `instance_base`): true with *out filled, false (nothing left in
// the layout) when the file gives no such group.
bool qn_chrome_add_group(qn_activity* activity, const char* file, const char* base,
                         int32_t instance_base, char* path, qn_chrome_group* out);
// A layer made for the group goes on screen: attached, with its canvas.
void qn_chrome_show_layer(qn_activity* activity, wmt_view* layer);
// Takes the layer down: canvas, layer, live view and layout group of its name.
void qn_chrome_take_down(wmt_view* layer);
