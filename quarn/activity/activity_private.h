// What the files of the activity module share and nobody outside needs.
#pragma once

#include <atomic>
#include <cstring>

#include "quarn/activity/activity.h"
#include "quarn/layout/layout.h"

namespace qn_activity_impl {

constexpr const char* kTag = "qn_activity";

// The table of the modules above, or an empty one.
const qn_activity_hooks& hooks();
// The application's layers as it registered them, or none.
const qn_activity_layers& app_layers();
// Fills the toolkit's hook table with the activity's answers (idempotent).
void install_toolkit_hooks();

inline int32_t load_flag(int32_t& word) {
    return std::atomic_ref<int32_t>(word).load(std::memory_order_acquire);
}
inline void store_flag(int32_t& word, int32_t value) {
    std::atomic_ref<int32_t>(word).store(value, std::memory_order_release);
}

inline bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
inline bool begins(const char* text, const char* start) {
    return text && start && std::strncmp(text, start, std::strlen(start)) == 0;
}
inline bool contains(const char* text, const char* part) {
    return text && part && std::strstr(text, part) != nullptr;
}

// Asks the layer again for the rows its group's content grew over since its surface was last
// drawn (the surface's margin drew them in the group's colour while the content was shorter).
void qn_activity_redraw_grown_rows(wmt_view* layer, const qn_view* group);

// The view group of the layer's name in the activity's layout, or null.
qn_view* group_of(qn_activity* activity, const char* name);
qn_layout_viewgroup_node* group_node(qn_activity* activity, const char* name);

// Walks the live-view list, oldest first, calling fn(node) until it answers true; answers
// that node. The caller holds the live-view lock.
template <typename Fn>
qn_live_node* find_node(qn_activity* activity, Fn fn) {
    for (qn_live_node* n = activity->live.next; n && n != &activity->live; n = n->next) {
        if (fn(n)) return n;
    }
    return nullptr;
}

inline qn_live_node* node_named(qn_activity* activity, const char* name) {
    return find_node(activity, [&](qn_live_node* n) {
        return n->entry.view && same(n->entry.view->name, name);
    });
}

// Holds one of the activity's locks through its slots for a scope.
class held {
public:
    held(qn_activity* a, qn_activity_lock_fn lock, qn_activity_lock_fn unlock)
        : a_(a), unlock_(unlock) {
        if (lock) lock(a);
    }
    ~held() {
        if (unlock_) unlock_(a_);
    }
    held(const held&) = delete;
    held& operator=(const held&) = delete;

private:
    qn_activity* a_;
    qn_activity_lock_fn unlock_;
};

inline held live_held(qn_activity* a) { return held(a, a->lock_live, a->unlock_live); }
inline held dirty_held(qn_activity* a) { return held(a, a->lock_dirty, a->unlock_dirty); }

}  // namespace qn_activity_impl
