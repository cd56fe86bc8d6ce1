// The boot and shutdown animation: full pictures shown straight on the display while the
// player starts and while it powers off, before (or after) any scene or view exists. A thread
// named "boot_animation" decodes the frames listed in the animation folder's "config.ini";
// the thread that started it presents them while it waits, since only the main thread may
// present on the desktop window.
#pragma once

#include <cstdint>

struct qf_file;

enum : int32_t {
    QN_BOOT_ANIMATION_BOOT = 0,
    QN_BOOT_ANIMATION_SHUTDOWN = 1,
    QN_BOOT_ANIMATION_PATH_BYTES = 260,
    QN_BOOT_ANIMATION_FRAME_PAUSE_MS = 50,
};

// Loads the frame list of `type` (0 boot, 1 shutdown) and starts the thread; returns once the
// thread runs. A wrong type or a missing list still starts the thread, which then shows nothing.
void qn_boot_animation_start(int32_t type);
// Presents the frames as they are decoded and returns when the animation has ended, then
// releases what it held. Returns at once when nothing was started.
void qn_boot_animation_wait(void);
// Asks a running animation to end after its current frame, then waits for it like
// qn_boot_animation_wait.
void qn_boot_animation_stop(void);
// The frame list of the started type: the number of frames, -1 for a wrong type, -2 when the
// folder's "config.ini" cannot be opened.
int32_t qn_boot_animation_load_frames(void);
// 1 for the "en" folders, 0 for "ch", -1 ("en" too) when "z:\user.ini" cannot be opened.
int32_t qn_boot_animation_use_en(void);
// One line of `file` without its line end, or null at the end of the file.
char* qn_boot_animation_read_line(char* buffer, int32_t size, qf_file* file);
