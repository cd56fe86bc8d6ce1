// Private to the boot animation: the one process-wide animation record.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "quarn/host/host.h"

constexpr const char* kBootAnimationTag = "boot_animation";

// The frame the decoder thread hands to the presenter: at most one screen, at the top left.
struct qn_boot_frame_slot {
    std::mutex lock;  // guards every field below
    std::condition_variable changed;
    std::vector<uint32_t> pixels;  // screen width x screen height, rows of `stride_pixels`
    int32_t stride_pixels = 0;
    int32_t width = 0;  // the part of the slot the frame covers
    int32_t height = 0;
    uint32_t staged = 0;     // frames handed over so far
    uint32_t presented = 0;  // frames the presenter has shown
    bool presenter_active = false;
};

// Written by the start call before the thread runs and read by the thread; the wait releases
// it after the done signal, so the signals order every access.
struct qn_boot_animation_state {
    qn_module_thread thread;
    std::atomic<int32_t> finished{0};
    int32_t type = 0;
    int32_t frame_count = 0;
    std::vector<std::string> frames;  // device paths in showing order
    bool started = false;
    uint32_t start_tick = 0;  // when the thread was started
};

qn_boot_animation_state& qn_boot_animation(void);
