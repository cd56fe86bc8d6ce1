// The A-Z view over a list during a letter drag: one layer from "vg_listview_a_z.view" with the
// letter in its text view.
#include "lists/listview/a_z.h"

#include <cstdio>
#include <new>

#include "quarn/activity/activity.h"
#include "quarn/layout/layout.h"
#include "lists/listview/chrome_layers.h"
#include "lists/listview/scrollbar.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

namespace {

constexpr const char* kGroup = "vg_listview_a_z_orlo";

// Fits the typed destroy to the void pointer callback that qn_activity_create_view takes along
// with the record.
void destroy_live(void* instance) { qn_view_a_z_destroy(static_cast<struct qn_view_a_z*>(instance)); }

}  // namespace

// Builds in two stages, the layout group first and then the layer over it; a failure in either
// frees the record and returns null, so the caller never gets a half-built view.
struct qn_view_a_z* qn_view_a_z(qn_activity* a, const char* name, qn_listview_scrollbar* bar) {
    if (!a || !a->layout || !name) return nullptr;
    auto* v = new (std::nothrow) qn_view_a_z_record{};
    if (!v) return nullptr;
    std::snprintf(v->name, sizeof v->name, "view_a_z");
    v->owner = bar;
    char file[64];
    std::snprintf(file, sizeof file, "%s.view", name);
    qn_chrome_group made;
    if (!qn_chrome_add_group(a, file, kGroup, 0, v->path, &made)) {
        delete v;
        return nullptr;
    }
    v->group = made.node->view;
    v->letter = qn_viewgroup_find_child(v->group, "listview_tv_a_z");
    // A missing text view is only logged: the view still comes up, and qn_view_a_z_set_letter then
    // does nothing.
    if (!v->letter) qn_log_error("qn_view_a_z", "error: tv no exist\n");
    v->view = qn_activity_create_view(a, destroy_live, v);
    if (!v->view) {
        // Removal goes by the suffixed name, so another copy of the group keeps its place in the
        // layout.
        qn_layout_remove_viewgroup(a->layout, made.name);
        delete v;
        return nullptr;
    }
    qn_chrome_show_layer(a, v->view);
    return v;
}

void qn_view_a_z_show(struct qn_view_a_z* v, int32_t hidden) {
    // Any nonzero value counts as 1, so a repeated state returns here without a redraw.
    if (!v || !v->group || v->group->hidden == (hidden ? 1 : 0)) return;
    qn_view_set_hidden(v->group, hidden ? 1 : 0);
    qn_view_invalidate(v->view, v->group);
}

void qn_view_a_z_set_letter(struct qn_view_a_z* v, int32_t letter) {
    if (!v || !v->letter) return;
    // Keeps the low byte only: 0x41 and 0x141 both give "A", and 0 gives an empty text.
    const char16_t text[2] = {char16_t(letter & 0xFF), 0};
    auto* tv = reinterpret_cast<qn_textview*>(v->letter);
    tv->set_text(tv, text);
    qn_view_invalidate(v->view, v->letter);
}

void qn_view_a_z_destroy(struct qn_view_a_z* v) {
    if (!v) return;
    // Clears the scrollbar's pointer only while it still names this view, so a successor stays
    // linked.
    if (v->owner && v->owner->a_z == v) v->owner->a_z = nullptr;
    qn_chrome_take_down(v->view);
    delete v;
}
