// Threads for loopback connections: every accepted connection is served on a
// thread of its own, at once, with no limit, as if a new thread were started
// for it. Creating a thread costs more than serving a small file, so a thread
// that has finished its connection waits a few seconds for the next one
// before it ends.
#pragma once

#include <functional>

namespace app_lib::connection_threads {

// Runs `job` on an idle thread, or on a new detached thread when none is
// idle. Throws std::system_error when a new thread cannot be started; the
// job has then not run.
void run(std::function<void()> job);

}  // namespace app_lib::connection_threads
