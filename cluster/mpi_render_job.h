// One run of raytracer-render-mpi in one process: rank 0 loads the scene, deals
// rows, gathers them and writes the picture; every other rank renders what it is dealt.
#pragma once

#include "cli/command_line.h"
#include "cluster/mpi_transport.h"
#include "render/parallel_frame.h"

namespace rt {

// How a process ends: with every rank (MPI_Finalize after a barrier), or alone,
// taking the whole job down (MPI_Abort) because the render cannot be completed.
struct MpiJobEnd {
    int status = 0;
    bool together = true;
};

MpiJobEnd runMpiRenderJob(const CommandLine& line, int rank, int ranks);

// The two roles; `ranks` counts every process, rank 0 included.
MpiJobEnd runRankZero(const CommandLine& line, int ranks);
MpiJobEnd runOtherRank(const CommandLine& line, int rank);

// The settings every rank renders with: the seed and jitter clock come from rank 0.
ParallelFrameSettings agreedFrameSettings(const CommandLine& line, const JobStart& start);

} // namespace rt
