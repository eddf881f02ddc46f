// Chooses the process's role, and the render settings all roles agree on.
#include "cluster/mpi_render_job.h"

#include "cli/job_steps.h"

namespace rt {

ParallelFrameSettings agreedFrameSettings(const CommandLine& line, const JobStart& start) {
    ParallelFrameSettings settings = frameSettingsFor(line);
    // Without --seed the clock is read once, by rank 0, instead of in every pixel
    // of every rank: the run is then the one --seed <that time> gives.
    settings.seed = start.seed;
    settings.fixedJitterClock = start.seed;
    return settings;
}

MpiJobEnd runMpiRenderJob(const CommandLine& line, int rank, int ranks) {
    return rank == 0 ? runRankZero(line, ranks) : runOtherRank(line, rank);
}

} // namespace rt
