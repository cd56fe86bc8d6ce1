// The library update's state words (see the header): idle means done 1, break 1, stop 0.
#include "quarn/guiservices/music_update_state.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_done{1};
std::atomic<int32_t> g_break{1};
std::atomic<int32_t> g_stop{0};

}  // namespace

int32_t qn_music_update_is_done(void) { return g_done.load(); }

int32_t qn_music_update_set_break(int32_t value) {
    g_break.store(value);
    return value;
}

int32_t qn_music_update_get_break(void) { return g_break.load(); }
int32_t qn_music_update_get_stop(void) { return g_stop.load(); }
void qn_music_update_set_done(int32_t value) { g_done.store(value); }
void qn_music_update_set_stop(int32_t value) { g_stop.store(value); }
