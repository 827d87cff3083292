#pragma once

#include <functional>

// The background threads of the monitor: the sampling loop's reads and the top-process lists of
// the popovers. Small and of low priority, so the helper never competes with the user's work.
// Work must not throw; it hands its result back through an inbox. Destroying the application
// object waits for the work in hand.
namespace MonitorWorkerPool {

inline constexpr int maximumThreads = 2;

void start(std::function<void()> work);

// Blocks until every started work item has finished. A program calls it before it returns from
// main: work still running would read readers that end with the program's static objects.
void waitForDone();

} // namespace MonitorWorkerPool
