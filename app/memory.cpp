/*
 * On glibc, lets freed heap memory stay during work and trims it back after an idle pause;
 * elsewhere both steps do nothing.
 */
#include "memory.h"

#include <QtGlobal>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

MemoryKeeper::MemoryKeeper(std::function<void()> release, QObject *parent)
    : QObject(parent)
    , m_release(release ? std::move(release) : releaseFreeMemory)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMilliseconds);
    connect(&m_idle, &QTimer::timeout, this, [this] { m_release(); });
}

void MemoryKeeper::TuneAllocator()
{
#if defined(__GLIBC__)
    // Allocations under 1 GiB come from the heap, not fresh mappings.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

void MemoryKeeper::workDone()
{
    m_idle.start();
}
