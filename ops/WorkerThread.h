#pragma once

#include <functional>

// Runs job on a thread of its own and returns once it has ended. The
// calling thread's event loop keeps running meanwhile (repaints, a Cancel
// click, assistive technology, what the job sends to the window). What the
// job throws is thrown again here, on the calling thread.
void runOnWorkerThread(const std::function<void()>& job);
