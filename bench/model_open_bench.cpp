// A model opened in the real window (offscreen) up to its first Preview frame:
// the time, the peak memory, and the memory that the imported Scene itself holds.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/commands.h"
#include "app/main_window.h"
#include "bench/bench_window.h"
#include "models/model_import.h"

namespace {

// Resident memory now, in bytes (Linux: the second field of /proc/self/statm).
double residentBytes() {
    // The first field of statm is the total size in pages and is read only to reach the second,
    // the resident pages, which are then scaled by the page size.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux `ru_maxrss` is the peak resident size since the process started, given in
    // kilobytes, hence the factor of 1024.
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

double megabytes(double bytes) {
    return bytes / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    rt::bench::preferOffscreenPlatform();
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_open_bench MODEL.(obj|ply)\n"
                             "  opens the model in the window, renders the first Preview frame\n");
        return 2;
    }
    const QString model = QString::fromLocal8Bit(argv[1]);
    rt::bench::ShownWindow shown;
    rt::Scene& scene = shown.scene;
    rt::MainWindow& window = shown.window;
    QApplication::processEvents();

    // Returning freed heap to the system first makes the baseline reflect only live memory.
    malloc_trim(0);
    const double residentBefore = residentBytes();
    const double peakBefore = peakResidentBytes();
    QElapsedTimer clock;
    double openSeconds = 0.0;
    double frameSeconds = 0.0;
    // `frameEnded` can fire while the window is still busy; only a frame that ends with the window
    // idle stops the clock and the event loop, and the time counts from the start of opening.
    QObject::connect(&window, &rt::MainWindow::frameEnded, [&] {
        if (!window.busy()) {
            frameSeconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
            QApplication::quit();
        }
    });
    // Runs once the event loop has started; a failed open makes `exec` return 1, which `main`
    // reports with the window's status text.
    QTimer::singleShot(0, [&] {
        clock.start();
        if (!window.openSceneFile(model)) {
            QApplication::exit(1);
            return;
        }
        openSeconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        window.runCommand(rt::PREVIEW_COMMAND);
    });
    if (QApplication::exec() != 0) {
        std::fprintf(stderr, "model_open_bench: %s\n", window.statusText().toLocal8Bit().data());
        return 1;
    }
    // The peak is read before shutdown and the second import, so it covers opening and the first
    // frame.
    const double peak = peakResidentBytes();
    const rt::PictureSize client = window.clientSizeInPixels();
    std::printf("%s in the window (%dx%d, %d workers): %s\n", argv[1], client.width, client.height,
                window.workerCount(), window.statusText().toLocal8Bit().data());
    std::printf("  opened (imported, hierarchy built) %.2f s, first Preview frame shown %.2f s\n",
                openSeconds, frameSeconds);
    window.shutdown();

    // The Scene's own: what the imported Scene with its hierarchy holds once the
    // import's passing memory is given back, measured in this process anew.
    rt::resetScene(scene);
    // Trimming after the reset makes `residentEmpty` a baseline without the scene.
    malloc_trim(0);
    const double residentEmpty = residentBytes();
    {
        rt::Scene own;
        QElapsedTimer step;
        step.start();
        {
            // The inner scope frees the rest of the `ImportedModel` at its end, leaving only the
            // scene moved into `own`.
            rt::ImportedModel imported =
                rt::importModelFile(std::filesystem::path(argv[1]), rt::ImportOptions{});
            own = std::move(imported.scene);
        }
        const double importSeconds = static_cast<double>(step.nsecsElapsed()) * 1e-9;
        step.start();
        rt::buildAccelerator(own);
        const double hierarchySeconds = static_cast<double>(step.nsecsElapsed()) * 1e-9;
        malloc_trim(0);
        // Trimming first and subtracting the empty baseline leaves what the scene and its
        // hierarchy alone keep resident.
        const double residentOwn = residentBytes() - residentEmpty;
        // The rise is measured above the larger of the two readings taken before opening, then
        // compared with the scene's own memory as a ratio.
        const double peakRise = peak - std::max(peakBefore, residentBefore);
        std::printf("  again without the window: import %.2f s, hierarchy %.2f s\n", importSeconds,
                    hierarchySeconds);
        std::printf("  the Scene's own (with its hierarchy, the import's passing memory given "
                    "back): %.1f MB resident\n",
                    megabytes(residentOwn));
        std::printf("  peak: %.1f MB for the process, %.1f MB above the empty window's %.1f MB: "
                    "%.2f times the Scene's own\n",
                    megabytes(peak), megabytes(peakRise), megabytes(residentBefore),
                    peakRise / residentOwn);
    }
    return 0;
}
