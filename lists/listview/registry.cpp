// The list-view registry: a circular doubly linked list in registration order, walked under
// the owning activity's lock.
#include "lists/listview/registry.h"

#include <cstring>

#include "quarn/graphics/graphics.h"
#include "quarn/host/host.h"
#include "lists/listview/listview.h"

namespace {

// Keeps a ring of entries that point at an activity's list views, reached through hooks that
// supply the ring's head and its lock. An operation builds a `walk`, which takes the lock and
// exposes the head, then hands a test to `first`, which visits the entries from oldest to newest.
// Look-ups return what the test accepted, while full scans pass a test that refuses everything.
// The hooks must be set before the first registration, because without a head an add is dropped.
qn_listview_registry_hooks g_hooks = {};

// Holds the registry lock for one walk; `head` is null when the activity keeps no registry.
class walk {
   public:
    explicit walk(qn_activity* a) : a_(a) {
        head = a && g_hooks.head ? g_hooks.head(a) : nullptr;
        if (head && g_hooks.lock) g_hooks.lock(a);
    }
    ~walk() {
        if (head && g_hooks.unlock) g_hooks.unlock(a_);
    }
    walk(const walk&) = delete;
    walk& operator=(const walk&) = delete;
    qn_listview_entry* head;

   private:
    qn_activity* a_;
};

// The first entry whose list view matches, or null.
template <typename Match>
qn_listview_entry* first(qn_listview_entry* head, Match match) {
    if (!head) return nullptr;
    // The head is only a marker, so its own listview is not tested. In an empty ring head->next is
    // the head itself and the loop ends at once.
    for (qn_listview_entry* e = head->next; e && e != head; e = e->next)
        if (e->listview && match(e->listview)) return e;
    return nullptr;
}

// Finds by name under the lock: the entry, or null.
qn_listview* find_named(qn_activity* a, const char* name) {
    // The lock covers the search only; the registry does not keep the returned list view alive
    // afterwards.
    walk w(a);
    qn_listview_entry* e =
        first(w.head, [name](qn_listview* lv) { return std::strcmp(lv->name, name) == 0; });
    return e ? e->listview : nullptr;
}

}  // namespace

void qn_listview_registry_set_hooks(const qn_listview_registry_hooks* hooks) {
    g_hooks = hooks ? *hooks : qn_listview_registry_hooks{};
}

int32_t qn_activity_add_listview(qn_activity* a, qn_listview* listview) {
    if (!listview) return 0;
    walk w(a);
    if (!w.head) return 0;
    auto* e = static_cast<qn_listview_entry*>(qn_malloc(sizeof(qn_listview_entry)));
    if (!e) return 0;
    e->listview = listview;
    // Linking goes through head->prev, so the head of an empty ring must already point to itself
    // both ways. With A and B registered, C lands between B and the head.
    e->next = w.head;
    e->prev = w.head->prev;
    w.head->prev->next = e;
    w.head->prev = e;
    return 0;
}

namespace {
template <typename Match>
int32_t unlink_first(qn_activity* a, Match match) {
    walk w(a);
    qn_listview_entry* e = first(w.head, match);
    if (!e) return 0;
    e->prev->next = e->next;
    e->next->prev = e->prev;
    qn_free(e);
    return 0;
}
}  // namespace

int32_t qn_activity_remove_listview(qn_activity* a, const char* name) {
    if (!name) return -1;
    return unlink_first(a, [name](qn_listview* lv) { return std::strcmp(lv->name, name) == 0; });
}

int32_t qn_activity_remove_listview_entry(qn_activity* a, qn_listview* listview) {
    if (!listview) return -1;
    return unlink_first(a, [listview](qn_listview* lv) { return lv == listview; });
}

int32_t qn_activity_has_listview(qn_activity* a, const char* name) {
    if (!name) return -1;
    return find_named(a, name) ? 1 : 0;
}

int32_t qn_activity_find_listview(qn_activity* a, const char* name, qn_listview** out) {
    if (!name) return -1;
    qn_listview* found = find_named(a, name);
    if (out) *out = found;
    return 0;
}

qn_listview* qn_activity_find_request_listview(qn_activity* a, const char* name, qn_listview* wanted) {
    if (!name) return nullptr;
    // Compares addresses without reading through `wanted`, so a pointer to a list view that has
    // gone simply fails to match. The inner block ends the walk before find_named locks again, as
    // the lock is not recursive.
    if (wanted) {
        walk w(a);
        if (first(w.head, [wanted](qn_listview* lv) { return lv == wanted; })) return wanted;
    }
    return find_named(a, name);
}

int32_t qn_activity_find_listview_by_key(qn_activity* a, const char16_t* key, qn_listview** out) {
    if (!key) return -1;
    walk w(a);
    qn_listview_entry* e =
        first(w.head, [key](qn_listview* lv) { return qn_list_key_equal(lv->key, key) == 1; });
    if (out) *out = e ? e->listview : nullptr;
    return 0;
}

int32_t qn_activity_top_listview(qn_activity* a, qn_listview** out) {
    qn_listview* top = nullptr;
    {
        walk w(a);
        int32_t best = 0;
        // Among equal z-orders the newest registered is on top: a list opened later at the same
        // z-order covers the older one (the walk goes oldest first).
        first(w.head, [&](qn_listview* lv) {
            const int32_t z = lv->view ? lv->view->z : 0;
            // `!top` lets a first list view with a negative z-order win over the starting 0.
            // Orders 5, 7, 7 pick the third.
            if (!top || z >= best) {
                top = lv;
                best = z;
            }
            return false;
        });
    }
    if (out) *out = top;
    return 0;
}

int32_t qn_activity_current_listview(qn_activity* a, qn_listview** out) {
    return qn_activity_top_listview(a, out);
}

int32_t qn_activity_foreach_listview(qn_activity* a, void (*fn)(qn_listview*, void*), void* user) {
    if (!fn) return 0;
    walk w(a);
    first(w.head, [&](qn_listview* lv) {
        // The walk reads e->next after fn returns, so fn must not free the entry being visited.
        fn(lv, user);
        return false;
    });
    return 0;
}
