// Ctrl-C, Ctrl-\, hang-ups and termination requests: before the output file
// exists the program ends at once; during the render the signal only raises the
// render's stop flag, and the program then cleans up and ends with status 128 + signal.
#pragma once

#include <atomic>

namespace rt {

// The line printed when a signal ends the run.
inline constexpr char INTERRUPTED_MESSAGE[] = "raytracer-render: interrupted; no picture written\n";

// Routes SIGINT, SIGTERM, SIGHUP and SIGQUIT to the handler from now on, and turns SIGXFSZ into an
// ordinary write error. Until deferInterrupts() the handler ends the program at
// once, so that reading a scene that never ends (a pipe, /dev/zero) can be stopped;
// it then prints `stoppedLine`, which names the program and lives as long as it.
void installInterruptHandlers(const char* stoppedLine = INTERRUPTED_MESSAGE);

// From now on a signal only raises the flag below; call it before the output file
// is created, so that the run can remove that file before it ends.
void deferInterrupts();

// Raised by the first of these signals once interrupts are deferred; the render's stop request.
const std::atomic<bool>& interruptRequested();

// The exit status for the signal that raised the flag (130 for SIGINT).
int interruptExitStatus();
} // namespace rt
