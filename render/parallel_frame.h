// The frame loop spread over worker threads: rows handed out one at a time from
// a shared counter, each drawn by renderRow, with a random source per row.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "render/block_row.h"
#include "render/frame_loop.h"

namespace rt {

struct ParallelFrameSettings {
    RenderMode mode = RenderMode::Render;
    int threads = 1;
    // Each row's random source starts from a state derived from (seed, row), so
    // a picture does not depend on which thread drew which row.
    std::uint32_t seed = 1;
    std::optional<std::uint32_t> fixedJitterClock;
    // Above 1, a quick frame: rows are block rows, and one pixel of each block x block
    // square is computed (see block_row.h).
    int block = 1;
};

struct FrameStatistics {
    PictureSize size;
    int rowsFinished = 0;
    std::uint64_t primaryRays = 0; // samples traced from the camera in finished rows
    std::uint64_t raysTraced = 0;  // every nearest-hit search: primary, shadow, child rays
    int block = 1;                 // of a quick frame, whose rows are block rows

    bool complete() const { return rowsFinished == blocksAcross(size.height, block); }
};

// The starting state of row `row`'s random source: a 64-bit mix of both numbers
// (splitmix64's finaliser), so neighbouring rows and seeds get unrelated streams.
constexpr std::uint32_t rowSeed(std::uint32_t seed, int row) {
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32) | static_cast<std::uint32_t>(row);
    z += 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z >> 32);
}

// Camera samples per pixel: the anti-aliasing grid in Render mode, else one.
inline std::uint64_t primaryRaysPerPixel(RenderMode mode, const RenderOptions& options) {
    if (mode == RenderMode::Render && !options.antiAliasOff) {
        const auto side = static_cast<std::uint64_t>(std::sqrt(AA_SAMPLE_COUNT));
        return side * side;
    }
    return 1;
}

namespace detail {

// What the workers share: the next row to hand out, the end of the rows, and
// the running totals.
struct RowDispenser {
    std::atomic<int> nextRow{0};
    int endRow = 0;
    std::atomic<int> rowsFinished{0};
    std::atomic<std::uint64_t> raysTraced{0};
    std::mutex mutex;
    std::condition_variable workerEnded;
    int workersRunning = 0;
};

// One worker: takes rows until none is left or a stop is seen. The stop flag is
// read at the start of every row, after every pixel (in renderRow) and after every row.
template <PixelTarget Target>
void renderRows(const Scene& scene, const RenderOptions& options, const std::atomic<bool>& stop,
                const ParallelFrameSettings& settings, PictureSize size, Target& target,
                RowDispenser& rows) {
    Random random;
    RenderContext context{scene, options, stop, random, settings.fixedJitterClock};
    while (!stop) {
        const int y = rows.nextRow.fetch_add(1);
        if (y >= rows.endRow) {
            break;
        }
        random.seed(rowSeed(settings.seed, y));
        const bool finished =
            settings.block > 1
                ? renderBlockRow(context, settings.mode, y, size, settings.block, target)
                : renderRow(context, settings.mode, y, size, target);
        if (!finished || stop) {
            break;
        }
        rows.rowsFinished.fetch_add(1);
    }
    rows.raysTraced.fetch_add(context.raysTraced);
    const std::lock_guard lock(rows.mutex);
    --rows.workersRunning;
    rows.workerEnded.notify_all();
}

// Starts up to `count` workers running `work`; returns how many could be started
// (a system short of threads gets fewer, never a crash).
template <typename Work> int startWorkers(std::vector<std::thread>& workers, int count, Work work) {
    workers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    return static_cast<int>(workers.size());
}

} // namespace detail

// The rows [first, end) of a picture, for a renderer that splits a frame among processes.
struct RowRange {
    int first = 0;
    int end = 0;

    int count() const { return end - first; }
};

// Renders the rows of `range` of a `size` picture with `settings.threads` workers (at
// least one, never more than there are rows), exactly as they are drawn in a whole
// frame; in a quick frame (settings.block above 1) the range counts block rows. The target's
// setPixel must be safe to call from several threads for distinct rows. `progress(rowsFinished,
// rows)` is called on the calling thread about ten times a second while workers run, and once at
// the end. The statistics count the range's rows.
template <PixelTarget Target, typename Progress>
FrameStatistics renderRowsParallel(const Scene& scene, const RenderOptions& options,
                                   const std::atomic<bool>& stop,
                                   const ParallelFrameSettings& settings, PictureSize size,
                                   RowRange range, Target& target, Progress&& progress) {
    FrameStatistics statistics;
    statistics.size = size;
    statistics.block = std::max(settings.block, 1);
    detail::RowDispenser rows;
    rows.nextRow = range.first;
    rows.endRow = range.end;
    const int wanted = std::min(std::max(settings.threads, 1), std::max(range.count(), 0));
    rows.workersRunning = wanted;
    const auto work = [&] {
        detail::renderRows(scene, options, stop, settings, size, target, rows);
    };
    std::vector<std::thread> workers;
    const int started = detail::startWorkers(workers, wanted, work);
    {
        const std::lock_guard lock(rows.mutex);
        rows.workersRunning -= wanted - started;
    }
    if (started == 0 && wanted > 0) {
        rows.workersRunning = 1;
        work(); // no thread could be started: draw on this one
    }
    for (;;) {
        {
            std::unique_lock lock(rows.mutex);
            if (rows.workerEnded.wait_for(lock, std::chrono::milliseconds(100),
                                          [&] { return rows.workersRunning == 0; })) {
                break;
            }
        }
        progress(rows.rowsFinished.load(), range.count());
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    statistics.rowsFinished = rows.rowsFinished;
    statistics.raysTraced = rows.raysTraced;
    statistics.primaryRays =
        static_cast<std::uint64_t>(statistics.rowsFinished) *
        static_cast<std::uint64_t>(blocksAcross(size.width, statistics.block)) *
        primaryRaysPerPixel(settings.mode, options);
    progress(statistics.rowsFinished, range.count());
    return statistics;
}

// Renders one frame: all its rows (or block rows) through renderRowsParallel.
template <PixelTarget Target, typename Progress>
FrameStatistics renderFrameParallel(const Scene& scene, const RenderOptions& options,
                                    const std::atomic<bool>& stop,
                                    const ParallelFrameSettings& settings, int clientWidth,
                                    int clientHeight, Target& target, Progress&& progress) {
    const PictureSize size = fitPicture(clientWidth, clientHeight, scene.camera.aspectRatio);
    target.startFrame(clientWidth, clientHeight);
    const FrameStatistics statistics =
        renderRowsParallel(scene, options, stop, settings, size,
                           RowRange{0, blocksAcross(size.height, std::max(settings.block, 1))},
                           target, std::forward<Progress>(progress));
    target.finishFrame(size.width, size.height);
    return statistics;
}

} // namespace rt
