// One run of the headless renderer: load the scene, render it on worker threads,
// write the picture safely, and report problems and statistics.
#pragma once

#include "cli/command_line.h"

namespace rt {

// Returns the process's exit status; every failure has been reported on stderr.
int runRenderJob(const CommandLine& commandLine);

} // namespace rt
