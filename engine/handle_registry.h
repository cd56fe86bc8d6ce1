// Inside the engine library: the live handles of one kind (meta handles, byte readers). A handle
// the caller passes is used only when it is one of them, so a stale or made-up handle is refused
// instead of read.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

template <class T>
class handle_registry {
public:
    intptr_t add(std::unique_ptr<T> item) {
        std::lock_guard<std::mutex> hold(lock_);
        live_.insert(item.get());
        return reinterpret_cast<intptr_t>(item.release());
    }
    T* find(intptr_t handle) {
        std::lock_guard<std::mutex> hold(lock_);
        auto* item = reinterpret_cast<T*>(handle);
        return live_.count(item) ? item : nullptr;
    }
    // Takes the handle out; null when it was not live.
    std::unique_ptr<T> take(intptr_t handle) {
        std::lock_guard<std::mutex> hold(lock_);
        auto* item = reinterpret_cast<T*>(handle);
        return std::unique_ptr<T>(live_.erase(item) ? item : nullptr);
    }

private:
    std::mutex lock_;  // guards live_
    std::set<T*> live_;
};
