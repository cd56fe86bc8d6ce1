// The transport table shared by the transport files. Lock order: "op_mutex" of a slot, then the
// slot's write lock, then the table mutex (held only briefly, never across an operation).
#pragma once

#include <pthread.h>

#include <atomic>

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
};

extern transport transports[ORLOLINK_TRANSPORTS];
extern pthread_mutex_t transport_table_mutex;

void transport_thread_main(void* slot);
void transport_reset_receive_state(transport* t);

}  // namespace orlolink_detail
