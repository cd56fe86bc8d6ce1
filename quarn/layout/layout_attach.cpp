// "add_layout": every widget committed so far and not yet attached is added to the view group
// whose record holds its parent's depth and id, in commit order (which is the drawing order).
// A record is attached once; a parent without a widget (a "not_create" group) adopts nothing.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quarn/layout/layout_private.h"

using namespace qn_layout_impl;

namespace {

// Records are collected in batches of this many under the kind's lock, then attached with the
// lock released; further batches follow until none is left.
constexpr size_t kBatch = 256;

// The records of one kind still waiting, by name, each name's records in list order.
using waiting_by_name = std::unordered_map<std::string_view, std::vector<void*>>;

waiting_by_name waiting_records(qn_layout* layout, const kind_row& k) {
    waiting_by_name waiting;
    lock_guard hold(layout, k.lock);
    qn_dlist* head = list_of(layout, k.list);
    for (qn_dlist* n = head->next; n != head; n = n->next) {
        if (field<int32_t>(n, k.attached) != 0) continue;
        const char* name = name_of(k, n);
        waiting[std::string_view(name, strnlen(name, QN_LAYOUT_NAME_SIZE))].push_back(n);
    }
    return waiting;
}

void attach_records(qn_layout* layout, const kind_row& k, const std::vector<void*>& records) {
    {
        lock_guard hold(layout, k.lock);
        for (void* record : records) field<int32_t>(record, k.attached) = 1;
    }
    for (void* record : records) {
        qn_layout_attach_to_parent(
            layout, view_of(k, record), field<int32_t>(record, k.parent_depth),
            field<int32_t>(record, k.parent_id), &field<char>(record, k.parent_name));
    }
}

}  // namespace

// The same as calling qn_layout_attach_kind for every element in order, in one walk: a file may
// hold many elements and many "add_layout" members, and one walk of the records per kind for
// every element of every "add_layout" would make loading it quadratic or worse.
void qn_layout_attach_all(qn_layout* layout) {
    if (!layout || !layout->attach_pending) return;
    layout->attach_pending = 0;
    const char* const kinds[] = {QN_LAYOUT_KIND_VIEWGROUP, QN_LAYOUT_KIND_IMAGEVIEW,
                                 QN_LAYOUT_KIND_TEXTVIEW, QN_LAYOUT_KIND_PROGRESS_BAR,
                                 QN_LAYOUT_KIND_NUMVIEW};
    std::unordered_map<const kind_row*, waiting_by_name> waiting;
    for (const char* kind : kinds) {
        const kind_row* k = kind_by_name(kind);
        waiting[k] = waiting_records(layout, *k);
    }
    lock_guard hold(layout, QN_LAYOUT_LOCK_ELEMENT);
    qn_dlist* head = list_of(layout, QN_LAYOUT_LIST_ELEMENT);
    for (qn_dlist* n = head->next; n != head; n = n->next) {
        auto* element = reinterpret_cast<qn_layout_element*>(n);
        const kind_row* k = kind_by_name(element->kind);
        if (!k) continue;
        waiting_by_name& of_kind = waiting[k];
        const auto found = of_kind.find(
            std::string_view(element->name, strnlen(element->name, QN_LAYOUT_NAME_SIZE)));
        if (found == of_kind.end()) continue;
        const std::vector<void*> records = std::move(found->second);
        of_kind.erase(found);
        attach_records(layout, *k, records);
    }
}

void qn_layout_attach_kind(qn_layout* layout, const char* kind, const char* name) {
    const kind_row* k = kind_by_name(kind);
    if (!layout || !k || !name) return;
    std::vector<void*> batch;
    do {
        batch.clear();
        {
            lock_guard hold(layout, k->lock);
            qn_dlist* head = list_of(layout, k->list);
            for (qn_dlist* n = head->next; n != head && batch.size() < kBatch; n = n->next) {
                if (field<int32_t>(n, k->attached) != 0) continue;
                if (!same_text(name_of(*k, n), name, QN_LAYOUT_NAME_SIZE)) continue;
                field<int32_t>(n, k->attached) = 1;
                batch.push_back(n);
            }
        }
        for (void* record : batch) {
            qn_layout_attach_to_parent(
                layout, view_of(*k, record), field<int32_t>(record, k->parent_depth),
                field<int32_t>(record, k->parent_id), &field<char>(record, k->parent_name));
        }
    } while (batch.size() == kBatch);
}

void qn_layout_attach_to_parent(qn_layout* layout, qn_view* view, int32_t parent_depth,
                                int32_t parent_id, char* parent_name) {
    if (!layout) return;
    lock_guard hold(layout, QN_LAYOUT_LOCK_VIEWGROUP);
    qn_dlist* head = list_of(layout, QN_LAYOUT_LIST_VIEWGROUP);
    for (qn_dlist* n = head->next; n != head; n = n->next) {
        auto* group = reinterpret_cast<qn_layout_viewgroup_node*>(n);
        if (group->depth != parent_depth || group->id != parent_id) continue;
        if (parent_name) copy_text(parent_name, QN_LAYOUT_NAME_SIZE, group->name);
        if (group->view && view) view_add_view(group->view, view);
        return;
    }
}
