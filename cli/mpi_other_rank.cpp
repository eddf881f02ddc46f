// A rank other than 0: it receives the scene, then asks for rows, renders each
// block with its threads and sends it back, until rank 0 has no rows left.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/interrupt.h"
#include "cli/job_steps.h"
#include "cli/messages.h"
#include "cli/mpi_render_job.h"
#include "cli/row_block_buffer.h"
#include "cli/scene_bytes.h"

namespace rt {

namespace {

bool never() {
    return false;
}

// Rank 0 reports for the job; a rank speaks only of what rank 0 cannot see.
void reportFromRank(int rank, const std::string& message) {
    std::cerr << "raytracer-render-mpi: rank " << rank << ": " << message << '\n' << std::flush;
}

RowRange receiveAssignment() {
    std::int32_t rows[2] = {0, 0};
    MPI_Request request;
    checkMpi(MPI_Irecv(rows, 2, MPI_INT32_T, 0, ASSIGN_TAG, MPI_COMM_WORLD, &request), "MPI_Irecv");
    waitPolitely(request, never);
    return RowRange{rows[0], rows[1]};
}

void sendBlock(const RowBlockBuffer& block, std::uint64_t raysTraced,
               std::vector<std::uint8_t>& message) {
    const BlockHeader header{block.rows().first, block.rows().end, raysTraced};
    message.resize(sizeof header + block.bytes().size());
    std::memcpy(message.data(), &header, sizeof header);
    std::memcpy(message.data() + sizeof header, block.bytes().data(), block.bytes().size());
    checkMpi(MPI_Send(message.data(), static_cast<int>(message.size()), MPI_BYTE, 0, RESULT_TAG,
                      MPI_COMM_WORLD),
             "MPI_Send");
}

// Renders blocks until rank 0 deals an empty one.
void renderDealtRows(const CommandLine& line, const JobStart& start, const Scene& scene) {
    const PictureSize size =
        fitPicture(line.clientWidth, line.clientHeight, scene.camera.aspectRatio);
    RenderOptions options;
    applyRenderOptions(line, options);
    const ParallelFrameSettings settings = agreedFrameSettings(line, start);
    const std::int32_t threads = line.threads;
    checkMpi(MPI_Send(&threads, 1, MPI_INT32_T, 0, REQUEST_TAG, MPI_COMM_WORLD), "MPI_Send");
    RowBlockBuffer block;
    std::vector<std::uint8_t> message;
    for (RowRange rows = receiveAssignment(); rows.count() > 0; rows = receiveAssignment()) {
        block.reset(rows, size.width);
        const FrameStatistics statistics = renderRowsParallel(
            scene, options, interruptRequested(), settings, size, rows, block, [](int, int) {});
        sendBlock(block, statistics.raysTraced, message);
    }
}

} // namespace

MpiJobEnd runOtherRank(const CommandLine& line, int rank) {
    // A signal ends this process at once (interrupts are never deferred here): it
    // has no file to clean up, and rank 0 or the launcher ends the rest of the job.
    try {
        JobStart start;
        broadcastBytes(&start, sizeof start, never);
        if (start.status != EXIT_RENDERED) {
            return {start.status, true};
        }
        std::string sceneBytes(start.sceneBytes, '\0');
        broadcastBytes(sceneBytes.data(), sceneBytes.size(), never);
        Scene scene;
        loadSceneBytes(sceneBytes, scene); // its problems were reported by rank 0
        renderDealtRows(line, start, scene);
    } catch (const MpiFailure& failure) {
        reportFromRank(rank, failure.what());
        return {EXIT_FAILED, false};
    } catch (const std::bad_alloc&) {
        reportFromRank(rank, "not enough memory for the scene or a block of rows");
        return {EXIT_FAILED, false};
    }
    return {EXIT_RENDERED, true};
}

} // namespace rt
