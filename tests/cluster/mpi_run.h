// Starting raytracer-render-mpi under mpirun with a number of ranks, and finding
// the process of one rank of a running job.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "program_run.h"

namespace rt::test {

// mpirun's words for `ranks` processes of raytracer-render-mpi with `arguments`.
std::vector<std::string> mpiCommand(int ranks, const std::vector<std::string>& arguments);

// The process of rank `rank` among the descendants of `launcher`, once it exists.
std::optional<pid_t> findRank(pid_t launcher, int rank);

// CPU time (user + system) a process has used, in clock ticks; nothing once it has gone.
std::optional<long long> cpuTicks(pid_t process);

} // namespace rt::test
