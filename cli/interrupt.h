// Ctrl-C and termination requests during a render: the signal only raises the
// render's stop flag, and the program then ends cleanly with status 128 + signal.
#pragma once

#include <atomic>

namespace rt {

// Routes SIGINT and SIGTERM to the flag below from now on, and turns SIGXFSZ
// into an ordinary write error.
void installInterruptHandlers();

// Raised by the first SIGINT or SIGTERM; the render's stop request.
const std::atomic<bool>& interruptRequested();

// The exit status for the signal that raised the flag (130 for SIGINT).
int interruptExitStatus();

} // namespace rt
