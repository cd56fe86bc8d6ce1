// The view group class and its child list. The list holds pointers only: removing or clearing
// leaves the children alive and their parent pointers as they were, and a child added to a
// second group stays listed in the first, so callers remove a child from its old group first.
#include "quarn/widgets/viewgroup.h"

#include <cstring>

#include "quarn/widgets/widgets_private.h"

namespace {

// Defines the view group class and the operations on its child list. The constructor fills the
// view's handler slots and creates the list, and the destructor releases the list but none of the
// children. The three ways of adding a child share one parameter check and one adoption step, then
// differ only in the list call that places the pointer. Lookups and the walk read the same list
// through the shared child helpers.
constexpr const char* kTag = "qn_viewgroup";

int32_t g_live = 0;

int32_t answer_zero_intercept(qn_view*, wmt_event*) { return 0; }

const qn_class_desc kClass = {
    .name = "qn_viewgroup",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_view)),
    .live = &g_live,
    .reserved = 0,
    .construct = qn_viewgroup_construct,
    .destruct = qn_viewgroup_destruct,
};

// Runs before anything is changed, so a refused call leaves group and child as they were. It
// catches a group added to itself but not a longer loop: adding an ancestor below its own
// descendant would make the recursive walks run without end.
bool add_refused(const qn_view* group, const qn_view* child) {
    if (!group || !child || child == group || !group->children) {
        qn_log_error(kTag, "view_add_view param error\n");
        return true;
    }
    return false;
}

// Common step of the three ways in: the group changes, the child names its new parent.
void adopt(qn_view* group, qn_view* child) {
    group->changed = 1;
    child->parent = group;
}

}  // namespace

int32_t qn_viewgroup_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_viewgroup_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

int32_t qn_viewgroup_construct(void* object) {
    auto* view = static_cast<qn_view*>(object);
    view->on_draw = qn_viewgroup_draw;
    view->on_draw_rect = qn_viewgroup_draw_rect;
    view->on_key = qn_view_key_ignore;
    view->on_touch = qn_view_touch_ignore;
    view->intercept = answer_zero_intercept;
    // Each slot holds one view pointer, which is why the list calls below are given the address of
    // the child pointer. Should this be null, add_refused turns away every child.
    view->children = qn_list_create(10, int32_t(sizeof(qn_view*)), 10);
    view->group_flag = 1;
    return 0;
}

int32_t qn_viewgroup_destruct(void* object) {
    auto* view = static_cast<qn_view*>(object);
    qn_list_destroy(view->children);
    // With the pointer cleared, child_count answers 0 and the list operations refuse the group
    // instead of reaching a destroyed list.
    view->children = nullptr;
    return 0;
}

int32_t view_add_view(qn_view* group, qn_view* child) {
    if (add_refused(group, child)) return -1;
    adopt(group, child);
    return qn_list_append(group->children, &child) < 0 ? -1 : 0;
}

int32_t qn_viewgroup_insert_child(qn_view* group, int32_t index, qn_view* child) {
    if (add_refused(group, child)) return -1;
    adopt(group, child);
    return qn_list_insert(group->children, index, &child) < 0 ? -1 : 0;
}

int32_t qn_viewgroup_set_child(qn_view* group, int32_t index, qn_view* child) {
    if (add_refused(group, child)) return -1;
    adopt(group, child);
    return qn_list_set(group->children, index, &child) < 0 ? -1 : 0;
}

int32_t view_remove_view(qn_view* group, int32_t index) {
    // A negative index is stopped here with a message, before it can reach the list.
    if (!group || !group->children || index < 0) {
        qn_log_error(kTag, "view_remove_view param error\n");
        return -1;
    }
    qn_list_remove(group->children, index);  // an index past the end is refused by the list
    group->changed = 1;
    return 0;
}

int32_t qn_viewgroup_remove_child(qn_view* group, qn_view* child) {
    if (!group || !group->children || !child) {
        qn_log_error(kTag, "view_remove_view param error\n");
        return -1;
    }
    for (int32_t i = 0; i < group->children->count; ++i) {
        // Returning at once means the loop never goes on over indices that the removal has
        // shifted. A child listed twice loses only its first entry.
        if (qn_widgets::child_at(group, i) == child) return view_remove_view(group, i);
    }
    return -1;
}

int32_t qn_viewgroup_clear_view(qn_view* group) {
    if (!group || !group->children) {
        qn_log_error(kTag, "qn_viewgroup_clear_view param error\n");
        return -6;
    }
    qn_list_clear(group->children);
    return 0;
}

qn_view* qn_viewgroup_get_child(qn_view* group, int32_t index) {
    // child_at reads the list pointer without a check, so a group without a list has to be turned
    // away first.
    if (!group || !group->children) return nullptr;
    return qn_widgets::child_at(group, index);
}

qn_view* qn_viewgroup_find_child(qn_view* group, const char* name) {
    if (!group || !name) return nullptr;
    for (int32_t i = 0; i < qn_widgets::child_count(group); ++i) {
        qn_view* child = qn_widgets::child_at(group, i);
        if (child && qn_widgets::same_name(child, name)) return child;
    }
    return nullptr;
}

int32_t qn_viewgroup_walk(qn_view* view, void* argument, void (*fn)(qn_view*, void*)) {
    if (!view) return 0;
    // The callback runs before the child count is read, so children it adds to or removes from
    // this view are taken into account. It must not free the view, which is still read afterwards.
    if (fn) fn(view, argument);
    for (int32_t i = 0; i < qn_widgets::child_count(view); ++i) {
        // Empty slots need no check here, because the call returns at once for a null view.
        qn_viewgroup_walk(qn_widgets::child_at(view, i), argument, fn);
    }
    return 0;
}
