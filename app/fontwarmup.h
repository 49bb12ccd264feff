#pragma once

#include <thread>

// Reads the desktop's font configuration on a thread of its own while the
// toolkit starts up: the window's first text needs it, and reading it (the
// configuration files, then the cached list of fonts) is the slowest step
// before that text can be laid out. The toolkit finds it read already.
// Joined when destroyed: start it before the application object, end it
// once that object exists, before any text is measured.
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
