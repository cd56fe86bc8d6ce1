// The live views of an activity: every layer a screen shows, with its owner and destroy
// function, kept in a circular list under the live-view lock; the creators that make a layer
// from the newest view group of the layout or from a caller's geometry; attach, detach and
// removal; instance suffixes and z-orders of further copies of a screen; the dirty list that
// any thread may fill.
//
//   created (entry registered, off screen) -> attached (shown) <-> detached (no queued
//   redraws) -> removed (view and entry freed by the owner's destroy function)
#include <cstdio>
#include <cstdlib>

#include <algorithm>

#include "quarn/activity/activity_private.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/window/window.h"

using namespace qn_activity_impl;

namespace {

// Layers at this z or above do not count towards qn_activity_top_zorder.
constexpr int32_t kTopZorderLimit = 1000;

// The size includes the terminator, and a longer name is cut to fit. On null both creators give up
// before a layer is made.
char* copy_name(const char* name, size_t size) {
    auto* copy = static_cast<char*>(qn_malloc(size));
    if (!copy) return nullptr;
    std::snprintf(copy, size, "%s", name);
    return copy;
}

// The newest view group of the layout when it is marked to own a layer.
qn_layout_viewgroup_node* newest_layer_group(qn_activity* a) {
    auto* node =
        static_cast<qn_layout_viewgroup_node*>(qn_layout_last_node(a->layout, "viewgroup"));
    if (!node || !contains(node->type, "wmt_view")) return nullptr;
    return node;
}

// Runs after registration has released the live-view lock, so a hook that looks up or closes
// layers can take it. A new layer whose name contains "dialog" leaves open dialogs alone.
void after_create(qn_activity* a, const char* name) {
    if (hooks().pull_menu_reset) {
        hooks().pull_menu_reset(a, QN_PULL_UP);
        hooks().pull_menu_reset(a, QN_PULL_DOWN);
    }
    if (!contains(name, "dialog") && hooks().close_all_dialogs) hooks().close_all_dialogs();
}

// Takes over d->name: it is freed here when the layer cannot be made, otherwise it lives on as
// view->name until qn_activity_remove_view frees it.
wmt_view* make_layer(qn_activity* a, wmt_view_desc* d, qn_live_destroy_fn destroy,
                     void* instance) {
    d->on_draw = qn_activity_on_draw;
    d->on_event = qn_activity_on_touch;
    // qn_activity_of casts down from qn_ui_frame, so the pointer is stored as that base type.
    d->user = static_cast<qn_ui_frame*>(a);
    wmt_view* view = wmt_view_create(d);
    if (!view) {
        qn_free(const_cast<char*>(d->name));
        return nullptr;
    }
    const qn_live_view entry = {view, 0, instance, destroy};
    qn_activity_register_view(a, &entry);
    after_create(a, view->name);
    return view;
}

// The caller holds the live-view lock. The head is itself a node, so both neighbours exist even
// for the only entry, and the head then links to itself again.
void unlink(qn_live_node* n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
}

// Drops the queued regions of a layer; the caller holds the live-view lock.
void drop_regions(qn_activity* a, const char* name) {
    held guard = dirty_held(a);
    if (!a->dirty) return;
    // Walks from the end, so a removal shifts only items already visited.
    for (int32_t i = qn_list_get_count(a->dirty) - 1; i >= 0; --i) {
        auto* r = static_cast<qn_dirty_region*>(qn_list_get(a->dirty, i));
        if (r && r->view && same(r->view->name, name)) qn_list_remove(a->dirty, i);
    }
}

}  // namespace

// Place, z-order, flags and scroll range come from the layout's newest view group, so the screen's
// group must still be the last one loaded. The layer is registered but stays off screen until it
// is attached.
wmt_view* qn_activity_create_view(qn_activity* a, qn_live_destroy_fn destroy, void* instance) {
    if (!a) return nullptr;
    qn_layout_viewgroup_node* node = newest_layer_group(a);
    if (!node) return nullptr;
    wmt_view_desc d{};
    d.name = copy_name(node->name, QN_LAYOUT_NAME_SIZE);
    if (!d.name) return nullptr;
    d.x = node->layer_rect.x;
    d.y = node->layer_rect.y;
    d.w = node->layer_rect.w;
    d.h = node->layer_rect.h;
    d.z = node->zorder;
    d.flags = node->layer_flags;
    d.scroll_x = node->content_rect.x;
    d.scroll_y = node->content_rect.y;
    d.content_w = node->content_rect.w;
    d.content_h = node->content_rect.h;
    return make_layer(a, &d, destroy, instance);
}

// The caller sets place, size and z-order, but the flags still come from the newest view group, so
// one must be loaded here too.
wmt_view* qn_activity_create_view_named(qn_activity* a, qn_view_geometry* g,
                                        qn_live_destroy_fn destroy, void* instance) {
    if (!a || !g || !g->name) return nullptr;
    qn_layout_viewgroup_node* node = newest_layer_group(a);
    if (!node) return nullptr;
    wmt_view_desc d{};
    d.name = copy_name(g->name, std::strlen(g->name) + 1);
    if (!d.name) return nullptr;
    d.x = g->x;
    d.y = g->y;
    d.w = g->w;
    d.h = g->h;
    d.z = g->zorder;
    d.scroll_x = g->scroll_x;
    // The vertical scroll start is the group's, whatever the caller put in; it is also written
    // back, so the caller's geometry changes.
    d.scroll_y = g->scroll_y = node->content_rect.y;
    d.content_w = g->content_w;
    d.content_h = g->content_h;
    // Content smaller than the layer makes both take the group's size: with h 600, content_h 400
    // and a group layer 480 tall, both become 480 and nothing is left to scroll. Width is handled
    // the same way on its own.
    if (d.content_h < d.h) d.h = d.content_h = node->layer_rect.h;
    if (d.content_w < d.w) d.w = d.content_w = node->layer_rect.w;
    d.flags = node->layer_flags;
    return make_layer(a, &d, destroy, instance);
}

// Copies the entry into a new node, so the caller's may be a local. It is linked in just before
// the head, which makes live.prev the newest layer and live.next the oldest.
int32_t qn_activity_register_view(qn_activity* a, const qn_live_view* entry) {
    if (!a || !entry) return -1;
    qn_log_debug(kTag, "create wmtview=%s\n",
                 entry->view && entry->view->name ? entry->view->name : "");
    held guard = live_held(a);
    auto* n = static_cast<qn_live_node*>(qn_malloc(sizeof(qn_live_node)));
    if (!n) return -1;
    n->entry = *entry;
    n->next = &a->live;
    n->prev = a->live.prev;
    a->live.prev->next = n;
    a->live.prev = n;
    return 0;
}

// The lock is released on return, so the pointer holds only until the entry is removed.
qn_live_view* qn_activity_find_live(qn_activity* a, const char* name) {
    if (!a || !name) return nullptr;
    held guard = live_held(a);
    qn_live_node* n = node_named(a, name);
    return n ? &n->entry : nullptr;
}

wmt_view* qn_activity_find_view(qn_activity* a, const char* name) {
    qn_live_view* entry = qn_activity_find_live(a, name);
    return entry ? entry->view : nullptr;
}

wmt_view* qn_activity_newest_view(qn_activity* a) {
    if (!a) return nullptr;
    held guard = live_held(a);
    // An empty list is a head whose prev is itself.
    return a->live.prev != &a->live ? a->live.prev->entry.view : nullptr;
}

void qn_activity_close_view(qn_activity* a, const char* name) {
    qn_live_view* entry = qn_activity_find_live(a, name);
    if (!entry || !entry->destroy || !entry->instance) return;
    // The lock is not held here: the destroy function removes the entry itself.
    entry->destroy(entry->instance);
}

// Only marks the entry, so a layer can ask for its own closing while it still handles an event.
qn_live_view* qn_activity_schedule_close(qn_activity* a, const char* name) {
    if (!a || !name) return nullptr;
    held guard = live_held(a);
    qn_live_node* n = node_named(a, name);
    if (!n) return nullptr;
    n->entry.close_pending = 1;
    return &n->entry;
}

// Frees the node, the layer and its name, but does not call the owner's destroy function. An
// unknown name also returns 0. The name passed in may be the layer's own, as it is not read after
// the lookup.
int32_t qn_activity_remove_view(qn_activity* a, const char* name) {
    if (!a || !name) return 0;
    held guard = live_held(a);
    qn_live_node* n = node_named(a, name);
    if (!n) return 0;
    unlink(n);
    wmt_view* view = n->entry.view;
    // Kept aside because the view cannot be read once it is destroyed, while its name still has to
    // be freed.
    const char* copy = view->name;
    wmt_view_destroy(view);
    qn_free(const_cast<char*>(copy));
    qn_free(n);
    return 0;
}

int32_t qn_activity_attach_view(qn_activity* a, wmt_view* view) {
    if (!a || !view) return -1;
    return wmt_screen_add_view(a->screen, view);
}

// The entry stays in the list, so the layer can be attached again; only its queued redraws are
// lost.
void qn_activity_detach_view(qn_activity* a, const char* name) {
    if (!a || !name) return;
    qn_log_debug(kTag, "LINE= %d,remove wmtview=%s\n", __LINE__, name);
    held guard = live_held(a);
    qn_live_node* n = node_named(a, name);
    if (!n) return;
    drop_regions(a, name);
    wmt_screen_remove_view(a->screen, n->entry.view);
}

int32_t qn_activity_attach_all(qn_activity* a) {
    if (!a) return -1;
    held guard = live_held(a);
    find_node(a, [&](qn_live_node* n) {
        wmt_screen_add_view(a->screen, n->entry.view);
        return false;
    });
    return 0;
}

int32_t qn_activity_detach_all(qn_activity* a) {
    if (!a) return -1;
    held guard = live_held(a);
    find_node(a, [&](qn_live_node* n) {
        drop_regions(a, n->entry.view->name);
        wmt_screen_remove_view(a->screen, n->entry.view);
        return false;
    });
    return 0;
}

// Writes the suffix for a further copy of a screen; out needs 16 bytes. With base 0 and live
// layers "menu" and "menu##2" the result is "##3"; with "menu" alone it is "##1". When no live
// name contains the prefix, out stays empty and the plain name is free.
void qn_activity_next_instance(qn_activity* a, const char* prefix, int32_t base, char* out) {
    if (!a || !prefix || !out) return;
    out[0] = '\0';
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%s", prefix);
    int32_t highest = base;
    held guard = live_held(a);
    find_node(a, [&](qn_live_node* n) {
        const char* name = n->entry.view->name;
        if (!contains(name, wanted)) return false;
        // The last '#' is the one right before the number, so "menu##2" gives 2. A name without
        // one leaves the highest as it is.
        if (const char* hash = std::strrchr(name, '#')) highest = std::max(highest, std::atoi(hash + 1));
        std::snprintf(out, 16, "##%d", highest + 1);
        return false;
    });
}

// Adds the number after "##" to the group's z-order, so later copies lie above earlier ones: a
// group at 50 gives 53 for "menu##3". A name without the mark gets 50.
int32_t qn_activity_view_zorder(qn_activity* a, const char* name) {
    if (!a) return 0;
    qn_layout_viewgroup_node* node = newest_layer_group(a);
    if (!node) return 0;
    const char* mark = name ? std::strstr(name, "##") : nullptr;
    if (!mark) return node->zorder;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%s", mark + 2);
    return node->zorder + std::atoi(digits);
}

// The search starts at 0, so an empty list or one with only negative z gives 0. Layers at 10, 40
// and 1200 give 40.
int32_t qn_activity_top_zorder(qn_activity* a) {
    if (!a) return -1;
    int32_t top = 0;
    held guard = live_held(a);
    find_node(a, [&](qn_live_node* n) {
        const wmt_view* v = n->entry.view;
        const bool bar =
            begins(v->name, app_layers().status_bar) || begins(v->name, app_layers().screensaver);
        if (v->z < kTopZorderLimit && !bar) top = std::max(top, v->z);
        return false;
    });
    return top;
}

// Copies names and geometry out, so the result stays usable after layers close. When there are
// more layers than room, the oldest are left out, whatever their z.
int32_t qn_activity_layers_by_z(qn_activity* a, qn_layer_facts* out, int32_t room) {
    if (!a || !out || room <= 0) return 0;
    int32_t count = 0;
    {
        held guard = live_held(a);
        // Newest first, so that a stable sort keeps the newest first among equal z.
        for (qn_live_node* n = a->live.prev; n && n != &a->live && count < room; n = n->prev) {
            const wmt_view* v = n->entry.view;
            if (!v || !v->name) continue;
            qn_layer_facts& f = out[count++];
            std::snprintf(f.name, sizeof f.name, "%s", v->name);
            f.x = v->x;
            f.y = v->y;
            f.w = v->w;
            f.h = v->h;
            f.z = v->z;
        }
    }
    // Sorts only the caller's copies, so the lock is already released. Newest first with z 10, 20,
    // 10 becomes the second, the first, the third.
    std::stable_sort(out, out + count,
                     [](const qn_layer_facts& l, const qn_layer_facts& r) { return l.z > r.z; });
    return count;
}

// Queues the redraw instead of drawing, so the calling thread does not touch the layer. Without a
// rect the region keeps an all-zero one.
int32_t qn_activity_invalidate_view(qn_activity* a, wmt_view* view, const wmt_rect* rect,
                                    intptr_t flag) {
    if (!a) return 0;
    qn_dirty_region region{};
    region.view = view;
    if (rect) region.rect = *rect;
    region.flag = flag;
    {
        held guard = dirty_held(a);
        if (a->dirty) qn_list_append(a->dirty, &region);
    }
    // Woken after the append and outside the dirty lock: a loop woken earlier could find the list
    // still empty or wait for the lock.
    qn_activity_wake_loop();
    return 0;
}

int32_t qn_activity_clear_dirty(qn_activity* a) {
    if (!a) return 0;
    held guard = dirty_held(a);
    if (a->dirty) qn_list_clear(a->dirty);
    return 0;
}

namespace {

qn_view* search_down(qn_view* view, const char* name) {
    if (!view) return nullptr;
    if (same(view->name, name)) return view;
    const int32_t count = view->children ? view->children->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (qn_view* hit = search_down(qn_viewgroup_get_child(view, i), name)) return hit;
    }
    return nullptr;
}

}  // namespace

// Looks at the view and its ancestors first, then below the starting view, so an ancestor wins
// over a descendant of the same name. Other branches of the ancestors are not searched.
qn_view* qn_activity_find_view_by_name(qn_view* view, const char* name) {
    if (!view || !name) return nullptr;
    for (qn_view* v = view; v; v = v->parent) {
        if (same(v->name, name)) return v;
    }
    return search_down(view, name);
}

// The offset is added to the present sizes, so repeated calls add up and the negative offset
// undoes one.
void qn_activity_apply_font_offset(qn_view* view, int32_t offset) {
    if (!view) return;
    qn_viewgroup_walk(view, &offset, [](qn_view* v, void* arg) {
        // The class name is what makes the cast below valid; other widgets lack the font fields.
        if (!same(v->head.name, "qn_textview")) return;
        const int32_t by = *static_cast<int32_t*>(arg);
        auto* t = reinterpret_cast<qn_textview*>(v);
        t->font_width += by;
        t->font_height += by;
    });
}

int32_t qn_activity_set_content(qn_activity* a, qn_view* tree) {
    if (!a || !a->window || !tree) {
        qn_log_error(kTag, "set_content param error thiz %08x, view_tree %08x\n",
                     unsigned(uintptr_t(a)), unsigned(uintptr_t(tree)));
        return -1;
    }
    qn_viewgroup_clear_view(a->window->root);
    view_add_view(a->window->root, tree);
    return 0;
}

namespace {

// Ends the closing loop even when a destroy function leaves its entry in the list, which would
// otherwise come up first again and again.
constexpr int32_t kMaxLiveCloses = 201;

// Copies the oldest entry out under the lock, so the caller can run its destroy function with the
// lock free.
bool first_live(qn_activity* a, qn_live_view* out) {
    a->lock_live(a);
    qn_live_node* first = a->live.next;
    const bool found = first && first != &a->live;
    if (found) *out = first->entry;
    a->unlock_live(a);
    return found;
}

}  // namespace

// Starts again from the head each turn instead of keeping a position, since a destroy function may
// remove other layers too.
void qn_activity_close_all_live(qn_activity* a, const char* tag) {
    if (!a) return;
    for (int32_t i = 0; i < kMaxLiveCloses; ++i) {
        qn_live_view entry{};
        if (!first_live(a, &entry)) break;
        if (entry.destroy) {
            entry.destroy(entry.instance);
            continue;
        }
        qn_log_error(tag, "!! you must to write the destroy function,name =%s\n",
                     entry.view ? entry.view->name : "");
        if (entry.view) qn_activity_remove_view(a, entry.view->name);
    }
}
