// Private to the host module: the one way it starts a thread, shared by qn_thread_create (os.cpp)
// and the module threads (module_thread.cpp), whose stop waits for the thread's end.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstring>

#include "quarn/host/host.h"

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t), "a thread is kept in a uintptr_t");

// Runs entry(arg) on a new thread: its handle, or -1. Without `self` the thread is detached.
// With it the thread is joinable, and notes itself in *self (qn_host_thread_word) before its
// entry runs; whoever reads it joins or detaches the thread.
int32_t qn_host_thread_start(qn_thread_entry entry, void* arg, uintptr_t* self);

inline uintptr_t qn_host_thread_word(pthread_t thread) {
    uintptr_t word = 0;
    std::memcpy(&word, &thread, sizeof thread);
    return word;
}

inline pthread_t qn_host_thread_of(uintptr_t word) {
    pthread_t thread{};
    std::memcpy(&thread, &word, sizeof thread);
    return thread;
}
