// The title bar of every settings page: a back arrow, a title, a text at the right and an
// optional settings icon, stacked 10 above the page it belongs to (its owner). Destroying the
// bar closes the owner first, so back, a sideways swipe and closing the bar by name all end the
// page the same way.
#include <cstdio>
#include <cstring>

#include "app/settings/settings.h"
#include "app/settings/settings_private.h"
#include "app/topbar/topbar.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

// Creates, tracks and tears down the bar above a settings page. qn_set_sub_back_create loads the
// layout, makes the layer, hangs the record on the root and child views as user data and enters it
// in g_live. Clicks get back to the record through that user data, while list pages find their bar
// in g_live by activity and owner name. Closing ends in qn_set_sub_back_destroy, which drops the
// entry, closes the owner, detaches the topbar, takes the layer down and frees the record, so the
// pointer must not be used afterwards.
struct qn_set_sub_back {
    wmt_view* view;
    qn_screen_layout layout;  // path and this instance's own copy of the group's binding
    qn_activity* activity;
    qn_topbar* topbar;
    char owner[QN_SETTINGS_NAME_BYTES];
    qn_view* children[3];  // title, attr, settings icon
};

namespace {

constexpr const char* kGroup = "vg_set_sub_back_orlo";
constexpr const char* kLayouts[] = {"orlo_set_sub_back.view"};
constexpr const char* kChildNames[] = {"set_sub_back_iv_back", "set_sub_back_iv_set",
                                       "set_sub_back_tv_attr"};

int32_t on_back(qn_view* view, wmt_view* layer, wmt_event*);
int32_t on_settings(qn_view* view, wmt_view* layer, wmt_event*);
int32_t on_attr(qn_view* view, wmt_view* layer, wmt_event*);

// One table for every instance: its names carry the suffix of the bar being created.
qn_view_handler g_children[3];
constexpr qn_view_gesture_fn kChildClicks[] = {on_back, on_settings, on_attr};

qn_set_sub_back* record_of(wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !a->layout || !layer->name) return nullptr;
    // The search uses the layer's own name rather than kGroup, so a numbered bar finds its own
    // record.
    qn_view* group = qn_layout_find_view(a->layout, layer->name, QN_LAYOUT_KIND_VIEWGROUP);
    return group ? static_cast<qn_set_sub_back*>(group->user_data) : nullptr;
}

void destroy_live(void* instance) { qn_set_sub_back_destroy(instance); }

// The live bars, so that a list page finds its own (GUI thread only).
constexpr int32_t kMaxBars = 16;
// A bar is entered as the last step of create and removed as the first step of destroy, so an
// entry is a fully built bar. Null marks a free slot.
qn_set_sub_back* g_live[kMaxBars];

void remember(qn_set_sub_back* bar) {
    for (qn_set_sub_back*& slot : g_live)
        if (!slot) {
            slot = bar;
            return;
        }
}

void forget(qn_set_sub_back* bar) {
    for (qn_set_sub_back*& slot : g_live)
        if (slot == bar) slot = nullptr;
}

// Does nothing unless the group is in the layout and has a record as its user data.
void close_named(qn_activity* a, const char* group) {
    qn_view* view = a && a->layout ? qn_layout_find_view(a->layout, group, QN_LAYOUT_KIND_VIEWGROUP)
                                   : nullptr;
    if (view && view->user_data) qn_activity_close_view(a, group);
}

int32_t on_back(qn_view*, wmt_view* layer, wmt_event*) {
    if (!qn_settings_scroll_finished(layer)) return -1;
    qn_set_sub_back* bar = record_of(layer);
    if (!bar) return 1;
    // Pages whose name entry screen lies over them take it down with them.
    if (std::strcmp(bar->owner, "vg_listview_add_m3u") == 0)
        close_named(bar->activity, "vg_playlist_name_orlo");
    else if (std::strcmp(bar->owner, "vg_listview_tune_save") == 0)
        close_named(bar->activity, "vg_vsef_name_orlo");
    // This comes last because bar, with its owner and activity, is gone afterwards.
    qn_set_sub_back_destroy(bar);
    return 1;
}

// The record comes from the icon's user data, which create sets when the bar has an owner. A
// hidden icon, an unset hook or an owner other than the step or book list makes the tap do
// nothing.
int32_t on_settings(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!qn_settings_scroll_finished(layer)) return -1;
    auto* bar = view ? static_cast<qn_set_sub_back*>(view->user_data) : nullptr;
    if (!bar || view->hidden) return 1;
    const qn_settings_hooks& h = qn_settings_hooks_get();
    if (std::strcmp(bar->owner, "vg_listview_step") == 0 && h.step_date_dialog)
        h.step_date_dialog(bar->activity);
    else if (std::strcmp(bar->owner, "vg_listview_book") == 0 && h.book_setting_dialog)
        h.book_setting_dialog(bar->activity);
    return 1;
}

int32_t on_attr(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!qn_settings_scroll_finished(layer)) return -1;
    auto* bar = view ? static_cast<qn_set_sub_back*>(view->user_data) : nullptr;
    if (!bar || view->hidden) return 1;
    auto* tv = reinterpret_cast<qn_textview*>(view);
    const char16_t* text = tv->text;
    if (!text || !text[0]) return 1;
    // list stays null when the owner is not found as a list view; the percent dialog is handed the
    // list, so it is then not shown.
    qn_listview* list = nullptr;
    qn_activity_find_listview(bar->activity, bar->owner, &list);
    const qn_settings_hooks& h = qn_settings_hooks_get();
    if (list && std::strcmp(bar->owner, "vg_listview_book") == 0 && h.book_percent_dialog)
        h.book_percent_dialog(bar->activity, list);
    return 1;
}

// Replaces an instance suffix instead of adding a second one: "row##2" with the suffix "##3" gives
// "row##3", and with an empty suffix "row".
void with_suffix(char* out, size_t size, const char* name, const char* suffix) {
    char base[QN_SETTINGS_NAME_BYTES];
    std::snprintf(base, sizeof base, "%s", name);
    if (char* hash = std::strstr(base, "##")) *hash = 0;
    std::snprintf(out, size, "%s%s", base, suffix);
}

qn_view* child_named(qn_view* group, const char* name, const char* suffix) {
    char full[QN_SETTINGS_NAME_BYTES];
    with_suffix(full, sizeof full, name, suffix);
    return qn_viewgroup_find_child(group, full);
}

}  // namespace

// Returns null when the activity, its layout or the layout name is missing, or when the group or
// its layer cannot be had; those failures free the record again. A null title shows as empty text,
// and a bar without an owner closes nothing but itself.
qn_set_sub_back* qn_set_sub_back_create(qn_activity* a, const char* layout_name, const char16_t* title,
                                        int32_t numbered, const char* owner) {
    if (!a || !a->layout || !layout_name) return nullptr;
    auto* bar = static_cast<qn_set_sub_back*>(qn_malloc(sizeof(qn_set_sub_back)));
    if (!bar) return nullptr;
    std::memset(bar, 0, sizeof *bar);
    bar->activity = a;
    if (owner) std::snprintf(bar->owner, sizeof bar->owner, "%s", owner);
    if (!qn_settings_find_layout(kLayouts, 1, layout_name, kGroup, &bar->layout)) {
        qn_free(bar);
        return nullptr;
    }
    char suffix[16] = "";
    // The suffix goes into the group and child names, so several bars can be built from one
    // layout. With numbered at 0 the plain kGroup name remains, the one that
    // qn_set_sub_back_set_geometry looks for.
    if (numbered) qn_activity_next_instance(a, kGroup, 300, suffix);
    char group[QN_SETTINGS_NAME_BYTES];
    std::snprintf(group, sizeof group, "%s%s", kGroup, suffix);
    qn_layout_add_file(a->layout, bar->layout.path, suffix[0] ? suffix : nullptr);
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, group, QN_LAYOUT_KIND_VIEWGROUP));
    if (!node || !node->view) {
        qn_layout_remove_viewgroup(a->layout, group);
        qn_free(bar);
        return nullptr;
    }
    wmt_view* owner_view = bar->owner[0] ? qn_activity_find_view(a, bar->owner) : nullptr;
    // The owner must already be open to be found here: its z of 20 gives the bar 30. Without it
    // the layout's own z-order applies.
    const int32_t z = owner_view ? owner_view->z + 10 : node->zorder;
    qn_view_geometry g{group,
                       z,
                       node->layer_rect.x,
                       node->layer_rect.y,
                       node->layer_rect.w,
                       node->layer_rect.h,
                       node->content_rect.x,
                       node->content_rect.y,
                       node->content_rect.w,
                       node->content_rect.h};
    bar->view = qn_activity_create_view_named(a, &g, destroy_live, bar);
    if (!bar->view) {
        qn_layout_remove_viewgroup(a->layout, group);
        qn_free(bar);
        return nullptr;
    }
    qn_view* root = node->view;
    qn_view_set_user_data(root, bar);
    qn_activity_attach_view(a, bar->view);
    qn_canvas_create(&a->canvases, bar->view, 0, nullptr);
    // The binding must carry the name with the suffix, or the gestures of a numbered bar would be
    // bound to the plain group name.
    std::snprintf(bar->layout.handler.name, sizeof bar->layout.handler.name, "%s", group);
    qn_activity_bind_handlers(a, &bar->layout.handler, 1);
    // Names and clicks are paired by index, so kChildNames and kChildClicks must keep the same
    // order.
    for (size_t i = 0; i < std::size(g_children); ++i)
{
        with_suffix(g_children[i].name, sizeof g_children[i].name, kChildNames[i], suffix);
        g_children[i].handlers.click = kChildClicks[i];
    }
    qn_activity_bind_handlers(a, g_children, int32_t(std::size(g_children)));

    if (qn_view* t = child_named(root, "set_sub_back_tv_title", suffix)) {
        reinterpret_cast<qn_textview*>(t)->set_text(reinterpret_cast<qn_textview*>(t), title ? title : u"");
        qn_view_set_user_data(t, bar);
        bar->children[0] = t;
    }
    if (qn_view* t = child_named(root, "set_sub_back_tv_attr", suffix)) {
        reinterpret_cast<qn_textview*>(t)->set_text(reinterpret_cast<qn_textview*>(t), u"");
        qn_view_set_user_data(t, bar);
        bar->children[1] = t;
    }
    if (bar->owner[0]) {
        char name[QN_SETTINGS_NAME_BYTES];
        with_suffix(name, sizeof name, "set_sub_back_iv_set", suffix);
        if (qn_view* icon = qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW)) {
            bar->children[2] = icon;
            qn_view_set_user_data(icon, bar);
            // Shows the icon for the two owners that on_settings handles; for others it stays as
            // the layout has it.
            if (std::strcmp(bar->owner, "vg_listview_step") == 0 ||
                std::strcmp(bar->owner, "vg_listview_book") == 0)
                qn_view_set_hidden(icon, 0);
        }
    }
    bar->topbar = qn_topbar_attach(a, "topbar", bar->view);
    remember(bar);
    return bar;
}

int32_t qn_set_sub_back_destroy(void* record) {
    auto* bar = static_cast<qn_set_sub_back*>(record);
    if (!bar) return -1;
    qn_activity* a = bar->activity;
    // Leaving g_live first keeps a lookup made while the owner closes from returning this bar and
    // having it destroyed a second time.
    forget(bar);
    // The page goes first: its own destroy never touches its title bar.
    if (bar->owner[0]) qn_activity_close_view(a, bar->owner);
    if (bar->topbar) qn_topbar_detach(bar->topbar);
    if (a && a->scene) wmt_scene_scroll_abort(a->scene);
    char name[QN_SETTINGS_NAME_BYTES] = "";
    // Copied because the name hangs on the view that is about to be taken down.
    if (bar->view && bar->view->name) std::snprintf(name, sizeof name, "%s", bar->view->name);
    qn_activity_take_down_layer(a, name);
    qn_free(bar);
    return 0;
}

wmt_view* qn_set_sub_back_get_view(qn_set_sub_back* bar) { return bar ? bar->view : nullptr; }

// Index 0 is the title, 1 the text at the right and 2 the settings icon. The result is also null
// when create did not find that child.
qn_view* qn_set_sub_back_get_child(qn_set_sub_back* bar, int32_t index) {
    return bar && index >= 0 && index < 3 ? bar->children[index] : nullptr;
}

int32_t qn_set_sub_back_owner_is(qn_set_sub_back* bar, const char* name) {
    return bar && name && std::strcmp(bar->owner, name) == 0 ? 1 : 0;
}

// Changes the stored name alone: the z and the icon's visibility stay as create chose them. From
// here on, destroy closes the new owner.
void qn_set_sub_back_set_owner(qn_set_sub_back* bar, const char* name) {
    if (bar && name) std::snprintf(bar->owner, sizeof bar->owner, "%s", name);
}

// The pointer leads into the record, so it is valid no longer than the bar.
const char* qn_settings_title_owner(qn_set_sub_back* bar) { return bar ? bar->owner : nullptr; }

int32_t qn_set_sub_back_set_geometry(qn_activity* a, const wmt_rect* rect, int32_t value, uint32_t flags) {
    // Only the unnumbered bar follows a dragged page.
    if (wmt_view* view = a && rect ? qn_activity_find_view(a, kGroup) : nullptr)
        wmt_view_set_geometry(view, rect, value, flags);
    return 0;
}

qn_set_sub_back* qn_settings_list_title_bar(qn_listview* lv) {
    if (!lv) return nullptr;
    // The activity is compared too, since a list of the same name could be open in another one.
    for (qn_set_sub_back* bar : g_live)
        if (bar && bar->activity == lv->activity && std::strcmp(bar->owner, lv->name) == 0) return bar;
    return nullptr;
}

// Closes the list by way of its bar. A result of 0 means that no bar was found and nothing was
// closed; after 1, lv must be taken as gone.
int32_t qn_settings_close_list_page(qn_listview* lv) {
    qn_set_sub_back* bar = qn_settings_list_title_bar(lv);
    if (!bar) return 0;
    qn_set_sub_back_destroy(bar);
    return 1;
}
