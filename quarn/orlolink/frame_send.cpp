// The send thread: one frame per pass, always of the highest priority that has a message in
// flight, so a control message overtakes bulk data between two frames.
//
//   pass: [send_mutex] pick the in-flight frame of the highest priority, fill its header once
//         write it with the lock released (a controller that stops reading blocks only this
//         thread, never a caller queueing a message)
//         [send_mutex] account the bytes written; a frame cut short resumes at its byte offset
//         with the same header; a lost connection abandons the message and shuts the
//         connection down so its receive thread reports it, as does the end of a message
//         queued as the connection's last; then start at most one message
#include "quarn/orlolink/frame_private.h"

namespace orlolink_detail {

namespace {

void fill_header(in_flight& f, orlolink_data_slot* slot, bool first) {
    uint8_t* frame = slot->frame;
    const uint32_t length =
        first ? ORLOLINK_FRAME_HEADER + orlolink_message_header_length(f.entry->message)
              : (f.bytes_left < ORLOLINK_FRAME_MAX ? f.bytes_left : ORLOLINK_FRAME_MAX);
    put32(frame + F_MAGIC, FRAME_MAGIC);
    put32(frame + F_LENGTH, length);
    put16(frame + F_VERSION, FRAME_VERSION);
    put32(frame + F_FRAGMENT, f.fragment++);
    put32(frame + F_MESSAGE_ID, f.message_id);
    put32(frame + F_BYTES_LEFT, f.bytes_left);
    frame_seal(frame);
    f.frame_length = length;
    f.written = 0;
}

bool finished;  // a pass let a message go (send thread only, or a test driving the passes)

void finish(in_flight& f) {
    release_entry(f.entry);
    f = {};
    finished = true;
}

bool anything_to_send() {
    for (int32_t p = 0; p < PRIORITIES; ++p)
        if (frames.flight[p].entry || !frames.send_queue[p].empty()) return true;
    return false;
}

// Writes the current frame of priority `p` with "send_mutex" released; answers whether a
// whole frame went out.
bool write_frame(in_flight& f) {
    orlolink_data_slot* slot = f.next_slot;
    const int32_t connection = f.connection;
    const uint32_t from = f.written, length = f.frame_length;
    f.writing = true;
    unlock(frames.send_mutex);
    int32_t written = 0;
    const int32_t rc =
        transport_write_progress(connection, slot->frame + from, int32_t(length - from), &written);
    const bool gone = rc == ORLOLINK_LOST || !transport_holds(connection);
    lock(frames.send_mutex);
    f.writing = false;
    if (f.dropped) {
        finish(f);
        return false;
    }
    f.written += uint32_t(written);
    if (f.written == length) {
        f.bytes_left -= length;
        f.next_slot = slot->next;
        f.written = f.frame_length = 0;
        return true;
    }
    if (gone) {
        finish(f);
        unlock(frames.send_mutex);
        transport_abort(connection);
        lock(frames.send_mutex);
        return false;
    }
    unlock(frames.send_mutex);
    orlolink_sleep(1);
    lock(frames.send_mutex);
    return false;
}

}  // namespace

void run_send_pass(bool* wait) {
    if (*wait) orlolink_sem_wait(frames.send_sem, ORLOLINK_WAIT_FOREVER);
    if (frames.stopping) return;
    lock(frames.send_mutex);
    finished = false;
    int32_t let_go = -1;  // a connection whose last message went out
    for (int32_t p = 0; p < PRIORITIES; ++p) {
        in_flight& f = frames.flight[p];
        if (!f.entry) continue;
        if (!f.next_slot) {
            if (f.entry->last) let_go = f.connection;
            finish(f);
            continue;
        }
        if (!f.frame_length)
            fill_header(f, f.next_slot, f.next_slot == message_slots(f.entry->message));
        if (write_frame(f)) break;
    }
    for (int32_t p = 0; p < PRIORITIES; ++p) {
        in_flight& f = frames.flight[p];
        if (f.entry || frames.send_queue[p].empty()) continue;
        auto* e = reinterpret_cast<send_entry*>(frames.send_queue[p].pop_front());
        f = {};
        f.entry = e;
        f.next_slot = message_slots(e->message);
        f.connection = e->connection;
        f.message_id = orlolink_next_message_id();
        f.bytes_left = e->total;
        break;
    }
    // Sleep only when nothing is left: posts beyond that cost one empty pass.
    *wait = !anything_to_send();
    const bool progressed = finished;
    unlock(frames.send_mutex);
    if (let_go >= 0) transport_abort(let_go);
    if (progressed) answer_progressed();
}

void send_thread_main(void*) {
    orlolink_thread_set_name("link_send_thread");
    bool wait = true;
    while (!frames.stopping) run_send_pass(&wait);
}

}  // namespace orlolink_detail
