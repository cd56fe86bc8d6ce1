// The host's message box: one OK button, no caption. The null host (tests) and a host without
// a video driver write the text to the log instead, so a run never blocks on a dialog.
#include <SDL2/SDL.h>

#include "quarn/host/host.h"

void qn_host_message_box(const char* text) {
    if (!text) return;
    if (qn_host_is_null() || SDL_WasInit(SDL_INIT_VIDEO) == 0 ||
        SDL_ShowSimpleMessageBox(0, "", text, nullptr) != 0) {
        qn_log_error("host", "message box: %s\n", text);
    }
}
