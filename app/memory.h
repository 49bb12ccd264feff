#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Keeps the memory of large texts while the user works and gives it back
// when the window goes idle.
//
// During work, allocations of any size come from the heap and freed memory
// is not handed back at once, so a second large paste does not pay the page
// faults of fresh memory again. A moment after the last press, whatever is
// free is returned to the system.
class MemoryKeeper : public QObject
{
    Q_OBJECT
public:
    // How long after the last press the free memory goes back.
    static constexpr int kIdleMilliseconds = 1500;

    // `release` returns free memory to the system; by default the C
    // library's trim.
    explicit MemoryKeeper(std::function<void()> release = {}, QObject *parent = nullptr);

    // Sets the allocator up for large texts; the program calls it once,
    // at start-up.
    static void TuneAllocator();

public slots:
    // A press has finished: the idle wait starts again.
    void workDone();

private:
    QTimer m_idle;
    std::function<void()> m_release;
};
