// Committing an element: its widget is made from the keys collected in its kind's scratch
// record, the record is linked to the element whose frame lies below its own, a copy joins the
// kind's list and the element list, and the scratch record is cleared for the next element.
// The "layout" element makes the activity's screen and root view group instead; "add_layout"
// hangs every widget committed so far into its parent group.
#include <cjson/cJSON.h>

#include "quarn/layout/layout_private.h"

using namespace qn_layout_impl;

namespace {

qn_layout_frame* last_frame(qn_list* stack) {
    const int32_t n = qn_list_get_count(stack);
    return n > 0 ? static_cast<qn_layout_frame*>(qn_list_get(stack, n - 1)) : nullptr;
}

// True once the file has committed all the elements it may; the rest of it is not read.
bool file_over_budget(qn_layout* layout) {
    if (layout->file_commits < QN_LAYOUT_MAX_FILE_ELEMENTS) return false;
    if (!layout->file_capped) {
        qn_log_error(kTag, "layout file commits more than %d elements; the rest is ignored\n",
                     QN_LAYOUT_MAX_FILE_ELEMENTS);
    }
    layout->file_capped = 1;
    return true;
}

// A widget element past the file's or the layout's bound: its frame is closed and nothing is
// made, so the rest of the structure keeps its shape.
bool over_budget(qn_layout* layout) {
    if (file_over_budget(layout)) return true;
    if (layout->records >= QN_LAYOUT_MAX_RECORDS) {
        if (!layout->file_capped) {
            qn_log_error(kTag, "layout holds %d elements; no more are made\n",
                         QN_LAYOUT_MAX_RECORDS);
        }
        layout->file_capped = 1;
        return true;
    }
    return false;
}

void commit_widget(qn_layout* layout, const kind_row& k, qn_layout_element* element, int32_t depth,
                   int32_t id) {
    void* scratch = scratch_of(layout, k);
    if (over_budget(layout)) {
        qn_layout_link_parent(layout, k.name, scratch, depth, id);
        qn_layout_clear_scratch(layout, k.name);
        return;
    }
    ++layout->file_commits;
    k.create(layout, scratch);
    qn_layout_link_parent(layout, k.name, scratch, depth, id);
    if (qn_layout_add_node(layout, scratch, k.name) != 0) {
        // Nothing holds the widget and its images now but the scratch record.
        release_images(layout, k, scratch);
        if (view_of(k, scratch)) qn_class_destroy_object(view_of(k, scratch));
    }
    copy_text(element->name, sizeof element->name, name_of(k, scratch));
    qn_layout_clear_scratch(layout, k.name);
}

void commit_layout(qn_layout* layout, qn_layout_element* element) {
    qn_layout_viewgroup_node* root = &layout->scratch_viewroot;
    qn_layout_create_screen(layout);
    qn_layout_create_root(layout, root);
    if (qn_layout_add_node(layout, root, QN_LAYOUT_KIND_VIEWGROUP) != 0 && root->view) {
        qn_class_destroy_object(root->view);
    }
    copy_text(element->name, sizeof element->name, root->name);
    qn_layout_add_node(layout, layout, QN_LAYOUT_KIND_LAYOUT);
    qn_layout_clear_scratch(layout, "viewroot");
}

}  // namespace

void qn_layout_commit(qn_layout* layout, const cJSON* item, int32_t depth, int32_t id) {
    if (!layout || !item || !item->string) return;
    const char* kind = item->string;
    if (std::strcmp(kind, QN_LAYOUT_KIND_ADD) == 0) {
        qn_layout_attach_all(layout);
        return;
    }
    const kind_row* k = kind_by_name(kind);
    const bool is_layout = std::strcmp(kind, QN_LAYOUT_KIND_LAYOUT) == 0;
    // A true member of any other key keeps an empty-named element record; those count against
    // the file's commits, or a file of nothing else would grow the element list (which every
    // "add_layout" walks) without bound.
    if (!k && !is_layout) {
        if (file_over_budget(layout)) return;
        ++layout->file_commits;
    }
    auto* element = static_cast<qn_layout_element*>(qn_malloc(sizeof(qn_layout_element)));
    if (!element) return;
    *element = {};
    copy_text(element->kind, sizeof element->kind, kind);
    if (k) {
        commit_widget(layout, *k, element, depth, id);
    } else if (is_layout) {
        commit_layout(layout, element);
    }
    if (qn_layout_add_node(layout, element, "layout_view") != 0) qn_free(element);
}

void qn_layout_link_parent(qn_layout* layout, const char* kind, void* record, int32_t depth,
                           int32_t id) {
    const kind_row* k = kind_by_name(kind);
    if (!layout || !k || !record) return;
    const int32_t n = qn_list_get_count(layout->frame_stack);
    if (n > 0) qn_list_remove(layout->frame_stack, n - 1);
    const qn_layout_frame* parent = last_frame(layout->frame_stack);
    // Without a frame below, depth, id and parent stay 0: the element is a child of the root.
    if (!parent) return;
    field<int32_t>(record, k->depth) = depth;
    field<int32_t>(record, k->id) = id;
    field<int32_t>(record, k->parent_depth) = parent->depth;
    field<int32_t>(record, k->parent_id) = parent->id;
}

int32_t qn_layout_add_node(qn_layout* layout, void* record, const char* kind) {
    if (!layout || !record || !kind) return -1;
    if (std::strcmp(kind, "layout_view") == 0) {
        lock_guard hold(layout, QN_LAYOUT_LOCK_ELEMENT);
        dlist_append(list_of(layout, QN_LAYOUT_LIST_ELEMENT), static_cast<qn_dlist*>(record));
        layout->attach_pending = 1;
        return 0;
    }
    if (std::strcmp(kind, QN_LAYOUT_KIND_LAYOUT) == 0) {
        auto* copy = static_cast<qn_layout_record*>(qn_malloc(sizeof(qn_layout_record)));
        if (!copy) return -1;
        *copy = {};
        copy->root = layout->root;
        copy->screen = layout->screen;
        copy_text(copy->name, sizeof copy->name, layout->name);
        lock_guard hold(layout, QN_LAYOUT_LOCK_LAYOUT);
        dlist_append(list_of(layout, QN_LAYOUT_LIST_LAYOUT), &copy->links);
        return 0;
    }
    const kind_row* k = kind_by_name(kind);
    if (!k) return -1;
    void* copy = qn_malloc(k->size);
    if (!copy) return -1;
    std::memcpy(copy, record, k->size);
    lock_guard hold(layout, k->lock);
    dlist_append(list_of(layout, k->list), static_cast<qn_dlist*>(copy));
    ++layout->records;
    layout->attach_pending = 1;
    return 0;
}

void qn_layout_clear_scratch(qn_layout* layout, const char* kind) {
    if (!layout || !kind) return;
    if (std::strcmp(kind, "viewroot") == 0) {
        layout->scratch_viewroot = {};
        return;
    }
    if (const kind_row* k = kind_by_name(kind)) std::memset(scratch_of(layout, *k), 0, k->size);
}
