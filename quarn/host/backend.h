// Private to the host module: the window backends behind the host window. A backend makes the
// visible window (or none), delivers host messages one at a time and shows the front buffer.
#pragma once

#include "quarn/host/host.h"

struct qn_window_backend {
    const char* name;
    int32_t (*create)(int32_t width, int32_t height, const char* title);
    void (*destroy)(void);
    // Removes one waiting host message into *msg; false when none waits.
    bool (*next_message)(qn_host_msg* msg);
    void (*present)(const uint32_t* front, int32_t width, int32_t height);
    void (*client_size)(int32_t* w, int32_t* h);
    void (*set_capture)(bool on);
    // Blocks until a host message may wait, `wake` is called or `ms` pass.
    void (*wait)(uint32_t ms);
    // Ends a `wait` from any thread.
    void (*wake)(void);
    // True when presenting waits for the display's refresh (no frame ceiling needed).
    bool (*vsync)(void);
};

extern const qn_window_backend qn_sdl_backend;
extern const qn_window_backend qn_null_backend;

// The back buffer's size in pixels (0 x 0 before the window is made); for the display's flush.
void qn_window_get_size(int32_t* width, int32_t* height);
