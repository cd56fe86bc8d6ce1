// The frame layer's life: its pools, locks and threads, queueing a message for sending, the
// broadcast list of beacon transports and the beacon thread. The send path is in frame_send.cpp,
// reception and reassembly in frame_receive.cpp.
#include <chrono>
#include <cstring>

#include "quarn/orlolink/frame_private.h"

namespace orlolink_detail {

// The one state that all threads share. send_mutex guards the send queues, the messages in flight
// and the broadcast list; recv_mutex guards the completed messages and `dispatching`.
frame_state frames;

// The mutexes are semaphores with a count of 1 and know no owner: a thread that locks one twice
// waits for itself forever.
void lock(orlolink_sem* s) { orlolink_sem_wait(s, ORLOLINK_WAIT_FOREVER); }
void unlock(orlolink_sem* s) { orlolink_sem_post(s); }

// May return null. A reused block can hold old contents, so the caller initialises it.
void* link_pool_get() {
    lock(frames.link_pool_mutex);
    void* b = orlolink_pool_get(frames.link_pool);
    unlock(frames.link_pool_mutex);
    return b;
}

void link_pool_put(void* block) {
    if (!block) return;
    lock(frames.link_pool_mutex);
    orlolink_pool_put(frames.link_pool, block);
    unlock(frames.link_pool_mutex);
}

// Gives back the message reference that queue() took. The entry must already be off its list,
// since its links lie in the block being returned.
void release_entry(send_entry* e) {
    orlolink_message_free(e->message);
    link_pool_put(e);
}

void release_assembly(assembly* a) {
    a->frames.release();
    link_pool_put(a);
}

// To be called after the change it reports. Passing through the mutex keeps the notice from
// falling between a waiter's check and its sleep. The caller must hold neither send_mutex nor
// recv_mutex: the waiter takes those while holding answer_mutex, so the two could block each
// other.
void answer_progressed() {
    { std::lock_guard<std::mutex> g(frames.answer_mutex); }
    frames.answer_progress.notify_all();
}

namespace {

// Whether nothing that `connection` asked is still to be handled or answered.
bool all_answered(int32_t connection) {
    bool busy = false;
    lock(frames.recv_mutex);
    // A message being handled is no longer in the completed lists, so it is looked for separately.
    busy = frames.dispatching == connection;
    for (const node_list& list : frames.completed)
        for (node* n = list.head; n && !busy; n = n->next)
            busy = reinterpret_cast<assembly*>(n)->connection == connection;
    unlock(frames.recv_mutex);
    if (busy) return false;
    // A request leaves the dispatching thread only after its reply is queued: looked at in this
    // order, no reply slips between the two looks.
    lock(frames.send_mutex);
    // An idle flight slot has no entry, and its connection number must not count as a match.
    for (const in_flight& f : frames.flight) busy = busy || (f.entry && f.connection == connection);
    for (const node_list& queue : frames.send_queue)
        for (node* n = queue.head; n && !busy; n = n->next)
            busy = reinterpret_cast<send_entry*>(n)->connection == connection;
    unlock(frames.send_mutex);
    return !busy;
}

}  // namespace

// True when everything is answered or the layer is down, false when the time runs out first.
bool frame_wait_answered(int32_t connection, int32_t timeout_ms) {
    std::unique_lock<std::mutex> g(frames.answer_mutex);
    return frames.answer_progress.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                           [&] { return !frames.up || all_answered(connection); });
}

namespace {

// One pool serves both kinds of block, so each block has the size of the larger.
constexpr size_t link_block = sizeof(send_entry) > sizeof(assembly) ? sizeof(send_entry)
                                                                    : sizeof(assembly);

// Keeps a semaphore that exists. A count of 1 makes a mutex, 0 a signal that starts with nothing
// to wait for.
orlolink_sem* make_sem(orlolink_sem*& s, const char* label, int32_t count) {
    if (!s) s = orlolink_sem_create(label, count);
    return s;
}

void close_sem(orlolink_sem*& s) {
    orlolink_handle_close(s);
    s = nullptr;
}

void broadcast_thread_main(void*) {
    orlolink_thread_set_name("link_broadcast_thread");
    // The stop semaphore doubles as the one-second clock: a post ends the wait at once.
    while (orlolink_sem_wait(frames.stop_sem, 1000) == 1 && !frames.stopping) {
        // Copied under the lock and written after it, so that a slow transport does not hold up
        // the threads that queue messages.
        int32_t handles[ORLOLINK_TRANSPORTS];
        lock(frames.send_mutex);
        std::memcpy(handles, frames.broadcast, sizeof handles);
        unlock(frames.send_mutex);
        for (int32_t h : handles)
            if (h >= 0) orlolink_transport_write(h, nullptr, int32_t(ORLOLINK_BEACON_SIZE));
    }
}

void receive_thread_main(void*) {
    orlolink_thread_set_name("link_receive_thread");
    // Each post stands for one dispatch. `stopping` is looked at after the wait because
    // orlolink_frame_deinit wakes the thread with a post that brings no message.
    while (orlolink_sem_wait(frames.recv_sem, ORLOLINK_WAIT_FOREVER) == 0 && !frames.stopping)
        orlolink_frame_dispatch_one();
}

// Returns everything still queued, in flight or half received to the pools.
void release_all() {
    // Walks the lists without their locks, so the threads must have ended. Only the link pool's
    // mutex is taken, through link_pool_put.
    for (int32_t p = 0; p < PRIORITIES; ++p) {
        in_flight& f = frames.flight[p];
        if (f.entry) release_entry(f.entry);
        f = {};
        while (node* n = frames.send_queue[p].pop_front())
            release_entry(reinterpret_cast<send_entry*>(n));
        while (node* n = frames.partials[p].pop_front()) {
            auto* e = reinterpret_cast<partial_entry*>(n);
            // The parts come from the link pool, the entry from the partial pool; the parts go
            // first, while the entry still points to them.
            release_assembly(e->parts);
            orlolink_pool_put(frames.partial_pool, e);
        }
        while (node* n = frames.completed[p].pop_front())
            release_assembly(reinterpret_cast<assembly*>(n));
    }
}

}  // namespace

}  // namespace orlolink_detail

using namespace orlolink_detail;

// Builds the state without starting threads. If one piece cannot be made, all are taken down
// again.
int32_t orlolink_frame_init_state() {
    if (!frames.link_pool) frames.link_pool = orlolink_pool_create(uint32_t(link_block), false);
    if (!frames.partial_pool)
        frames.partial_pool = orlolink_pool_create(sizeof(partial_entry), false);
    make_sem(frames.send_sem, "send_sem", 0);
    make_sem(frames.recv_sem, "recv_sem", 0);
    make_sem(frames.send_mutex, "send_mutex", 1);
    make_sem(frames.recv_mutex, "recv_mutex", 1);
    make_sem(frames.recving_mutex, "recving_mutex", 1);
    make_sem(frames.link_pool_mutex, "link_pool_mutex", 1);
    make_sem(frames.stop_sem, "stop_sem", 0);
    if (!frames.link_pool || !frames.partial_pool || !frames.send_sem || !frames.recv_sem ||
        !frames.send_mutex || !frames.recv_mutex || !frames.recving_mutex ||
        !frames.link_pool_mutex || !frames.stop_sem) {
        orlolink_frame_deinit();
        return -1;
    }
    for (int32_t p = 0; p < PRIORITIES; ++p) {
        frames.flight[p] = {};
        frames.send_queue[p] = {};
        frames.partials[p] = {};
        frames.completed[p] = {};
    }
    // -1 marks a free place, since 0 is a valid handle.
    for (int32_t& h : frames.broadcast) h = -1;
    // A previous shutdown leaves this set, and the new threads would end at their first wake.
    frames.stopping = false;
    frames.up = true;
    return 0;
}

int32_t orlolink_frame_init() {
    if (orlolink_frame_init_state() != 0) return -1;
    void (*mains[3])(void*) = {broadcast_thread_main, send_thread_main, receive_thread_main};
    for (int32_t i = 0; i < 3; ++i) {
        frames.threads[i] = orlolink_thread_create(mains[i], nullptr);
        if (!frames.threads[i]) {
            // Also stops the threads that did start.
            orlolink_frame_deinit();
            return -1;
        }
    }
    return 0;
}

// The order matters: refuse new messages, raise `stopping`, wake and stop the threads, return the
// blocks, then destroy the pools and finally the semaphores that guarded them. It also runs on a
// half-built state, hence the null tests.
void orlolink_frame_deinit() {
    frames.up = false;
    frames.stopping = true;
    if (frames.stop_sem) orlolink_sem_post(frames.stop_sem);
    if (frames.send_sem) orlolink_sem_post(frames.send_sem);
    if (frames.recv_sem) orlolink_sem_post(frames.recv_sem);
    for (orlolink_thread_t& t : frames.threads) {
        orlolink_thread_stop(t);
        t = 0;
    }
    if (frames.send_mutex && frames.recving_mutex && frames.recv_mutex && frames.link_pool_mutex)
        release_all();
    orlolink_pool_destroy(frames.link_pool);
    orlolink_pool_destroy(frames.partial_pool);
    frames.link_pool = frames.partial_pool = nullptr;
    for (orlolink_sem** s :
         {&frames.send_sem, &frames.recv_sem, &frames.send_mutex, &frames.recv_mutex,
          &frames.recving_mutex, &frames.link_pool_mutex, &frames.stop_sem})
        close_sem(*s);
}

int32_t orlolink_frame_open_transport(const char* name, int32_t kind,
                                      orlolink_accept_handler handler, void* data) {
    const int32_t handle = orlolink_transport_open(name, kind, handler, data);
    if (handle >= 0 && kind == ORLOLINK_KIND_BROADCAST && frames.send_mutex) {
        lock(frames.send_mutex);
        for (int32_t& h : frames.broadcast)
            if (h < 0) {
                h = handle;
                // One place per transport; without the break it would fill every free place and
                // each beacon would go out several times.
                break;
            }
        unlock(frames.send_mutex);
    }
    return handle;
}

int32_t orlolink_frame_close(int32_t handle) {
    if (frames.send_mutex) {
        // Taken off the list before closing, so that later beacon rounds do not pick up a closed
        // handle.
        lock(frames.send_mutex);
        for (int32_t& h : frames.broadcast)
            if (h == handle) h = -1;
        unlock(frames.send_mutex);
    }
    return orlolink_transport_close(handle);
}

namespace {

// The entry holds its own message reference, so the caller keeps and frees its own. On -1 nothing
// was queued.
int32_t queue(orlolink_message* message, bool last) {
    if (!message || !frames.up) return -1;
    auto* e = static_cast<send_entry*>(link_pool_get());
    if (!e) return -1;
    *e = {};
    e->message = orlolink_message_ref(message);
    e->connection = orlolink_message_connection(message);
    e->total = message_total(message);
    e->last = last;
    lock(frames.send_mutex);
    frames.send_queue[queue_of(orlolink_message_priority(message))].push_back(&e->links);
    unlock(frames.send_mutex);
    // Posted after the entry is in the queue, once per message, so the woken send thread finds it.
    orlolink_sem_post(frames.send_sem);
    return 0;
}

}  // namespace

int32_t orlolink_queue_message(orlolink_message* message) { return queue(message, false); }

int32_t orlolink_queue_last_message(orlolink_message* message) {
    // Marked before queueing, because the send thread may take the message as soon as it is
    // queued.
    if (message) orlolink_detail::transport_letting_go(orlolink_message_connection(message));
    if (queue(message, true) == 0) return 0;
    // Not queued: the peer is let go all the same.
    if (message) orlolink_detail::transport_abort(orlolink_message_connection(message));
    return -1;
}

uint32_t orlolink_next_message_id() {
    // Atomic, so that threads asking at once get different numbers; 0 to 10 are never handed out.
    static std::atomic<uint32_t> counter{11};
    uint32_t id = counter.fetch_add(1);
    while (id < 11) id = counter.fetch_add(1);  // after the 32-bit wrap, start again at 11
    return id;
}
