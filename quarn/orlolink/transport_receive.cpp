// The receive thread of a server or connection transport, and the frame reader it runs.
//
//   listening --accept--> connected --peer closed / reset--> (reported lost) --> listening
//                             |  read what the frame lacks: first 24 header bytes, then the
//                             |  rest of its length; a length outside 24..2032 cannot be a
//                             +- frame, so its header is skipped and the next 24 bytes tried.
//
// A peer must open a session within the session limit of being taken, whatever it sends
// meanwhile (its reads time out when the limit is up), so a peer that stays silent, trickles, or
// sends something else and idles frees the server for the next controller; a message past the
// size limit drops the peer at once. The Wi-Fi server's accept hands over only peers whose
// request is whole (wifi_waiting.cpp), so peers that connect and send little or nothing never
// hold the server; and a peer without a session whose requests are answered gives way to the
// next whole request there (`gives_way`), so neither do peers that ask once and fall silent.
//
// The thread stops when its run flag is cleared; whoever clears it also shuts the handles down,
// which wakes a blocked accept or read.
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "quarn/orlolink/transport_private.h"

using namespace orlolink_detail;

void orlolink_frame_reader_reset(orlolink_frame_reader* reader) {
    orlolink_slot_put(reader->slot);
    reader->slot = nullptr;
    reader->count = 0;
}

int32_t orlolink_frame_reader_step(orlolink_frame_reader* reader, int32_t connection,
                                   orlolink_read_fn read, void* context) {
    if (!reader->slot) {
        reader->slot = orlolink_slot_get();
        reader->count = 0;
        if (!reader->slot) return -2;
    }
    uint8_t* frame = reader->slot->frame;
    const uint32_t want = reader->count < ORLOLINK_FRAME_HEADER
                              ? ORLOLINK_FRAME_HEADER - reader->count
                              : get32(frame + F_LENGTH) - reader->count;
    const int32_t rc = read(context, frame + reader->count, int32_t(want));
    if (rc <= 0) return rc;
    reader->count += uint32_t(rc);
    if (reader->count < ORLOLINK_FRAME_HEADER) return 1;
    const uint32_t length = get32(frame + F_LENGTH);
    if (length < ORLOLINK_FRAME_HEADER || length > ORLOLINK_FRAME_MAX) {
        reader->count = 0;
        return 1;
    }
    if (reader->count == length) {
        const int32_t taken = orlolink_frame_receive(connection, reader->slot);
        reader->slot = nullptr;
        reader->count = 0;
        if (taken == ORLOLINK_OVERSIZED) {
            std::printf("connection %d: message past the size limit, dropped\n", int(connection));
            std::fflush(stdout);
            return ORLOLINK_LOST;
        }
    }
    return 1;
}

namespace {

int32_t read_connection(void* context, void* buffer, int32_t count) {
    return orlolink_transport_read(int32_t(reinterpret_cast<intptr_t>(context)), buffer, count);
}

// Sleeps up to `ms`, waking early when the thread is asked to stop.
void nap(transport* t, uint32_t ms) {
    for (uint32_t slept = 0; slept < ms && t->run; slept += 10) orlolink_sleep(10);
}

int32_t snapshot(transport* t, int32_t transport::*field) {
    pthread_mutex_lock(&transport_table_mutex);
    const int32_t v = t->*field;
    pthread_mutex_unlock(&transport_table_mutex);
    return v;
}

void accept_one(transport* t) {
    const int32_t listening = snapshot(t, &transport::listening);
    if (listening < 0) {
        t->run = false;  // nothing left to listen on or to serve
        return;
    }
    if (!t->ops.accept) return nap(t, 1000);
    const int32_t connection = t->ops.accept(listening);
    if (connection < 0) return nap(t, 1000);
    if (!t->run) {
        if (t->ops.close) t->ops.close(connection);
        return;
    }
    // The peer's reads time out (which counts as the peer lost) unless it opens a session.
    pthread_mutex_lock(&transport_table_mutex);
    t->connection = connection;
    t->state = ORLOLINK_KIND_CONNECTION;
    t->session = false;
    t->session_deadline = session_clock_ms() + orlolink_session_limit_ms();
    t->read_timeout_set = false;
    t->let_go = false;
    pthread_mutex_unlock(&transport_table_mutex);
    if (t->handler) t->handler(listening, connection, t->handler_data);
}

// Whether the peer on `connection`, served without a session, gives way to a peer waiting in
// the server's room with a whole request: once everything it asked is answered (a reply has
// nowhere to go once it is back in the room), it is unbound from its link and handed back with
// what it sent and was not handled: the frames of its unfinished messages, then the frame its
// reader had begun. A peer with more of that than the room keeps is let go instead.
bool gives_way(transport* t) {
    if (!t->room || t->session || t->let_go) return false;
    const int32_t listening = snapshot(t, &transport::listening);
    const int32_t connection = snapshot(t, &transport::connection);
    if (listening < 0 || connection < 0 || !t->room->others_wait(listening, connection))
        return false;
    while (!frame_wait_answered(connection, 100))
        if (!t->run) return false;
    // The answer may have opened a session, or refused one (the peer is let go).
    if (!t->run || t->session || t->let_go) return false;

    orlolink_sem_wait(t->op_lock, ORLOLINK_WAIT_FOREVER);
    pthread_mutex_lock(&transport_table_mutex);
    const bool own = t->connection == connection && !t->closing;
    if (own) t->closing = true;
    pthread_mutex_unlock(&transport_table_mutex);
    if (!own) {
        orlolink_sem_post(t->op_lock);
        return false;
    }
    uint8_t unread[ORLOLINK_WAITING_BYTES];
    const int32_t partial = frame_partial_bytes(connection, unread, sizeof unread);
    const uint32_t begun = t->reader.slot ? t->reader.count : 0;
    if (partial < 0 || begun > sizeof unread - uint32_t(partial)) {
        pthread_mutex_lock(&transport_table_mutex);
        t->closing = false;
        pthread_mutex_unlock(&transport_table_mutex);
        orlolink_sem_post(t->op_lock);
        transport_abort(connection);  // its reader sees the end and reports it lost
        return false;
    }
    if (begun) std::memcpy(unread + partial, t->reader.slot->frame, begun);
    const uint32_t count = uint32_t(partial) + begun;
    pthread_rwlock_wrlock(&t->write_lock);  // no write is under way, and none starts
    pthread_mutex_lock(&transport_table_mutex);
    t->connection = -1;
    t->closing = false;
    t->state = ORLOLINK_KIND_SERVER;
    pthread_mutex_unlock(&transport_table_mutex);
    pthread_rwlock_unlock(&t->write_lock);
    transport_reset_receive_state(t);
    orlolink_sem_post(t->op_lock);

    orlolink_frame_drop_connection(connection);
    link_given_back(connection);
    t->room->take_back(listening, connection, unread, count);
    return true;
}

void serve_connection(transport* t) {
    if (gives_way(t)) return;
    orlolink_sem_wait(t->op_lock, ORLOLINK_WAIT_FOREVER);
    const int32_t connection = snapshot(t, &transport::connection);
    if (connection < 0) {
        orlolink_sem_post(t->op_lock);
        pthread_mutex_lock(&transport_table_mutex);
        if (t->listening >= 0)
            t->state = ORLOLINK_KIND_SERVER;
        else
            t->run = false;
        pthread_mutex_unlock(&transport_table_mutex);
        return;
    }
    const int32_t rc = orlolink_frame_reader_step(&t->reader, connection, read_connection,
                                                  reinterpret_cast<void*>(intptr_t(connection)));
    orlolink_sem_post(t->op_lock);
    if (!t->run) return;
    if (rc == 0 || rc == ORLOLINK_LOST) {
        pthread_mutex_lock(&transport_table_mutex);
        const bool closed_by_us = t->closing || t->connection != connection;
        pthread_mutex_unlock(&transport_table_mutex);
        if (!closed_by_us)
            orlolink_on_transport_closed(connection, ORLOLINK_LOST);
        else
            orlolink_sleep(1);  // the closer finishes under "op_mutex"
    } else if (rc == -2) {
        nap(t, 10);  // every data slot is in use: wait for some to come back
    } else if (rc < 0) {
        orlolink_sleep(1);
    }
}

}  // namespace

void orlolink_detail::transport_thread_main(void* slot) {
    auto* t = static_cast<transport*>(slot);
    orlolink_thread_set_name("transport_receive_thread");
    while (t->run) {
        const int32_t state = snapshot(t, &transport::state);
        if (state == ORLOLINK_KIND_SERVER)
            accept_one(t);
        else if (state == ORLOLINK_KIND_CONNECTION)
            serve_connection(t);
        else
            nap(t, 1000);
    }
}
