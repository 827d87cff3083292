#pragma once

#include <functional>

// The worker threads on which the store calls its blocking services: the scan steps, a cleanup
// run's items (one after another on one thread), the Trash measurement and the hardware-health reading. One shared, bounded pool,
// large enough that every scan step of one scan runs at the same time alongside the other kinds of
// work; work beyond the bound waits for a free thread. Work must not throw: what it finds is
// handed back to the store as a plain value through its inbox.
namespace StoreWorkerPool {

inline constexpr int maximumThreads = 32;

void start(std::function<void()> work);

// Makes at least `threads` of the pool's threads now (at most maximumThreads), without waiting for
// them, so that work started later (a scan's steps, all at once) need not wait for each thread to
// be made. The pool's threads stay once made.
void prepare(int threads);

} // namespace StoreWorkerPool
