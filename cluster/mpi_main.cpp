// raytracer-render-mpi: raytracer-render's command line, one picture rendered by
// every process of an MPI job (mpirun, srun), byte-identical to one machine's.
#include <mpi.h>

#include <string_view>

#include "cli/command_line.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/scene_check.h"
#include "cluster/mpi_render_job.h"

namespace {

// Every rank ends with the same status, after a barrier that the early ones wait
// at without spinning; a rank that cannot go on takes the whole job down.
int endProcess(const rt::MpiJobEnd& end) {
    if (!end.together) {
        MPI_Abort(MPI_COMM_WORLD, end.status);
        return end.status;
    }
    try {
        rt::meetAllRanks();
    } catch (const rt::MpiFailure&) {
        MPI_Abort(MPI_COMM_WORLD, end.status == 0 ? rt::EXIT_FAILED : end.status);
    }
    MPI_Finalize();
    return end.status;
}

// --help and --version need no job: they are answered before MPI starts, so that
// they work without mpirun and never meet a failing singleton start-up.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version" || argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (asksForHelpOrVersion(argc, argv)) {
        return rt::parseCommandLine(argc, argv).exitStatus;
    }
    // Only the main thread of each process calls MPI; render threads never do.
    int provided = 0;
    if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
        return rt::EXIT_FAILED;
    }
    // Failures come back as codes, so that rank 0 can remove its temporary file first.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    int rank = 0;
    int ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    rt::showMessages(rank == 0);
    rt::installInterruptHandlers();
    // Every rank reads the same command line and reaches the same verdict on it.
    const rt::ParsedCommandLine parsed = rt::parseCommandLine(argc, argv);
    if (!parsed.commandLine) {
        return endProcess({parsed.exitStatus, true});
    }
    const rt::CommandLine& line = *parsed.commandLine;
    if (line.check) { // nothing to share out: rank 0 loads the scene and tells about it
        return endProcess({rank == 0 ? rt::checkScene(line) : rt::EXIT_RENDERED, true});
    }
    return endProcess(rt::runMpiRenderJob(line, rank, ranks));
}
