// From a keystroke in the scene text dock to the quick frame that shows it: the real
// window (offscreen), a number of the scene typed into and back, one key at a time.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "app/camera_navigator.h"
#include "app/main_window.h"
#include "app/scene_editing.h"
#include "app/scene_text_dock.h"
#include "app/scene_text_editor.h"
#include "bench/bench_window.h"

namespace {

struct BenchOptions {
    QString scene;
    int keystrokes = 200;
    int workers = 2;
    bool pause = false; // wait for the dock's typing pause instead of reading at once
};

bool parse(int argc, char* argv[], BenchOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--keystrokes" && hasValue) {
            options.keystrokes = std::atoi(argv[++i]);
        } else if (argument == "--workers" && hasValue) {
            options.workers = std::atoi(argv[++i]);
        } else if (argument == "--pause") {
            options.pause = true;
        } else if (options.scene.isEmpty() && argument[0] != '-') {
            options.scene = QString::fromLocal8Bit(argv[i]);
        } else {
            return false;
        }
    }
    return !options.scene.isEmpty() && options.keystrokes > 0;
}

void sendKey(QWidget& widget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &release);
}

struct Figures {
    double median = 0.0;
    double mean = 0.0;
    double worst = 0.0;
};

Figures figuresOf(std::vector<double> milliseconds) {
    Figures figures;
    if (milliseconds.empty()) {
        return figures;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    figures.median = milliseconds[milliseconds.size() / 2];
    figures.mean = std::accumulate(milliseconds.begin(), milliseconds.end(), 0.0) /
                   static_cast<double>(milliseconds.size());
    figures.worst = milliseconds.back();
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    rt::bench::preferOffscreenPlatform();
    QApplication application(argc, argv);
    BenchOptions options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr, "usage: edit_frame_bench SCENE.txt [--keystrokes N] [--workers N] [--pause]\n");
        return 2;
    }
    rt::bench::ShownWindow shown(options.workers);
    rt::MainWindow& window = shown.window;
    if (!window.openSceneFile(options.scene)) {
        return 1;
    }
    rt::SceneTextDock& dock = window.sceneEditing().dock();
    rt::SceneTextEditor& editor = dock.editor();
    window.sceneEditing().editText();
    QApplication::processEvents();

    // The cursor after the first digit of the first sphere's radius: a '5' typed there
    // and taken back again, so the scene changes with every key.
    const QString text = editor.toPlainText();
    const int sphere = text.indexOf(QStringLiteral("\nSphere"));
    const int radius = text.indexOf(QLatin1Char(' '), sphere) + 2;
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(radius);
    editor.setTextCursor(cursor);

    std::vector<double> toQuickFrame; // keystroke to the quick frame shown
    std::vector<double> toStart;      // keystroke to the quick frame on the workers
    QElapsedTimer clock;
    int done = 0;
    const auto keystroke = [&] {
        const bool typeDigit = done % 2 == 0;
        clock.start();
        if (typeDigit) {
            sendKey(editor, Qt::Key_5, QStringLiteral("5"));
        } else {
            sendKey(editor, Qt::Key_Backspace, QString());
        }
        if (!options.pause) {
            dock.readBufferNow();
        }
    };
    // After the window's own handler: the text read, the scene built and swapped in.
    QObject::connect(&dock, &rt::SceneTextDock::bufferRead,
                     [&] { toStart.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-6); });
    QObject::connect(&window.navigator(), &rt::CameraNavigator::quickFrameShown, [&] {
        toQuickFrame.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-6);
        if (++done == options.keystrokes) {
            // Not quit(): that closes the window, which asks about the unsaved edits.
            QCoreApplication::exit(0);
        } else {
            QTimer::singleShot(0, keystroke);
        }
    });
    QTimer::singleShot(0, keystroke);
    QApplication::exec();
    window.shutdown();

    const rt::PictureSize client = window.clientSizeInPixels();
    const Figures start = figuresOf(toStart);
    const Figures quick = figuresOf(toQuickFrame);
    std::printf("%s  canvas %dx%d  %d worker(s)  %d keystrokes%s\n",
                options.scene.toLocal8Bit().constData(), client.width, client.height,
                options.workers, done, options.pause ? "  (after the typing pause)" : "");
    std::printf(
        "  keystroke to quick frame started:  median %.1f ms, mean %.1f ms, worst %.1f ms\n",
        start.median, start.mean, start.worst);
    std::printf(
        "  keystroke to quick frame shown:    median %.1f ms, mean %.1f ms, worst %.1f ms\n",
        quick.median, quick.mean, quick.worst);
    return 0;
}
