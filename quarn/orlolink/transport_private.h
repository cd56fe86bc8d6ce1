// The transport table shared by the transport files. Lock order: "op_mutex" of a slot, then the
// slot's write lock, then the table mutex (held only briefly, never across an operation).
#pragma once

#include <pthread.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>

#include "quarn/orlolink/orlolink_private.h"

namespace orlolink_detail {

struct transport {
    bool in_use;
    char name[32];
    int32_t listening;   // -1: none
    int32_t connection;  // -1: none
    int32_t state;       // 1 broadcast only, 2 listening, 3 connected
    bool closing;        // a close of the connection is under way: its reader must not report it
    int32_t retired_listening;  // a listening socket closed while a peer was still served
    orlolink_accept_handler handler;
    void* handler_data;
    orlolink_transport_ops ops;
    orlolink_sem* op_lock;  // "op_mutex": the receive state below
    orlolink_thread_t thread;
    std::atomic<bool> run;
    pthread_rwlock_t write_lock;  // writers share it; closing a handle takes it alone
    orlolink_frame_reader reader;
    uint8_t* write_chunk;
    uint8_t* read_chunk;
    uint32_t read_offset;
    uint32_t read_pending;
    uint8_t expected_chunk;
    // Accepted peers only: whether the peer holds an open session, and the time
    // (session_clock_ms) by which it must have opened one, whatever it sent meanwhile. Other
    // connections count as in session.
    std::atomic<bool> session;
    std::atomic<int64_t> session_deadline;
    bool read_timeout_set;       // the reader put a receive time-out on the connection
    std::atomic<bool> let_go;    // the connection is shut down, or will be once its replies are out
    const transport_room* room;  // a server's waiting room; null: none
};

extern transport transports[ORLOLINK_TRANSPORTS];
extern pthread_mutex_t transport_table_mutex;

inline int64_t session_clock_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void transport_thread_main(void* slot);
void transport_reset_receive_state(transport* t);
// The peer on `connection` opened a session (it may stay as long as it likes from now on), or
// its session ended (it must open another within the session limit or be dropped).
void transport_session_opened(int32_t connection);
void transport_session_ended(int32_t connection);

}  // namespace orlolink_detail
