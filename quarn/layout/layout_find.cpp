// Finding elements: by exact name and kind (oldest record first), the newest record of a kind,
// and the newest record whose name contains a text. Each walk holds its kind's lock; the record
// or widget it answers is used without one.
#include "quarn/layout/layout_private.h"

using namespace qn_layout_impl;

namespace {

// Where the records of a kind are: its list, lock and name field ("layout" included).
struct list_place {
    int32_t list;
    int32_t lock;
    size_t name_field;
};

bool place_of(const char* kind, list_place* out) {
    if (!kind) return false;
    if (std::strcmp(kind, QN_LAYOUT_KIND_LAYOUT) == 0) {
        *out = {QN_LAYOUT_LIST_LAYOUT, QN_LAYOUT_LOCK_LAYOUT, offsetof(qn_layout_record, name)};
        return true;
    }
    const kind_row* k = kind_by_name(kind);
    if (!k) return false;
    *out = {k->list, k->lock, k->name_field};
    return true;
}

const char* record_name(qn_dlist* record, const list_place& p) {
    return &field<char>(record, p.name_field);
}

}  // namespace

void* qn_layout_find_node(qn_layout* layout, const char* name, const char* kind) {
    list_place p;
    if (!layout || !name || !place_of(kind, &p)) return nullptr;
    lock_guard hold(layout, p.lock);
    qn_dlist* head = list_of(layout, p.list);
    for (qn_dlist* n = head->next; n != head; n = n->next) {
        if (same_text(record_name(n, p), name, QN_LAYOUT_NAME_SIZE)) return n;
    }
    return nullptr;
}

qn_view* qn_layout_find_view(qn_layout* layout, const char* name, const char* kind) {
    const kind_row* k = kind_by_name(kind);
    if (!k) return nullptr;
    void* record = qn_layout_find_node(layout, name, kind);
    return record ? view_of(*k, record) : nullptr;
}

void* qn_layout_last_node(qn_layout* layout, const char* kind) {
    list_place p;
    if (!layout || !place_of(kind, &p)) return nullptr;
    lock_guard hold(layout, p.lock);
    qn_dlist* head = list_of(layout, p.list);
    return head->prev != head ? head->prev : nullptr;
}

void* qn_layout_find_node_like(qn_layout* layout, const char* text, const char* kind) {
    list_place p;
    if (!layout || !text || !place_of(kind, &p)) return nullptr;
    lock_guard hold(layout, p.lock);
    qn_dlist* head = list_of(layout, p.list);
    for (qn_dlist* n = head->prev; n != head; n = n->prev) {
        if (std::strstr(record_name(n, p), text)) return n;
    }
    return nullptr;
}
