// Quick frames during a scripted drag: the real window (offscreen), a mouse that
// moves 125 times a second for a few seconds, the frame rate and block sizes seen.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "app/camera_navigator.h"
#include "app/canvas.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "bench/bench_window.h"

namespace {

struct BenchOptions {
    QString scene;
    // Zero leaves the window at its default size: main calls fitCanvas only when width is above
    // zero.
    int width = 0; // 0: the window's default size
    int height = 0;
    int workers = 2;
    char modeKey = 'p';
    double seconds = 4.0;
    QString screenshot; // the window during the drag, taken halfway through it
};

// Walks the arguments once. An option that takes a value consumes the next argument through ++i.
// An option given last, with no value after it, falls through to the positional branch and is
// rejected there because it starts with '-'. Unknown options, a second scene name and an
// unreadable size all return false, as does a command line with no scene.
bool parse(int argc, char* argv[], BenchOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--size" && hasValue) {
            // Both numbers must be read: "640x480" gives 640 and 480, while "640" alone reads one
            // value and fails.
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) {
                return false;
            }
        } else if (argument == "--workers" && hasValue) {
            options.workers = std::atoi(argv[++i]);
        } else if (argument == "--mode" && hasValue) {
            // Only the first character is kept. main maps r, n and d to their commands and any
            // other character to the preview.
            options.modeKey = argv[++i][0]; // p, r, n or d, as the window's keys
        } else if (argument == "--screenshot" && hasValue) {
            options.screenshot = QString::fromLocal8Bit(argv[++i]);
        } else if (argument == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else if (options.scene.isEmpty() && argument[0] != '-') {
            options.scene = QString::fromLocal8Bit(argv[i]);
        } else {
            return false;
        }
    }
    return !options.scene.isEmpty();
}

// Resizes the window so that its canvas is width x height.
void fitCanvas(rt::MainWindow& window, int width, int height) {
    // Each pass grows the window by the canvas's shortfall. For example, with the window at
    // 820x640, the canvas at 780x560 and 800x600 wanted, the window is resized to 840x680.
    // processEvents lets the resize and the layout take effect before the canvas is measured
    // again, and the pass repeats in case one step does not land exactly.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QSize canvas = window.canvas().size();
        window.resize(window.width() + width - canvas.width(),
                      window.height() + height - canvas.height());
        QApplication::processEvents();
    }
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF at) {
    // On a release the held buttons are NoButton, because the left button is no longer down once
    // it is released.
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

int main(int argc, char* argv[]) {
    // This must come before the QApplication, since Qt chooses the platform when the application
    // is constructed.
    rt::bench::preferOffscreenPlatform();
    QApplication application(argc, argv);
    BenchOptions options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: quick_frame_bench SCENE.txt [--size WxH] [--workers N] "
                             "[--mode p|r|n|d] [--seconds S] [--screenshot FILE.png]\n");
        // Status 2 means a usage error. Status 1 means the scene could not be opened.
        return 2;
    }
    rt::bench::ShownWindow shown(options.workers);
    rt::MainWindow& window = shown.window;
    if (options.width > 0) {
        fitCanvas(window, options.width, options.height);
    }
    if (!window.openSceneFile(options.scene)) {
        return 1;
    }
    rt::Canvas& canvas = window.canvas();
    rt::CameraNavigator& navigator = window.navigator();

    // The menu's render first, timed, as the yardstick of the full frame.
    QElapsedTimer clock;
    double menuFrameSeconds = 0.0;
    double restFrameSeconds = 0.0;
    int quickFrames = 0;
    std::map<int, int> blocks;
    // Taken once, after the canvas is fitted and the scene is opened. An 800x600 canvas gives the
    // centre (400,300) and a radius of 150.
    const QPointF centre(canvas.width() / 2.0, canvas.height() / 2.0);
    const double radius = std::min(canvas.width(), canvas.height()) / 4.0;
    QTimer mouse;
    mouse.setInterval(8);
    // The lambdas below share this state. Phase 0 becomes 1 when the menu's frame ends, 1 becomes
    // 2 when the drag time runs out, and the loop quits when a frame ends in phase 2 with the
    // navigator at rest.
    int phase = 0; // 0: the menu's render, 1: dragging, 2: the full frame at rest
    double dragSeconds = 0.0;

    // With no screenshot asked for, this starts true, so the handler never grabs. A failed save
    // leaves it false, and the grab is tried again on the next quick frame.
    bool screenshotTaken = options.screenshot.isEmpty();
    QObject::connect(&navigator, &rt::CameraNavigator::quickFrameShown, [&](int block) {
        ++quickFrames;
        ++blocks[block];
        // The clock was restarted when the drag began, so this compares the time since the press
        // with half the drag.
        if (!screenshotTaken && clock.nsecsElapsed() * 1e-9 >= options.seconds / 2.0) {
            screenshotTaken = window.grab().save(options.screenshot);
        }
    });
    QObject::connect(&mouse, &QTimer::timeout, [&] {
        const double t = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        if (t >= options.seconds) {
            mouse.stop();
            // This is the elapsed time actually measured, which is at least options.seconds. It is
            // the divisor of the frame rate printed at the end.
            dragSeconds = t;
            sendMouse(canvas, QEvent::MouseButtonRelease, centre);
            phase = 2;
            // Restarted so that it times only the full frame after the release.
            clock.start();
            return;
        }
        // Round and round a circle about the centre, one turn every two seconds.
        const double angle = t * M_PI;
        sendMouse(canvas, QEvent::MouseMove,
                  centre + QPointF(radius * std::sin(angle), radius * (1.0 - std::cos(angle))));
    });
    QObject::connect(&window, &rt::MainWindow::frameEnded, [&] {
        // Frames that end while the window is still busy are ignored. In phase 1 no frame is acted
        // on here.
        if (window.busy()) {
            return;
        }
        if (phase == 0) {
            menuFrameSeconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
            phase = 1;
            sendMouse(canvas, QEvent::MouseButtonPress, centre);
            clock.start();
            mouse.start();
        } else if (phase == 2 && !navigator.moving()) {
            restFrameSeconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
            QApplication::quit();
        }
    });
    // Deferred until the event loop runs, so that the clock starts right before the command and
    // every connection above is already in place.
    QTimer::singleShot(0, [&] {
        clock.start();
        window.runCommand(options.modeKey == 'r'   ? rt::RENDER_COMMAND
                          : options.modeKey == 'n' ? rt::NORMALS_COMMAND
                          : options.modeKey == 'd' ? rt::DEPTH_COMMAND
                                                   : rt::PREVIEW_COMMAND);
    });
    QApplication::exec();
    window.shutdown();

    const rt::PictureSize client = window.clientSizeInPixels();
    std::printf("%s  %dx%d  %d worker(s)  mode %c\n", options.scene.toLocal8Bit().constData(),
                client.width, client.height, options.workers, options.modeKey);
    std::printf("  quick frames: %d in %.2f s = %.1f per second\n", quickFrames, dragSeconds,
                quickFrames / dragSeconds);
    std::printf("  block size k:");
    // The map is ordered, so block sizes print in ascending order.
    for (const auto& [block, count] : blocks) {
        std::printf(" %d (%d frames)", block, count);
    }
    std::printf(
        "\n  full frame: from the menu %.3f s, after the drag (150 ms rest included) %.3f s\n",
        menuFrameSeconds, restFrameSeconds);
    return 0;
}
