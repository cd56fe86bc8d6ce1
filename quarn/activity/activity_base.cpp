// The base record of every activity: on_create makes the locks, the layout with its screen,
// the dirty list and the canvas list and starts the list worker and the broadcast queue
// through their hooks; destroy undoes it in reverse. The lock slots are the only way other
// modules take the activity's locks.
#include <new>

#include "quarn/activity/activity_private.h"
#include "quarn/guifonts/guifonts.h"

using namespace qn_activity_impl;

namespace {

// Builds and tears down the state an activity shares between its GUI loop, list worker and
// broadcast queue, and drives one run through its slots. Code outside reaches the locks through
// function pointers stored in the activity, so those pointers must be set before anything walks
// the live views or queues a dirty region. The canvas list knows the activity only as an opaque
// owner and calls back through a static table for its lock, view groups and font. Creation needs
// the activity's system set beforehand, because the scene comes from it.
constexpr int32_t kDirtyCapacity = 64;

int32_t take(qn_mutex m) { return qn_mutex_lock(m, QN_WAIT_FOREVER); }

int32_t lock_activity(qn_activity* a) { return take(a->activity_lock); }
int32_t unlock_activity(qn_activity* a) { return qn_mutex_unlock(a->activity_lock); }
int32_t lock_live(qn_activity* a) { return take(a->live_lock); }
int32_t unlock_live(qn_activity* a) { return qn_mutex_unlock(a->live_lock); }
int32_t lock_canvas(qn_activity* a) { return take(a->canvas_lock); }
int32_t unlock_canvas(qn_activity* a) { return qn_mutex_unlock(a->canvas_lock); }
int32_t lock_dirty(qn_activity* a) { return take(a->dirty_lock); }
int32_t unlock_dirty(qn_activity* a) { return qn_mutex_unlock(a->dirty_lock); }

qn_activity* owner(void* o) { return static_cast<qn_activity*>(o); }

// The activity's side of its canvas list.
const qn_canvas_owner_ops kCanvasOps = {
    .lock = [](void* o) { return owner(o)->lock_canvas(owner(o)); },
    .unlock = [](void* o) { return owner(o)->unlock_canvas(owner(o)); },
    .find_group =
        [](void* o, const char* name, void** group, int32_t* w, int32_t* h) {
            // A missing activity, name or group gives null here, and the outputs then stay
            // untouched.
            qn_view* v = group_of(owner(o), name);
            if (!v) return -1;
            *group = v;
            *w = v->rect.w;
            *h = v->rect.h;
            return 0;
        },
    .dropped =
        [](void*, void* group) {
            // The group is the same qn_view pointer that find_group handed out, so the cast back
            // is exact.
            auto* v = static_cast<qn_view*>(group);
            if (v->on_canvas) v->on_canvas(v, 1);
        },
    .font = [](void*) { return qn_guimain_get_font(0); },
};

void make_locks(qn_activity* a) {
    a->activity_lock = qn_mutex_create(1);
    if (!a->activity_lock) qn_log_error("activity\\qn_activity", "create db mutex error.\n");
    a->live_lock = qn_mutex_create(1);
    a->canvas_lock = qn_mutex_create(1);
    a->dirty_lock = qn_mutex_create(1);
    a->lock_activity = lock_activity;
    a->unlock_activity = unlock_activity;
    a->lock_live = lock_live;
    a->unlock_live = unlock_live;
    a->lock_canvas = lock_canvas;
    a->unlock_canvas = unlock_canvas;
    a->lock_dirty = lock_dirty;
    a->unlock_dirty = unlock_dirty;
    a->canvas_ready = qn_mutex_create(0);
}

void load_layout(qn_activity* a, const char* file) {
    a->layout = new (std::nothrow) qn_layout;
    a->screen = nullptr;
    if (!a->layout) return;
    // Without a file the layout is still set up (empty), so later files can be added.
    const auto theme = int32_t(sys_data_get(SYS_DATA_THEME));
    // A failed init leaves the screen null but keeps the layout object, which destroy still
    // releases.
    if (qn_layout_init(a->layout, file ? file : "", theme) != 0) return;
    auto* main = static_cast<qn_layout*>(
        qn_layout_find_node(a->layout, "layout_main", QN_LAYOUT_KIND_LAYOUT));
    if (main) a->screen = main->screen;
}

}  // namespace

int32_t qn_activity_on_create(qn_activity* a, const char* layout_file) {
    if (!a) return -1;
    install_toolkit_hooks();
    make_locks(a);
    // The list is circular with its head inside the activity: empty means the head points at
    // itself, and find_node stops on reaching it again.
    a->live.next = a->live.prev = &a->live;
    a->dirty = qn_list_create_default(kDirtyCapacity, int32_t(sizeof(qn_dirty_region)));
    if (!a->dirty) qn_log_error(kTag, "create wmtview_dirty_list error\n");
    load_layout(a, layout_file);
    a->canvases.owner = a;
    a->canvases.ops = &kCanvasOps;
    qn_canvas_list_init(&a->canvases);
    if (a->system) a->scene = a->system->scene;
    wmt_scene_set_screen(a->scene, a->screen);
    // The worker and the queue start last, since they receive the activity and may use its locks
    // and lists at once.
    if (hooks().list_thread_create) a->list_thread = hooks().list_thread_create(a);
    if (hooks().broadcast_create) a->broadcast = hooks().broadcast_create(a);
    a->pull = {};
    // The reset leaves the menu views null, so no start band arms a pull until a menu fills its
    // slot.
    a->pull.enabled = 1;
    a->pull.menu = QN_PULL_NONE;
    a->awaited_canvas = nullptr;
    // Only a missing activity lock makes creation fail; a missing layout or dirty list does not
    // change the answer.
    return a->activity_lock ? 0 : -1;
}

qn_activity* qn_activity_destroy(qn_activity* a) {
    if (!a) return nullptr;
    if (a->list_thread && hooks().list_thread_free) hooks().list_thread_free(a->list_thread);
    a->list_thread = nullptr;
    if (a->broadcast && hooks().broadcast_free) hooks().broadcast_free(a->broadcast);
    a->broadcast = nullptr;
    // The canvas callbacks use canvas_lock and the layout's groups, so both must still exist here.
    qn_canvas_free_all(&a->canvases);
    // The screen belongs to the layout destroyed next, so the scene lets go of it first.
    wmt_scene_set_screen(a->scene, nullptr);
    if (a->layout) qn_layout_destroy(a->layout);
    {
        // qn_activity_flush_dirty tests the list pointer under this same lock, so it sees either a
        // whole list or null.
        held guard = dirty_held(a);
        qn_list_destroy(a->dirty);
        a->dirty = nullptr;
    }
    {
        held guard = live_held(a);
        qn_live_node* n = a->live.next;
        while (n && n != &a->live) {
            // Read before the free, because the link lies inside the freed node.
            qn_live_node* next = n->next;
            qn_free(n);
            n = next;
        }
        a->live.next = a->live.prev = &a->live;
    }
    delete a->layout;
    a->layout = nullptr;
    a->screen = nullptr;
    // The locks go last, after the guards above have released them.
    for (qn_mutex* m : {&a->activity_lock, &a->live_lock, &a->canvas_lock, &a->dirty_lock,
                        &a->canvas_ready}) {
        qn_mutex_destroy(*m);
        *m = nullptr;
    }
    return a;
}

int32_t qn_activity_run_slots(qn_activity* a, intptr_t, intptr_t) {
    if (!a) return -1;
    if (a->on_create) a->on_create(a);
    if (a->loop) a->loop(a);
    if (a->on_destroy) a->on_destroy(a);
    // Zero lets qn_activity_mng_run go on to the pending activity; any other result would end its
    // run.
    return 0;
}
