// The busy flags of the glyph cache and of each "TTF" font: an atomic test-and-set that spins
// until the flag was clear, so callers on several threads never render into one buffer at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace ebook {

inline void busy_take(int32_t& flag) {
    std::atomic_ref<int32_t> f(flag);
    while (f.exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
}

inline void busy_give(int32_t& flag) {
    std::atomic_ref<int32_t>(flag).store(0, std::memory_order_release);
}

}  // namespace ebook
