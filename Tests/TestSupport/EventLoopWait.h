#pragma once

#include <chrono>
#include <functional>

// Runs the calling thread's event loop until the condition holds; false when it still does not
// after the limit. The limit only keeps a broken test from hanging: it is never a speed check.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = std::chrono::seconds(20));

// Delivers every event posted to the calling thread so far (and those they post in turn).
void drainPostedEvents();

// Runs the event loop for about this long, for events that a worker posts at a moment the test
// cannot observe; a check made after it can only miss a late event, never see a false one.
void processEventsFor(std::chrono::milliseconds duration);
