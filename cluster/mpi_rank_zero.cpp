// Rank 0: loads the scene and tells every rank what to render, then deals rows
// to the other ranks and to its own render thread, gathers the finished rows,
// and writes the picture only once every row has arrived.
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "cli/interrupt.h"
#include "cli/job_steps.h"
#include "cli/messages.h"
#include "cli/model_input.h"
#include "cli/progress_bar.h"
#include "cluster/mpi_render_job.h"
#include "cluster/row_blocks.h"
#include "cluster/scene_bytes.h"
#include "scene/scene_writer.h"

namespace rt {

namespace {

// Reads the flag that the signal handlers set; it serves as the stop test for the broadcasts and
// for the gather loop.
bool interrupted() {
    return interruptRequested().load();
}

// Everything rank 0 prepares before the other ranks are told to go.
struct Preparation {
    // Exactly what the other ranks receive and load: the bytes of a scene file as read, or a
    // model's scene written as text.
    std::string sceneBytes;
    Scene scene;
    PictureSize size;
    // The temporary output, created only after interrupts are deferred; it is reset before the job
    // is ended when MPI fails.
    std::unique_ptr<OutputFile> output;
    PictureBuffer picture;
};

// The same checks, messages and order as raytracer-render; false once one failed.
// A model is imported here and sent to the other ranks as scene text, which
// reads back to the very same scene.
bool prepareModel(const CommandLine& line, Preparation& job) {
    std::optional<ImportedModel> model = importModelToRender(line);
    if (!model) {
        return false;
    }
    // The text is written from the imported scene before that scene is moved into the job, so it
    // describes the scene that rank 0 renders.
    std::optional<std::string> text = sceneText(model->scene);
    if (!text) {
        reportError(line.scene.string() + ": the imported scene cannot be written as text");
        return false;
    }
    job.sceneBytes = std::move(*text);
    job.scene = std::move(model->scene);
    return true;
}

bool loadInput(const CommandLine& line, Preparation& job) {
    if (isModelFile(line.scene)) {
        return prepareModel(line, job);
    }
    // The scene is parsed from the same bytes that are broadcast, so that rank 0 and the other
    // ranks build it from identical input.
    LoadReport report = readSceneBytes(line.scene, job.sceneBytes);
    if (report.opened) {
        const std::optional<LoadProblem> readFailure = report.problem;
        // The parse's report replaces the read's report, keeping the parse's warnings; a problem
        // found while reading is restored only when the parse found none.
        report = loadSceneBytes(job.sceneBytes, job.scene); // its warnings too
        if (!report.problem) {
            report.problem = readFailure; // the first problem in the file comes before it
        }
    }
    return acceptLoadedScene(line, report);
}

bool prepare(const CommandLine& line, Preparation& job) {
    if (!loadInput(line, job)) {
        return false;
    }
    useCameraOption(line, job.scene);
    // No size means the picture could not be fitted; that outcome is then broadcast like any other
    // failure.
    const std::optional<PictureSize> size = fittedPicture(line, job.scene);
    if (!size) {
        return false;
    }
    job.size = *size;
    // From here on a signal must let the temporary file be removed.
    deferInterrupts();
    job.output = createOutput(line);
    if (!job.output) {
        return false;
    }
    try {
        // Linear colours are chosen before startFrame, which allocates the buffers at the
        // requested size; only running out of memory is caught here.
        job.picture.keepLinearColours(holdsLinearColours(line.format));
        job.picture.startFrame(line.clientWidth, line.clientHeight);
    } catch (const std::bad_alloc&) {
        reportError(line.output.string() + ": not enough memory for the picture");
        return false;
    }
    return true;
}

// Rank 0's share of the rendering: a thread taking blocks from the same dealer as
// the other ranks and drawing them straight into the picture.
class LocalRenderer {
public:
    // The thread starts at construction, and the lambda copies settings and size but refers to
    // scene, options, dealer and picture, which must outlive this object. thread_ is the last
    // member, so the counters and stop_ are initialised before run starts.
    LocalRenderer(const Scene& scene, const RenderOptions& options,
                  const ParallelFrameSettings& settings, PictureSize size, RowDealer& dealer,
                  PictureBuffer& picture)
        : thread_([=, this, &scene, &options, &dealer, &picture] {
              run(scene, options, settings, size, dealer, picture);
          }) {}
    LocalRenderer(const LocalRenderer&) = delete;
    LocalRenderer& operator=(const LocalRenderer&) = delete;
    // stop_ is also the interrupt flag of renderRowsParallel, so a renderer left early stops even
    // in the middle of a block; joining here keeps the thread from touching the dealer or the
    // picture after they are gone.
    ~LocalRenderer() {
        stop_ = true;
        thread_.join();
    }

    int rowsFinished() const { return rowsFinished_.load(); }
    std::uint64_t raysTraced() const { return raysTraced_.load(); }

private:
    void run(const Scene& scene, const RenderOptions& options,
             const ParallelFrameSettings& settings, PictureSize size, RowDealer& dealer,
             PictureBuffer& picture) {
        // Each block is sized by this process's thread count; the loop ends on an empty block or
        // once stopped.
        for (RowRange rows = dealer.next(settings.threads); rows.count() > 0 && !stop_;
             rows = dealer.next(settings.threads)) {
            const FrameStatistics statistics = renderRowsParallel(
                scene, options, stop_, settings, size, rows, picture, [](int, int) {});
            // Rays are added before rows, so once every row is counted, the ray total is final.
            raysTraced_ += statistics.raysTraced;
            // A block cut short by stop_ is never counted among the finished rows.
            if (statistics.rowsFinished != rows.count()) {
                return;
            }
            rowsFinished_ += rows.count();
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> rowsFinished_{0};
    std::atomic<std::uint64_t> raysTraced_{0};
    std::thread thread_;
};

// Rank 0's side of the conversation with the other ranks during the render.
class RowGatherer {
public:
    // Each rank counts as 1 thread until its request gives the real count; rank 0 itself is never
    // dealt by message, hence ranks - 1 to release.
    RowGatherer(int ranks, PictureSize size, RowDealer& dealer, PictureBuffer& picture)
        : size_(size), dealer_(dealer), picture_(picture),
          threads_(static_cast<std::size_t>(ranks), 1), dealt_(static_cast<std::size_t>(ranks)),
          ranksToRelease_(ranks - 1) {}

    // Answers one waiting message, if there is one; false when none was waiting.
    bool answerOne() {
        // A nonblocking probe, so that the caller can check for signals between messages.
        int waiting = 0;
        MPI_Status status;
        checkMpi(MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status),
                 "MPI_Iprobe");
        if (!waiting) {
            return false;
        }
        const int rank = status.MPI_SOURCE;
        // A request and a result are each answered by exactly one deal below; a stop is not, and
        // that rank is dealt nothing more.
        if (status.MPI_TAG == REQUEST_TAG) {
            checkMpi(MPI_Recv(&threads_[static_cast<std::size_t>(rank)], 1, MPI_INT32_T, rank,
                              REQUEST_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
                     "MPI_Recv");
        } else if (status.MPI_TAG == RESULT_TAG) {
            receiveBlock(rank, status);
        } else if (status.MPI_TAG == STOPPED_TAG) {
            std::int32_t exitStatus = 0;
            checkMpi(MPI_Recv(&exitStatus, 1, MPI_INT32_T, rank, STOPPED_TAG, MPI_COMM_WORLD,
                              MPI_STATUS_IGNORE),
                     "MPI_Recv");
            stoppedStatus_ = exitStatus;
            return true;
        } else {
            throw MpiFailure("rank " + std::to_string(rank) + " sent an unknown message");
        }
        deal(rank);
        return true;
    }

    // The exit status of a signal that stopped another rank, once one did.
    std::optional<int> stoppedStatus() const { return stoppedStatus_; }
    int rowsReceived() const { return rowsReceived_; }
    std::uint64_t raysTraced() const { return raysTraced_; }
    // Every other rank has been told that no rows are left.
    bool othersReleased() const { return ranksToRelease_ == 0; }

private:
    // The message is received at whatever size it has, and then checked against the block this
    // rank was last dealt.
    void receiveBlock(int rank, const MPI_Status& status) {
        int bytes = 0;
        checkMpi(MPI_Get_count(&status, MPI_BYTE, &bytes), "MPI_Get_count");
        message_.resize(static_cast<std::size_t>(bytes));
        checkMpi(MPI_Recv(message_.data(), bytes, MPI_BYTE, rank, RESULT_TAG, MPI_COMM_WORLD,
                          MPI_STATUS_IGNORE),
                 "MPI_Recv");
        BlockHeader header;
        const RowRange dealt = dealt_[static_cast<std::size_t>(rank)];
        // For example, 4 rows 100 pixels wide take 1200 RGB bytes, plus 4800 bytes of floats when
        // linear colours are kept, plus the header.
        const std::size_t channels =
            static_cast<std::size_t>(dealt.count()) * static_cast<std::size_t>(size_.width) * 3;
        const std::size_t colourBytes =
            picture_.keepsLinearColours() ? channels * sizeof(float) : 0;
        if (message_.size() >= sizeof header) {
            std::memcpy(&header, message_.data(), sizeof header);
        }
        // The size test comes first, so the header of a message too short to hold one is never
        // compared.
        if (message_.size() != sizeof header + colourBytes + channels ||
            header.first != dealt.first || header.end != dealt.end) {
            throw MpiFailure("rank " + std::to_string(rank) + " sent rows that it was not dealt");
        }
        // The layout matches the sender: the header, then the floats if kept, then the RGB bytes.
        const std::uint8_t* colours = message_.data() + sizeof header;
        if (colourBytes > 0) {
            // The header keeps the colours aligned as floats in the received buffer.
            picture_.copyColourRows(dealt.first, dealt.count(), size_.width,
                                    reinterpret_cast<const float*>(colours));
        }
        picture_.copyRows(dealt.first, dealt.count(), size_.width, colours + colourBytes);
        rowsReceived_ += dealt.count();
        raysTraced_ += header.raysTraced;
    }

    void deal(int rank) {
        // The block is sized by the rank's own thread count; an empty range tells the rank that no
        // rows are left.
        const RowRange rows = dealer_.next(threads_[static_cast<std::size_t>(rank)]);
        dealt_[static_cast<std::size_t>(rank)] = rows;
        const std::int32_t message[2] = {rows.first, rows.end};
        checkMpi(MPI_Send(message, 2, MPI_INT32_T, rank, ASSIGN_TAG, MPI_COMM_WORLD), "MPI_Send");
        if (rows.count() == 0) {
            --ranksToRelease_;
        }
    }

    PictureSize size_;
    RowDealer& dealer_;
    PictureBuffer& picture_;
    std::vector<std::int32_t> threads_;
    std::vector<RowRange> dealt_;
    std::vector<std::uint8_t> message_;
    int ranksToRelease_;
    std::optional<int> stoppedStatus_;
    int rowsReceived_ = 0;
    std::uint64_t raysTraced_ = 0;
};

struct GatherResult {
    bool complete = false;
    std::optional<int> stoppedStatus; // when another rank was stopped by a signal
    FrameStatistics statistics;
    double seconds = 0.0;
};

// Renders and gathers every row, unless a signal comes first.
GatherResult renderEverywhere(const CommandLine& line, const JobStart& start, int ranks,
                              Preparation& job) {
    RenderOptions options;
    applyRenderOptions(line, options);
    const ParallelFrameSettings settings = agreedFrameSettings(line, start);
    // Bytes per channel for the dealer: 1 for RGB, plus 4 for a float when linear colours are
    // kept; a row 1000 pixels wide is then 3000 or 15000 bytes.
    const std::size_t channelBytes = job.picture.keepsLinearColours() ? 1 + sizeof(float) : 1;
    RowDealer dealer(job.size.height, ranks,
                     static_cast<std::size_t>(job.size.width) * 3 * channelBytes);
    RowGatherer gatherer(ranks, job.size, dealer, job.picture);
    ProgressBar progressBar(!line.quiet);
    const auto started = std::chrono::steady_clock::now();
    GatherResult result;
    {
        // The local thread shares the dealer with the other ranks; leaving this block, by any
        // return, stops and joins it.
        LocalRenderer local(job.scene, options, settings, job.size, dealer, job.picture);
        const auto rowsDone = [&] { return gatherer.rowsReceived() + local.rowsFinished(); };
        // The loop goes on after the last row arrives until every other rank has been dealt an
        // empty block, so that none is left waiting for an assignment.
        while (rowsDone() < job.size.height || !gatherer.othersReleased()) {
            if (interrupted()) {
                return result;
            }
            if (gatherer.stoppedStatus()) {
                result.stoppedStatus = gatherer.stoppedStatus();
                return result;
            }
            // Pauses only when no message was waiting, so a busy gather never sleeps and an idle
            // one does not spin.
            if (!gatherer.answerOne()) {
                pauseBriefly();
            }
            progressBar.update(rowsDone(), job.size.height);
        }
        // Read while the thread may still be running: the ray counts are complete anyway, since
        // rays are added before their rows.
        result.statistics.raysTraced = gatherer.raysTraced() + local.raysTraced();
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progressBar.finish();
    // Only after the join, because the local thread draws into the picture.
    job.picture.finishFrame(job.size.width, job.size.height);
    result.complete = true;
    result.statistics.size = job.size;
    result.statistics.rowsFinished = job.size.height;
    // For example, 640 by 480 pixels at 4 primary rays each make 1,228,800 rays.
    result.statistics.primaryRays = static_cast<std::uint64_t>(job.size.height) *
                                    static_cast<std::uint64_t>(job.size.width) *
                                    primaryRaysPerPixel(line.mode, options);
    return result;
}

} // namespace

MpiJobEnd runRankZero(const CommandLine& line, int ranks) {
    Preparation job;
    JobStart start;
    // Even a failed preparation is broadcast, so that every rank returns the same status together.
    start.status = prepare(line, job) ? EXIT_RENDERED : EXIT_FAILED;
    // Without --seed, the time serves as seed; it travels in JobStart, so that all ranks use the
    // same one.
    start.seed = line.seed.value_or(static_cast<std::uint32_t>(std::time(nullptr)));
    // The length goes first, so that the other ranks can size their buffer before the scene
    // arrives.
    start.sceneBytes = job.sceneBytes.size();
    try {
        if (!broadcastBytes(&start, sizeof start, interrupted)) {
            return {reportInterrupted(), false};
        }
        if (start.status != EXIT_RENDERED) {
            return {start.status, true};
        }
        if (!broadcastBytes(job.sceneBytes.data(), job.sceneBytes.size(), interrupted)) {
            return {reportInterrupted(), false};
        }
        const GatherResult result = renderEverywhere(line, start, ranks, job);
        if (!result.complete) {
            const int status = reportInterrupted();
            // A status sent by another rank that was stopped wins over rank 0's own;
            // reportInterrupted still runs, so the stop is reported.
            return {result.stoppedStatus.value_or(status), false};
        }
        const int status = savePicture(line, *job.output, job.picture);
        if (status == EXIT_RENDERED && line.statistics) {
            printStatistics(result.statistics, result.seconds, ClusterFacts{ranks, start.seed});
        }
        // A signal during saving makes the end not together, so the job is aborted rather than
        // finished at the barrier.
        return {status, !interrupted()};
    } catch (const MpiFailure& failure) {
        job.output.reset(); // the temporary file goes before the job is ended
        reportError("lost the other processes (" + std::string(failure.what()) +
                    "); no picture written");
        return {EXIT_FAILED, false};
    }
}

} // namespace rt
