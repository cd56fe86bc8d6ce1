// The broadcast queue of an activity and its delivery thread.
#include "quarn/broadcast/broadcast.h"

#include <cstring>
#include <new>

#include "quarn/layout/layout.h"

namespace {

constexpr const char* kTag = "broadcast\\qn_broadcast";
constexpr const char* kThreadName = "qn_broadcast";
constexpr int32_t kPriority = 60;
// The room asked for when the queue list is created, counted in messages.
constexpr int32_t kQueueRoom = 16;

struct snapshot {
    int32_t count = 0;
    char names[QN_BROADCAST_SNAPSHOT][QN_VIEW_NAME_SIZE];
};

// The names of the live views that have a view group of their name, oldest first.
void take_snapshot(qn_activity* a, snapshot* s) {
    // The same snapshot block serves every pass, so the count left by the previous message is
    // cleared first.
    s->count = 0;
    a->lock_live(a);
    const qn_live_node* head = &a->live;
    for (const qn_live_node* n = head->next; n != head && s->count < QN_BROADCAST_SNAPSHOT;
         n = n->next) {
        const char* name = n->entry.view ? n->entry.view->name : nullptr;
        if (!name || !qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_VIEWGROUP)) continue;
        // A name that fills the buffer gets no end from strncpy, so the last byte is set to 0 by
        // hand.
        std::strncpy(s->names[s->count], name, QN_VIEW_NAME_SIZE - 1);
        s->names[s->count][QN_VIEW_NAME_SIZE - 1] = 0;
        ++s->count;
    }
    // The live lock is given up before any handler runs. That is why names are kept instead of
    // view pointers, which could go stale once other threads may change the list.
    a->unlock_live(a);
}

// For kind 1 the result points into the queued message, so a handler that needs the text later
// must copy it: the item is removed right after delivery.
const char16_t* text_of(const qn_broadcast_msg& m) {
    switch (m.text_kind) {
    case 1:
        return m.text;
    case 2:
        return QN_BROADCAST_STATE_ONLY;
    }
    return nullptr;
}

void deliver(const qn_broadcast_msg& m, snapshot* s) {
    qn_activity* a = qn_activity_mng_current();
    // With no current activity the message reaches nobody, and the pass still removes it from the
    // queue.
    if (!a) return;
    take_snapshot(a, s);
    for (int32_t i = 0; i < s->count; ++i) {
        // A view closed since the snapshot is skipped: its lookup fails.
        wmt_view* layer = qn_activity_find_view(a, s->names[i]);
        qn_view* group = qn_layout_find_view(a->layout, s->names[i], QN_LAYOUT_KIND_VIEWGROUP);
        if (layer && group && group->on_broadcast) {
            group->on_broadcast(group, layer, m.value, m.code, text_of(m));
        }
    }
}

// Delivers the messages queued when the pass starts; later sends form the next pass.
void deliver_pass(qn_broadcast* b, snapshot* s) {
    qn_mutex_lock(b->queue_lock, QN_WAIT_FOREVER);
    // The count is read once under the lock. Item 0 is the oldest, and removing it only after
    // delivery keeps the message in place while handlers read it.
    for (int32_t n = qn_list_get_count(b->queue); n > 0; --n) {
        auto* m = static_cast<qn_broadcast_msg*>(qn_list_get(b->queue, 0));
        if (!m) break;
        deliver(*m, s);
        m->used = 0;
        qn_list_remove(b->queue, 0);
    }
    qn_mutex_unlock(b->queue_lock);
}

void* create_hook(qn_activity*) { return qn_broadcast_create(); }
void free_hook(void* b) { qn_broadcast_free(static_cast<qn_broadcast*>(b)); }

}  // namespace

qn_broadcast* qn_broadcast_create(void) {
    auto* b = new (std::nothrow) qn_broadcast{};
    if (!b) return nullptr;
    b->queue = qn_list_create_default(kQueueRoom, int32_t(sizeof(qn_broadcast_msg)));
    if (!b->queue) {
        delete b;
        return nullptr;
    }
    // The queue lock starts free, while wake starts taken, so the thread's first wait lasts until
    // a send or the free call raises it.
    b->queue_lock = qn_mutex_create(1);
    b->wake = qn_mutex_create(0);
    if (!b->queue_lock || !b->wake) {
        qn_log_error(kTag, "create thread mutex error.\n");
        return b;  // queues, never delivers
    }
    // Started last, because the thread uses the queue and both locks as soon as it runs.
    qn_module_thread_start(&b->thread, kTag, qn_broadcast_thread, b, kPriority);
    return b;
}

void qn_broadcast_send(int32_t code, const char16_t* text, int32_t value) {
    qn_activity* a = qn_activity_mng_current();
    auto* b = a ? static_cast<qn_broadcast*>(a->broadcast) : nullptr;
    if (!b || !b->queue_lock) return;
    qn_broadcast_msg m{};
    m.used = 1;
    m.value = value;
    m.code = code;
    // The marker is an address that must not be read through, so it is compared before the copy
    // loop looks at the text.
    if (text == QN_BROADCAST_STATE_ONLY) {
        m.text_kind = 2;
    } else if (text) {
        m.text_kind = 1;
        // A text of 300 units fills places 0 to 258, and place 259 keeps the 0 it got from the
        // initialiser.
        for (int32_t i = 0; i < QN_BROADCAST_TEXT_UNITS - 1 && text[i]; ++i) m.text[i] = text[i];
    }
    ++b->waiting_senders;
    qn_mutex_lock(b->queue_lock, QN_WAIT_FOREVER);
    --b->waiting_senders;
    qn_list_append(b->queue, &m);
    qn_mutex_unlock(b->queue_lock);
    // Raised after the append, so the woken thread finds the message in the queue.
    qn_mutex_unlock(b->wake);
}

void qn_broadcast_thread(void* arg) {
    auto* b = static_cast<qn_broadcast*>(arg);
    qn_module_thread_enter(&b->thread, kThreadName);
    auto* s = new snapshot;
    while (!b->thread.quit.load()) {
        qn_mutex_lock(b->wake, QN_WAIT_FOREVER);
        deliver_pass(b, s);
    }
    // What was sent while the last pass ran still goes out before the thread ends.
    deliver_pass(b, s);
    delete s;
    qn_module_thread_leave(&b->thread);
}

int32_t qn_broadcast_free(qn_broadcast* b) {
    if (!b) return 0;
    // The quit word is set before the wake. In the other order the thread could wake, see no quit
    // and wait again with nobody left to raise it.
    b->thread.quit = 1;
    if (b->wake) qn_mutex_unlock(b->wake);
    // The thread's last pass still uses both locks and the queue, so it must have ended before
    // they are destroyed.
    qn_module_thread_stop(&b->thread);
    if (b->wake) qn_mutex_destroy(b->wake);
    if (b->queue_lock) qn_mutex_destroy(b->queue_lock);
    qn_list_destroy(b->queue);
    delete b;
    return 0;
}

void qn_broadcast_fill_hooks(qn_activity_hooks* hooks) {
    if (!hooks) return;
    hooks->broadcast_create = create_hook;
    hooks->broadcast_free = free_hook;
}
