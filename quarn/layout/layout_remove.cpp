// Removing elements when their page, dialog or list closes: a view group is taken out of its
// parent and its subtree's records go, descendants before ancestors, each with its widget, its
// images, its frame and its element record. A record is found by the widget it holds, so when a
// file was added twice without a suffix the widget passed is the one destroyed, never its
// namesake that is still on screen.
#include "quarn/layout/layout_private.h"

using namespace qn_layout_impl;

void qn_layout_registry_remove(qn_list* registry, int32_t depth, int32_t id, const char* kind) {
    if (!registry || !kind) return;
    for (int32_t i = 0; i < qn_list_get_count(registry); ++i) {
        auto* f = static_cast<qn_layout_frame*>(qn_list_get(registry, i));
        if (f && f->depth == depth && f->id == id && same_text(f->name, kind, sizeof f->name)) {
            qn_list_remove(registry, i);
            return;
        }
    }
}

void qn_layout_remove_element(qn_layout* layout, const char* name) {
    if (!layout || !name) return;
    lock_guard hold(layout, QN_LAYOUT_LOCK_ELEMENT);
    qn_dlist* head = list_of(layout, QN_LAYOUT_LIST_ELEMENT);
    for (qn_dlist* n = head->next; n != head; n = n->next) {
        auto* element = reinterpret_cast<qn_layout_element*>(n);
        if (!same_text(element->name, name, sizeof element->name)) continue;
        dlist_unlink(n);
        qn_free(element);
        return;
    }
}

int32_t qn_layout_remove_view(qn_layout* layout, qn_view* view) {
    if (!layout || !view) return -1;
    const kind_row* k = kind_by_class(view->head.name);
    if (!k) return -1;
    lock_guard hold(layout, k->lock);
    qn_dlist* head = list_of(layout, k->list);
    qn_dlist* found = nullptr;
    for (qn_dlist* n = head->next; n != head && !found; n = n->next) {
        if (view_of(*k, n) == view) found = n;
    }
    if (!found) return -1;
    dlist_unlink(found);
    --layout->records;
    char name[QN_LAYOUT_NAME_SIZE];
    copy_text(name, sizeof name, name_of(*k, found));
    const int32_t depth = field<int32_t>(found, k->depth);
    const int32_t id = field<int32_t>(found, k->id);
    qn_class_destroy_object(view);
    view_of(*k, found) = nullptr;
    release_images(layout, *k, found);
    qn_layout_registry_remove(layout->frame_registry, depth, id, k->name);
    qn_layout_remove_element(layout, name);
    qn_free(found);
    return 0;
}

void qn_layout_remove_tree(qn_layout* layout, qn_view* view) {
    if (!layout || !view) return;
    // The count is taken once: removal destroys children but leaves their slots in this list
    // until the view itself goes.
    const int32_t count = view->children ? qn_list_get_count(view->children) : 0;
    for (int32_t i = 0; i < count; ++i) {
        void* slot = qn_list_get(view->children, i);
        if (slot) qn_layout_remove_tree(layout, *static_cast<qn_view**>(slot));
    }
    qn_layout_remove_view(layout, view);
}

int32_t qn_layout_remove_viewgroup(qn_layout* layout, const char* name) {
    if (!layout || !name) return -1;
    qn_view* view = nullptr;
    {
        lock_guard hold(layout, QN_LAYOUT_LOCK_VIEWGROUP);
        qn_dlist* head = list_of(layout, QN_LAYOUT_LIST_VIEWGROUP);
        for (qn_dlist* n = head->next; n != head; n = n->next) {
            auto* group = reinterpret_cast<qn_layout_viewgroup_node*>(n);
            if (same_text(group->name, name, sizeof group->name)) {
                view = group->view;
                break;
            }
        }
    }
    if (!view) return 0;
    qn_viewgroup_remove_child(view->parent, view);
    qn_layout_remove_tree(layout, view);
    return 0;
}
