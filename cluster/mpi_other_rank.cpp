// A rank other than 0: it receives the scene, then asks for rows, renders each
// block with its threads and sends it back, until rank 0 has no rows left.
#include <chrono>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/interrupt.h"
#include "cli/job_steps.h"
#include "cli/messages.h"
#include "cluster/mpi_render_job.h"
#include "cluster/row_block_buffer.h"
#include "cluster/scene_bytes.h"

namespace rt {

namespace {

bool interrupted() {
    return interruptRequested().load();
}

// How long a stopped rank waits for rank 0 to end the job before it ends it itself.
constexpr auto GRACE = std::chrono::seconds(10);

// Rank 0 reports for the job; a rank speaks only of what rank 0 cannot see.
void reportFromRank(int rank, const std::string& message) {
    std::cerr << "raytracer-render-mpi: rank " << rank << ": " << message << '\n' << std::flush;
}

// The next block, or nothing once a signal came first.
std::optional<RowRange> receiveAssignment() {
    std::int32_t rows[2] = {0, 0};
    MPI_Request request;
    checkMpi(MPI_Irecv(rows, 2, MPI_INT32_T, 0, ASSIGN_TAG, MPI_COMM_WORLD, &request), "MPI_Irecv");
    if (!waitPolitely(request, interrupted)) {
        return std::nullopt;
    }
    return RowRange{rows[0], rows[1]};
}

// The header, the colours when kept (right after the header, so that they stay
// aligned as floats), then the RGB bytes.
void sendBlock(const RowBlockBuffer& block, std::uint64_t raysTraced,
               std::vector<std::uint8_t>& message) {
    const BlockHeader header{block.rows().first, block.rows().end, raysTraced};
    const std::size_t colourBytes = block.colours().size() * sizeof(float);
    message.resize(sizeof header + colourBytes + block.bytes().size());
    std::memcpy(message.data(), &header, sizeof header);
    if (colourBytes > 0) {
        std::memcpy(message.data() + sizeof header, block.colours().data(), colourBytes);
    }
    std::memcpy(message.data() + sizeof header + colourBytes, block.bytes().data(),
                block.bytes().size());
    checkMpi(MPI_Send(message.data(), static_cast<int>(message.size()), MPI_BYTE, 0, RESULT_TAG,
                      MPI_COMM_WORLD),
             "MPI_Send");
}

// Renders blocks until rank 0 deals an empty one; false when a signal stopped it.
bool renderDealtRows(const CommandLine& line, const JobStart& start, const Scene& scene) {
    const PictureSize size =
        fitPicture(line.clientWidth, line.clientHeight, scene.camera.aspectRatio);
    RenderOptions options;
    applyRenderOptions(line, options);
    const ParallelFrameSettings settings = agreedFrameSettings(line, start);
    const std::int32_t threads = line.threads;
    checkMpi(MPI_Send(&threads, 1, MPI_INT32_T, 0, REQUEST_TAG, MPI_COMM_WORLD), "MPI_Send");
    RowBlockBuffer block;
    std::vector<std::uint8_t> message;
    for (;;) {
        const std::optional<RowRange> rows = receiveAssignment();
        if (!rows) {
            return false;
        }
        if (rows->count() == 0) {
            return true;
        }
        block.reset(*rows, size.width, holdsLinearColours(line.format));
        const FrameStatistics statistics = renderRowsParallel(
            scene, options, interruptRequested(), settings, size, *rows, block, [](int, int) {});
        if (statistics.rowsFinished != rows->count()) {
            return false;
        }
        sendBlock(block, statistics.raysTraced, message);
    }
}

// Tells rank 0, which removes its temporary file and ends the job; should that
// not happen (rank 0 gone already), this rank ends the job after a grace time.
MpiJobEnd stopped() {
    const std::int32_t status = interruptExitStatus();
    checkMpi(MPI_Send(&status, 1, MPI_INT32_T, 0, STOPPED_TAG, MPI_COMM_WORLD), "MPI_Send");
    const auto deadline = std::chrono::steady_clock::now() + GRACE;
    while (std::chrono::steady_clock::now() < deadline) {
        pauseBriefly();
    }
    return {status, false};
}

} // namespace

MpiJobEnd runOtherRank(const CommandLine& line, int rank) {
    // A launcher ending the job signals every rank, and may kill them all as soon as
    // one has ended: so a signal only stops this rank, which leaves the ending to
    // rank 0, the one with a file to remove.
    deferInterrupts();
    try {
        JobStart start;
        if (!broadcastBytes(&start, sizeof start, interrupted)) {
            return stopped();
        }
        if (start.status != EXIT_RENDERED) {
            return {start.status, true};
        }
        std::string sceneBytes(start.sceneBytes, '\0');
        if (!broadcastBytes(sceneBytes.data(), sceneBytes.size(), interrupted)) {
            return stopped();
        }
        Scene scene;
        loadSceneBytes(sceneBytes, scene); // its problems were reported by rank 0
        useCameraOption(line, scene);
        if (!renderDealtRows(line, start, scene)) {
            return stopped();
        }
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
