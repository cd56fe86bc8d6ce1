// Reception: frames checked and gathered by (connection, message id) into whole messages, the
// dispatching thread's pass, and the clean-up when a connection is lost.
//
// Frames come from a peer and are not trusted. A message is taken only when its first frame
// carries a sound message header whose signature lies inside that frame and whose body length
// accounts for the bytes left, and when every later frame continues it exactly (its bytes left
// are the previous frame's less that frame's length, and its length is what the framing rule
// gives). Anything else drops the whole message: a frame lost in the middle would otherwise
// shift the body under the reader. Fragment indexes are not checked, since a peer that
// rewrites a failed frame gives it the next index.
//
// A peer is dropped (ORLOLINK_OVERSIZED) when a message it opens announces a body beyond
// ORLOLINK_MESSAGE_MAX, or when its unfinished messages together would announce more than
// PENDING_BYTES_PER_CONNECTION: the slots it holds could otherwise starve every connection,
// its own receive thread included, which then waits for a slot and never sees the peer leave.
#include <algorithm>
#include <cstring>

#include "quarn/orlolink/frame_private.h"
#include "quarn/orlolink/transport_private.h"

namespace orlolink_detail {

bool frame_intact(const uint8_t* frame) {
    const uint32_t length = get32(frame + F_LENGTH);
    return get32(frame + F_MAGIC) == FRAME_MAGIC && get16(frame + F_VERSION) == FRAME_VERSION &&
           length >= ORLOLINK_FRAME_HEADER && length <= ORLOLINK_FRAME_MAX &&
           orlolink_crc16(frame + F_VERSION, int32_t(length - F_VERSION)) == get16(frame + F_CRC);
}

void frame_seal(uint8_t* frame) {
    const uint32_t length = get32(frame + F_LENGTH);
    put16(frame + F_CRC, orlolink_crc16(frame + F_VERSION, int32_t(length - F_VERSION)));
}

namespace {

// Whether `frame` can open a message: a message header, the signature ending inside the frame,
// and bytes left equal to what the header and body need once framed.
bool opens_message(const uint8_t* frame, uint32_t length, uint32_t left) {
    if (length < ORLOLINK_FRAME_HEADER + MESSAGE_HEADER + 1) return false;
    const uint8_t* h = frame + ORLOLINK_FRAME_HEADER;
    const uint8_t type = h[M_TYPE];
    if (get16(h + M_MAGIC) != MESSAGE_MAGIC || h[M_ENDIAN] != 'l' || h[M_VERSION] != 1 ||
        (type != ORLOLINK_REQUEST && type != ORLOLINK_REPLY && type != ORLOLINK_SIGNAL))
        return false;
    const uint32_t signature = get32(h + M_SIGNATURE_LENGTH);
    if (signature < 1 || signature > ORLOLINK_SIGNATURE_LIMIT ||
        ORLOLINK_FRAME_HEADER + MESSAGE_HEADER + signature != length || frame[length - 1] != 0)
        return false;
    const uint64_t body = get32(h + M_BODY_LENGTH);
    const uint64_t blocks = (body + ORLOLINK_BLOCK - 1) / ORLOLINK_BLOCK;
    return MESSAGE_HEADER + signature + body + ORLOLINK_FRAME_HEADER * (1 + blocks) == left;
}

bool within_limit(const uint8_t* frame) {
    return get32(frame + ORLOLINK_FRAME_HEADER + M_BODY_LENGTH) <= ORLOLINK_MESSAGE_MAX;
}

// Whether a frame continues a message whose latest frame had `last_length` and `last_left`.
bool continues(uint32_t last_length, uint32_t last_left, uint32_t length, uint32_t left) {
    return left == last_left - last_length &&
           length == (left < ORLOLINK_FRAME_MAX ? left : ORLOLINK_FRAME_MAX);
}

void discard(node_list& list, partial_entry* e) {
    list.remove(&e->links);
    release_assembly(e->parts);
    orlolink_pool_put(frames.partial_pool, e);
}

partial_entry* find_partial(int32_t connection, uint32_t id) {
    for (node_list& list : frames.partials)
        for (node* n = list.head; n; n = n->next) {
            auto* e = reinterpret_cast<partial_entry*>(n);
            if (e->connection == connection && e->message_id == id) return e;
        }
    return nullptr;
}

// Keeps at most PARTIALS_PER_CONNECTION - 1 open so that one more fits: the oldest goes.
void make_room(int32_t connection) {
    partial_entry* oldest = nullptr;
    int32_t count = 0;
    for (node_list& list : frames.partials)
        for (node* n = list.head; n; n = n->next) {
            auto* e = reinterpret_cast<partial_entry*>(n);
            if (e->connection != connection) continue;
            ++count;
            if (!oldest || e->age < oldest->age) oldest = e;
        }
    if (count >= PARTIALS_PER_CONNECTION) discard(frames.partials[oldest->priority], oldest);
}

uint64_t announced_by(int32_t connection) {
    uint64_t total = 0;
    for (node_list& list : frames.partials)
        for (node* n = list.head; n; n = n->next) {
            auto* e = reinterpret_cast<partial_entry*>(n);
            if (e->connection == connection) total += e->announced;
        }
    return total;
}

partial_entry* open_partial(int32_t connection, orlolink_data_slot* slot) {
    auto* e = static_cast<partial_entry*>(orlolink_pool_get(frames.partial_pool));
    auto* a = static_cast<assembly*>(link_pool_get());
    if (!e || !a) {
        if (e) orlolink_pool_put(frames.partial_pool, e);
        link_pool_put(a);
        return nullptr;
    }
    const uint8_t* frame = slot->frame;
    *a = {};
    a->connection = connection;
    a->first_length = get32(frame + F_LENGTH);
    *e = {};
    e->parts = a;
    e->connection = connection;
    e->message_id = get32(frame + F_MESSAGE_ID);
    e->fragment = get32(frame + F_FRAGMENT);
    e->length = a->first_length;
    e->priority = uint32_t(queue_of(frame[ORLOLINK_FRAME_HEADER + M_FLAGS]));
    e->announced = get32(frame + F_BYTES_LEFT);
    e->age = frames.partial_age++;
    frames.partials[e->priority].push_front(&e->links);
    return e;
}

// Hands every record of `list` that belongs to `connection` to `remove`.
template <typename T, typename F>
void remove_where(node_list& list, int32_t connection, F remove) {
    for (node* n = list.head; n;) {
        node* next = n->next;
        auto* record = reinterpret_cast<T*>(n);
        if (record->connection == connection) remove(record);
        n = next;
    }
}

}  // namespace

waiting_bytes read_waiting_bytes(const uint8_t* bytes, uint32_t count) {
    struct open_message {
        uint32_t id, last_length, last_left;
        bool request;
    };
    open_message open[PARTIALS_PER_CONNECTION];
    int32_t opened = 0;
    // Oldest first, so that a newer message replaces the oldest as the frame layer does.
    auto forget = [&](int32_t k) {
        std::copy(open + k + 1, open + opened, open + k);
        --opened;
    };
    bool intact = false;
    for (uint32_t at = 0; count - at >= ORLOLINK_FRAME_HEADER;) {
        const uint8_t* frame = bytes + at;
        const uint32_t length = get32(frame + F_LENGTH);
        if (length < ORLOLINK_FRAME_HEADER || length > ORLOLINK_FRAME_MAX) {
            at += ORLOLINK_FRAME_HEADER;  // as the reader does: the next 24 bytes are tried
            continue;
        }
        if (count - at < length) break;
        at += length;
        if (!frame_intact(frame)) continue;
        intact = true;
        const uint32_t left = get32(frame + F_BYTES_LEFT);
        const uint32_t id = get32(frame + F_MESSAGE_ID);
        int32_t k = 0;
        while (k < opened && open[k].id != id) ++k;
        if (k < opened && !continues(open[k].last_length, open[k].last_left, length, left)) {
            forget(k);  // the frame layer drops such a message whole
            continue;
        }
        if (k == opened) {
            if (!opens_message(frame, length, left)) continue;
            if (opened == PARTIALS_PER_CONNECTION) forget(0);
            k = opened++;
            open[k] = {id, 0, 0, frame[ORLOLINK_FRAME_HEADER + M_TYPE] == ORLOLINK_REQUEST};
        }
        open[k].last_length = length;
        open[k].last_left = left;
        if (length != left) continue;
        if (open[k].request) return waiting_bytes::request;
        forget(k);  // a whole reply or signal asks nothing
    }
    return intact ? waiting_bytes::frames : waiting_bytes::nothing;
}

}  // namespace orlolink_detail

using namespace orlolink_detail;

int32_t orlolink_frame_receive(int32_t connection, orlolink_data_slot* slot) {
    if (!slot) return -1;
    if (!frames.up || !frame_intact(slot->frame)) {
        orlolink_slot_put(slot);
        return -1;
    }
    const uint32_t length = get32(slot->frame + F_LENGTH);
    const uint32_t left = get32(slot->frame + F_BYTES_LEFT);
    lock(frames.recving_mutex);
    partial_entry* e = find_partial(connection, get32(slot->frame + F_MESSAGE_ID));
    if (e && !continues(e->last_length, e->last_left, length, left)) {
        discard(frames.partials[e->priority], e);
        e = nullptr;
    } else if (!e && opens_message(slot->frame, length, left)) {
        make_room(connection);
        if (!within_limit(slot->frame) ||
            announced_by(connection) + left > PENDING_BYTES_PER_CONNECTION) {
            unlock(frames.recving_mutex);
            orlolink_slot_put(slot);
            return ORLOLINK_OVERSIZED;
        }
        e = open_partial(connection, slot);
    }
    if (!e) {  // the frame neither continues nor opens a message, or no record was left
        unlock(frames.recving_mutex);
        orlolink_slot_put(slot);
        return -1;
    }
    e->parts->frames.push_back(slot);
    e->last_length = length;
    e->last_left = left;
    const bool complete = length == left;
    if (complete) {
        lock(frames.recv_mutex);
        frames.completed[e->priority].push_back(&e->parts->links);
        unlock(frames.recv_mutex);
        orlolink_sem_post(frames.recv_sem);
        frames.partials[e->priority].remove(&e->links);
        orlolink_pool_put(frames.partial_pool, e);
    }
    unlock(frames.recving_mutex);
    return 0;
}

bool orlolink_frame_dispatch_one() {
    for (int32_t p = 0; p < PRIORITIES; ++p) {
        lock(frames.recv_mutex);
        auto* a = reinterpret_cast<assembly*>(frames.completed[p].pop_front());
        if (a) frames.dispatching = a->connection;
        unlock(frames.recv_mutex);
        if (!a) continue;
        orlolink_message* m = orlolink_message_from_frames(a->connection, a->frames.head);
        if (m) a->frames = {};  // the message owns the slots now
        release_assembly(a);
        if (m && orlolink_message_type(m) == ORLOLINK_REQUEST) orlolink_handle_request(m);
        orlolink_message_free(m);
        lock(frames.recv_mutex);
        frames.dispatching = -1;
        unlock(frames.recv_mutex);
        answer_progressed();
        return true;
    }
    return false;
}

int32_t orlolink_detail::frame_partial_bytes(int32_t connection, uint8_t* out, uint32_t size) {
    if (!frames.up) return 0;
    const partial_entry* open[PARTIALS_PER_CONNECTION];
    int32_t count = 0;
    lock(frames.recving_mutex);
    for (node_list& list : frames.partials)
        for (node* n = list.head; n && count < PARTIALS_PER_CONNECTION; n = n->next) {
            auto* e = reinterpret_cast<partial_entry*>(n);
            if (e->connection == connection) open[count++] = e;
        }
    std::sort(open, open + count,
              [](const partial_entry* a, const partial_entry* b) { return a->age < b->age; });
    uint32_t used = 0;
    bool fits = true;
    for (int32_t k = 0; k < count && fits; ++k)
        for (const orlolink_data_slot* f = open[k]->parts->frames.head; f && fits; f = f->next) {
            const uint32_t length = get32(f->frame + F_LENGTH);
            fits = length <= size - used;
            if (fits) std::memcpy(out + used, f->frame, length);
            if (fits) used += length;
        }
    unlock(frames.recving_mutex);
    return fits ? int32_t(used) : -1;
}

void orlolink_frame_drop_connection(int32_t connection) {
    if (!frames.up) return;
    lock(frames.send_mutex);
    for (in_flight& f : frames.flight) {
        if (!f.entry || f.connection != connection) continue;
        if (f.writing) {
            f.dropped = true;  // the send thread lets go of it when its write returns
        } else {
            release_entry(f.entry);
            f = {};
        }
    }
    for (node_list& queue : frames.send_queue)
        remove_where<send_entry>(queue, connection, [&](send_entry* e) {
            queue.remove(&e->links);
            release_entry(e);
        });
    unlock(frames.send_mutex);

    lock(frames.recving_mutex);
    for (node_list& list : frames.partials)
        remove_where<partial_entry>(list, connection, [&](partial_entry* e) { discard(list, e); });
    unlock(frames.recving_mutex);

    lock(frames.recv_mutex);
    for (node_list& list : frames.completed)
        remove_where<assembly>(list, connection, [&](assembly* a) {
            list.remove(&a->links);
            release_assembly(a);
        });
    unlock(frames.recv_mutex);
    answer_progressed();
}
