// Waiting for something a test started: a condition polled until it holds, with a guard time
// on the steady clock that only runs out when the program under test hangs. A loaded machine
// makes the wait longer, never the test's verdict different.
#pragma once

#include <chrono>
#include <thread>

namespace qn_test {

// Long enough for the slowest sanitized build on two busy cores; reached only on a hang.
inline constexpr std::chrono::milliseconds kGuard{60000};

// Polls `done` every `step` until it answers true (true) or `guard` has passed (false).
template <typename Done>
bool eventually(Done&& done, std::chrono::milliseconds guard = kGuard,
                std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(step);
    }
}

}  // namespace qn_test
