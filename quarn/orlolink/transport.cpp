// The transport table: up to eight named transports, each a record of operations, opened as a
// broadcast sender (kind 1), a server (kind 2) or a connection (kind 3). Servers and connections
// get a receive thread (transport_receive.cpp). Writes may be cut into numbered chunks for
// transports with a small transfer unit.
//
// Closing a connection never pulls a descriptor from under a thread still using it: the handle
// is shut down first (which wakes a blocked read or write), and it is closed only once the
// reader has let go of "op_mutex" and no write holds the slot's write lock.
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "quarn/orlolink/transport_private.h"

namespace orlolink_detail {

transport transports[ORLOLINK_TRANSPORTS];
pthread_mutex_t transport_table_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

std::atomic<int32_t> session_limit_ms{ORLOLINK_SESSION_LIMIT_MS};

struct table_guard {
    table_guard() { pthread_mutex_lock(&transport_table_mutex); }
    ~table_guard() { pthread_mutex_unlock(&transport_table_mutex); }
};

transport* find_connection(int32_t handle) {
    for (transport& t : transports)
        if (t.in_use && handle >= 0 && t.connection == handle) return &t;
    return nullptr;
}

transport* find_handle(int32_t handle) {
    for (transport& t : transports)
        if (t.in_use && handle >= 0 && (t.connection == handle || t.listening == handle)) return &t;
    return nullptr;
}

void clear_slot(transport& t) {
    t.in_use = false;
    t.name[0] = 0;
    t.listening = t.connection = t.retired_listening = -1;
    t.state = 0;
    t.closing = false;
    t.handler = nullptr;
    t.handler_data = nullptr;
    t.ops = {};
    t.op_lock = nullptr;
    t.thread = 0;
    t.run = false;
    t.session = true;
    t.read_timeout_set = false;
    t.let_go = false;
    t.room = nullptr;
}

// Ends the slot's receive thread (from another thread: waits for it) and closes its op lock.
void end_thread(transport& t) {
    t.run = false;
    const orlolink_thread_t thread = t.thread;
    t.thread = 0;
    const bool self = orlolink_thread_is_self(thread);
    orlolink_thread_stop(thread);
    // A thread ending itself still returns through its loop; the slot's release closes the lock.
    if (!self) {
        orlolink_handle_close(t.op_lock);
        t.op_lock = nullptr;
    }
}

int32_t write_stream(transport& t, int32_t handle, const uint8_t* p, int32_t count,
                     int32_t* written) {
    while (*written < count) {
        const int32_t n = t.ops.write(handle, p + *written, count - *written);
        if (n <= 0) return n;
        *written += n;
    }
    return count;
}

int32_t write_chunked(transport& t, int32_t handle, const uint8_t* p, int32_t count,
                      int32_t* written) {
    const uint32_t unit = t.ops.write_unit;
    if (unit < 3) return -1;
    if (!t.write_chunk && !(t.write_chunk = static_cast<uint8_t*>(orlolink_malloc(unit))))
        return -1;
    for (uint32_t index = 0; *written < count; ++index) {
        const int32_t n =
            int32_t(unit - 2) < count - *written ? int32_t(unit - 2) : count - *written;
        const bool last = *written + n == count;
        t.write_chunk[0] = uint8_t(last ? 255 : index);
        t.write_chunk[1] = uint8_t(n + 2);
        std::memcpy(t.write_chunk + 2, p + *written, size_t(n));
        int32_t out = 0;
        const int32_t rc = write_stream(t, handle, t.write_chunk, n + 2, &out);
        if (rc <= 0) {
            std::printf("dev write error: %d\n", int(rc));
            std::fflush(stdout);
            return rc;
        }
        *written += n;
    }
    return count;
}

}  // namespace

void transport_reset_receive_state(transport* t) {
    orlolink_frame_reader_reset(&t->reader);
    orlolink_free(t->write_chunk);
    orlolink_free(t->read_chunk);
    t->write_chunk = t->read_chunk = nullptr;
    t->read_offset = t->read_pending = 0;
    t->expected_chunk = 0;
}

int32_t transport_write_progress(int32_t handle, const void* data, int32_t count,
                                 int32_t* written) {
    transport* t;
    {
        table_guard g;
        t = find_handle(handle);
        if (!t || !t->ops.write) return -1;
    }
    pthread_rwlock_rdlock(&t->write_lock);
    int32_t rc = -1;
    bool still_open;
    {
        table_guard g;
        still_open = t->in_use && (t->connection == handle || t->listening == handle);
    }
    if (still_open) {
        const auto* p = static_cast<const uint8_t*>(data);
        rc = t->ops.write_unit ? write_chunked(*t, handle, p, count, written)
                               : write_stream(*t, handle, p, count, written);
    }
    pthread_rwlock_unlock(&t->write_lock);
    return rc;
}

void transport_session_opened(int32_t connection) {
    table_guard g;
    if (transport* t = find_connection(connection)) t->session = true;
}

void transport_session_ended(int32_t connection) {
    const transport_room* room;
    {
        table_guard g;
        transport* t = find_connection(connection);
        if (!t || !t->session) return;
        t->session_deadline = session_clock_ms() + orlolink_session_limit_ms();
        t->session = false;
        room = t->room;
    }
    // Without its session the peer gives way to a waiting request, also while its reader waits.
    if (room) room->wake(connection);
}

bool transport_holds(int32_t handle) {
    table_guard g;
    return find_handle(handle) != nullptr;
}

void transport_abort(int32_t connection) {
    table_guard g;
    if (transport* t = find_connection(connection)) {
        t->let_go = true;
        shutdown(connection, SHUT_RDWR);
    }
}

void transport_letting_go(int32_t connection) {
    table_guard g;
    if (transport* t = find_connection(connection)) t->let_go = true;
}

void transport_set_room(const char* name, const transport_room* room) {
    table_guard g;
    for (transport& t : transports)
        if (t.in_use && name && std::strcmp(t.name, name) == 0) t.room = room;
}

}  // namespace orlolink_detail

using namespace orlolink_detail;

void orlolink_transport_init() {
    static std::once_flag locks_made;
    std::call_once(locks_made, [] {
        for (transport& t : transports) pthread_rwlock_init(&t.write_lock, nullptr);
    });
    for (transport& t : transports) {
        clear_slot(t);
        t.reader = {};
        t.write_chunk = t.read_chunk = nullptr;
    }
}

void orlolink_transport_deinit() {
    for (transport& t : transports) {
        if (!t.in_use) continue;
        int32_t listening, connection;
        {
            table_guard g;
            t.closing = true;
            listening = t.listening;
            connection = t.connection;
        }
        // Wake the receive thread wherever it waits, then wait for it before closing anything.
        t.run = false;
        if (connection >= 0) shutdown(connection, SHUT_RDWR);
        if (listening >= 0) shutdown(listening, SHUT_RDWR);
        end_thread(t);
        pthread_rwlock_wrlock(&t.write_lock);
        {
            table_guard g;
            t.connection = t.listening = -1;
        }
        pthread_rwlock_unlock(&t.write_lock);
        if (t.ops.close) {
            if (connection >= 0) t.ops.close(connection);
            if (listening >= 0) t.ops.close(listening);
            if (t.retired_listening >= 0) t.ops.close(t.retired_listening);
        }
        transport_reset_receive_state(&t);
        orlolink_handle_close(t.op_lock);
        table_guard g;
        clear_slot(t);
    }
}

int32_t orlolink_transport_register(const char* name, const orlolink_transport_ops* ops) {
    if (!name || !ops) return -1;
    table_guard g;
    for (transport& t : transports) {
        if (t.in_use) continue;
        clear_slot(t);
        t.in_use = true;
        std::snprintf(t.name, sizeof t.name, "%s", name);
        t.ops = *ops;
        return 0;
    }
    return -1;
}

int32_t orlolink_transport_unregister(const char* name) {
    table_guard g;
    for (transport& t : transports) {
        if (t.in_use && name && std::strcmp(t.name, name) == 0) {
            if (t.thread || t.connection >= 0 || t.listening >= 0) return -1;  // still open
            clear_slot(t);
            return 0;
        }
    }
    return -1;
}

int32_t orlolink_transport_open(const char* name, int32_t kind, orlolink_accept_handler handler,
                                void* data) {
    transport* t = nullptr;
    {
        table_guard g;
        for (transport& s : transports)
            if (s.in_use && name && std::strcmp(s.name, name) == 0) {
                t = &s;
                break;
            }
        if (!t || !t->ops.open) return -1;
        if (t->thread || t->connection >= 0 || t->listening >= 0) return -1;  // already open
    }
    transport_reset_receive_state(t);
    t->state = kind;
    t->handler = handler;
    t->handler_data = data;
    const int32_t handle = t->ops.open(name, kind);
    if (handle < 0) return handle;
    {
        table_guard g;
        (kind == ORLOLINK_KIND_CONNECTION ? t->connection : t->listening) = handle;
    }
    if (kind == ORLOLINK_KIND_BROADCAST) return handle;
    if (!t->op_lock) t->op_lock = orlolink_sem_create("op_mutex", 1);
    t->run = true;
    if (t->op_lock) t->thread = orlolink_thread_create(transport_thread_main, t);
    if (t->op_lock && t->thread) return handle;
    t->run = false;
    orlolink_handle_close(t->op_lock);
    t->op_lock = nullptr;
    {
        table_guard g;
        t->connection = t->listening = -1;
    }
    if (t->ops.close) t->ops.close(handle);
    return -1;
}

int32_t orlolink_transport_close(int32_t handle) {
    transport* t;
    bool is_connection;
    {
        table_guard g;
        t = find_handle(handle);
        if (!t || (t->connection == handle && t->closing)) return -1;
        is_connection = t->connection == handle;
        if (is_connection) t->closing = true;
    }
    shutdown(handle, SHUT_RDWR);  // wakes a reader blocked on it, fails writes at once
    if (is_connection) {
        if (t->op_lock) orlolink_sem_wait(t->op_lock, ORLOLINK_WAIT_FOREVER);
        pthread_rwlock_wrlock(&t->write_lock);
        if (t->ops.close) t->ops.close(handle);
        bool listens;
        {
            table_guard g;
            t->connection = -1;
            t->closing = false;
            listens = t->listening >= 0;
            if (listens) t->state = ORLOLINK_KIND_SERVER;
        }
        pthread_rwlock_unlock(&t->write_lock);
        transport_reset_receive_state(t);
        if (t->op_lock) orlolink_sem_post(t->op_lock);
        if (!listens && t->thread) end_thread(*t);
        return 0;
    }
    bool serving;
    {
        table_guard g;
        t->listening = -1;
        serving = t->connection >= 0;
        // The receive thread is busy with a peer and never touches the listening socket again;
        // the descriptor is closed when the slot is released.
        if (serving) t->retired_listening = handle;
    }
    if (serving) return 0;
    if (t->thread) end_thread(*t);
    pthread_rwlock_wrlock(&t->write_lock);
    if (t->ops.close) t->ops.close(handle);
    pthread_rwlock_unlock(&t->write_lock);
    return 0;
}

int32_t orlolink_transport_read(int32_t connection, void* buffer, int32_t count) {
    transport* t;
    {
        table_guard g;
        t = find_connection(connection);
        if (!t || !t->ops.read) return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // Until its peer opens a session each read waits at most for what is left of the session
    // limit; the time-out comes off (on this thread, which alone sets it) once a session is open.
    auto set_timeout = [&](int64_t ms) {
        const timeval limit{time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        t->read_timeout_set = ms > 0;
    };
    // `partial`: a wait that ends early (-1 without a loss, such as a peer without a session
    // asked to give way) answers what came before it, which the frame reader keeps.
    auto read_all = [&](uint8_t* p, int32_t n, bool partial) {
        for (int32_t got = 0; got < n;) {
            const bool waiting = !t->session;
            if (waiting) {
                const int64_t left = t->session_deadline - session_clock_ms();
                if (left <= 0) {
                    std::printf("connection %d: no session within %d ms, dropped\n",
                                int(connection), int(orlolink_session_limit_ms()));
                    std::fflush(stdout);
                    return ORLOLINK_LOST;
                }
                set_timeout(left);
            } else if (t->read_timeout_set) {
                set_timeout(0);
            }
            const int32_t rc = t->ops.read(connection, p + got, n - got);
            // A session opened while the read waited: its time-out no longer counts.
            if (rc < 0 && waiting && (t->session || session_clock_ms() >= t->session_deadline))
                continue;
            if (rc < 0 && partial && got > 0) return got;
            if (rc <= 0) return rc;
            got += rc;
        }
        return n;
    };
    if (!t->ops.read_unit) return read_all(out, count, true);

    const uint32_t unit = t->ops.read_unit;
    if (unit < 3) return -1;
    if (!t->read_chunk && !(t->read_chunk = static_cast<uint8_t*>(orlolink_malloc(unit))))
        return -1;
    for (int32_t delivered = 0; delivered < count;) {
        if (t->read_pending) {
            const uint32_t n = std::min<uint32_t>(t->read_pending, uint32_t(count - delivered));
            std::memcpy(out + delivered, t->read_chunk + t->read_offset, n);
            t->read_offset += n;
            t->read_pending -= n;
            delivered += int32_t(n);
            continue;
        }
        uint8_t head[2];
        int32_t rc = read_all(head, 2, false);
        if (rc <= 0) return rc;
        const uint32_t length = head[1] < 2 ? 0 : head[1] - 2u;
        if (head[0] == t->expected_chunk || head[0] == 255) {
            // A chunk longer than the unit cannot be held: its bytes are read and dropped.
            const bool fits = length + 2 <= unit;
            uint8_t spill[256];
            rc = read_all(fits ? t->read_chunk : spill, int32_t(length), false);
            if (rc < 0 || (rc == 0 && length)) return rc;
            t->read_offset = 0;
            t->read_pending = fits ? length : 0;
        }
        t->expected_chunk = head[0] == 255 ? 0 : uint8_t(t->expected_chunk + 1);
    }
    return count;
}

int32_t orlolink_transport_write(int32_t handle, const void* data, int32_t count) {
    int32_t written = 0;
    return transport_write_progress(handle, data, count, &written);
}

int32_t orlolink_transport_attribute(int32_t connection) {
    table_guard g;
    transport* t = find_connection(connection);
    return t ? int32_t(t->ops.attribute) : -1;
}

int32_t orlolink_transport_lost(int32_t /*connection*/) { return 0; }

void orlolink_set_session_limit_ms(int32_t ms) {
    session_limit_ms = ms > 0 ? ms : ORLOLINK_SESSION_LIMIT_MS;
}

int32_t orlolink_session_limit_ms() { return session_limit_ms; }
