#pragma once

#include <thread>

// Reads the desktop's font configuration on a thread of its own while the
// toolkit starts up: the window's first text needs it, and reading it (the
// configuration files, then the cached list of fonts) is the slowest step
// before that text can be laid out. The toolkit finds it read already.
// Joined when destroyed: start it first thing, and end it before the
// first text is measured, so that the toolkit never waits on it halfway.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::thread m_thread;
};
