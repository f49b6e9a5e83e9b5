// Stops asked of the process from outside: Ctrl-C, kill, Ctrl-\ and,
// unless under nohup, a closed terminal. They are blocked in every thread
// and taken by one waiting thread: a handler would run on whichever thread
// the kernel picks, and could do little there but set a flag. A process
// that ends in order removes its private temporary folder.
#pragma once

#include <functional>

namespace platform {

// Blocks the stops in the calling thread, and so in every thread it
// starts afterwards, and calls onStop on a thread of its own for each stop
// that arrives. Call it before any other thread starts.
void HandleStopSignals(std::function<void(int signal)> onStop);

}  // namespace platform
