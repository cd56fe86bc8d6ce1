// The frame layer's shared state: records, the nine lists and the locks.
//
// Lock order where two are held: "recving_mutex" before "recv_mutex"; "link_pool_mutex",
// "msg_pool_mutex", "merge_pool_mutex" and "data_slot_mutex" are innermost. "send_mutex" is
// never held with the receiving locks, and never across a write to a transport.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "quarn/orlolink/orlolink_private.h"

namespace orlolink_detail {

struct node {
    node* next;
    node* prev;
};

// An intrusive list of records that start with a `node`.
struct node_list {
    node* head = nullptr;
    node* tail = nullptr;

    bool empty() const { return !head; }
    void push_back(node* n) {
        n->next = nullptr;
        n->prev = tail;
        (tail ? tail->next : head) = n;
        tail = n;
    }
    void push_front(node* n) {
        n->prev = nullptr;
        n->next = head;
        (head ? head->prev : tail) = n;
        head = n;
    }
    void remove(node* n) {
        (n->prev ? n->prev->next : head) = n->next;
        (n->next ? n->next->prev : tail) = n->prev;
        n->next = n->prev = nullptr;
    }
    node* pop_front() {
        node* n = head;
        if (n) remove(n);
        return n;
    }
};

struct send_entry {
    node links;
    orlolink_message* message;  // holds the queue's reference
    int32_t connection;
    uint32_t total;
    bool last;  // the connection is shut down once this message is written
};

struct in_flight {
    send_entry* entry;
    orlolink_data_slot* next_slot;
    int32_t connection;
    uint32_t message_id;
    uint32_t fragment;
    uint32_t bytes_left;
    uint32_t frame_length;  // of the frame being written
    uint32_t written;       // bytes of it already out: a resumed write starts here
    bool writing;           // the send thread writes it now, outside "send_mutex"
    bool dropped;           // its connection was dropped meanwhile: the writer releases it
};

struct assembly {
    node links;
    slot_list frames;  // in arrival order, the header frame first
    int32_t connection;
    uint32_t first_length;
};

struct partial_entry {
    node links;
    assembly* parts;
    int32_t connection;
    uint32_t message_id;
    uint32_t fragment;
    uint32_t length;       // of the frame that opened it
    uint32_t last_length;  // of the latest frame taken
    uint32_t last_left;    // bytes left of the latest frame taken
    uint32_t priority;
    uint32_t announced;  // framed bytes of the whole message (its first frame's bytes left)
    uint64_t age;        // order of creation, for dropping the oldest
};

constexpr int32_t PRIORITIES = 3;
// Partial messages one connection may leave open; a newer one replaces the oldest.
constexpr int32_t PARTIALS_PER_CONNECTION = 16;
// Framed bytes the unfinished messages of one connection may announce together: one message of
// the largest size and some small ones beside it, about 60 % of all data slots.
constexpr uint64_t PENDING_BYTES_PER_CONNECTION = ORLOLINK_MESSAGE_MAX + (1u << 20);
static_assert(PENDING_BYTES_PER_CONNECTION <
              uint64_t(ORLOLINK_SLOT_LIMIT) * ORLOLINK_BLOCK * 2 / 3);

struct frame_state {
    std::atomic<bool> up{false};
    std::atomic<bool> stopping{false};
    orlolink_block_pool* link_pool = nullptr;     // send entries and assemblies
    orlolink_block_pool* partial_pool = nullptr;  // under "recving_mutex"
    orlolink_sem* send_sem = nullptr;
    orlolink_sem* recv_sem = nullptr;
    orlolink_sem* send_mutex = nullptr;     // send queues, in-flight records, broadcast list
    orlolink_sem* recv_mutex = nullptr;     // completed queues
    orlolink_sem* recving_mutex = nullptr;  // partial lists and the partial pool
    orlolink_sem* link_pool_mutex = nullptr;
    orlolink_sem* stop_sem = nullptr;  // wakes the broadcast thread's wait
    node_list send_queue[PRIORITIES];
    node_list partials[PRIORITIES];
    node_list completed[PRIORITIES];
    in_flight flight[PRIORITIES];
    int32_t broadcast[ORLOLINK_TRANSPORTS];
    uint64_t partial_age = 0;
    orlolink_thread_t threads[3] = {};
    int32_t dispatching = -1;  // the connection whose message is being handled (recv_mutex)
    // Woken when a message has been handled or a queued message has gone (written or dropped),
    // for `frame_wait_answered`. Taken before, never while, any of the semaphores above.
    std::mutex answer_mutex;
    std::condition_variable answer_progress;
};

extern frame_state frames;

void* link_pool_get();
void link_pool_put(void* block);
void lock(orlolink_sem* s);
void unlock(orlolink_sem* s);

// Drops the queue's hold on a message and frees the entry.
void release_entry(send_entry* e);
// Wakes `frame_wait_answered`; called with none of the frame layer's semaphores held.
void answer_progressed();
void release_assembly(assembly* a);

// The engine's queue for a priority byte: 3 has no queue of its own and shares the lowest.
inline int32_t queue_of(uint8_t flags) { return (flags & 3) == 3 ? 2 : flags & 3; }

// Message internals the frame layer needs.
orlolink_data_slot* message_slots(orlolink_message* m);  // header slot, then body slots
uint32_t message_total(const orlolink_message* m);

void send_thread_main(void*);
void run_send_pass(bool* wait);

}  // namespace orlolink_detail
