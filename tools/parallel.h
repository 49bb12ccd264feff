#pragma once

// Two pieces of work at once: `other` on a thread of its own, `here` on the
// calling one; returns once both are done. Where no second processor or no
// thread is to be had, the two run one after the other. Neither may throw.

#include <system_error>
#include <thread>
#include <utility>

namespace benri {

template <typename Other, typename Here>
void RunSideBySide(Other &&other, Here &&here)
{
    std::thread thread;
    if (std::thread::hardware_concurrency() > 1) {
        try {
            thread = std::thread(std::ref(other));
        } catch (const std::system_error &) {
        }
    }
    if (!thread.joinable())
        other();
    here();
    if (thread.joinable())
        thread.join();
}

} // namespace benri
