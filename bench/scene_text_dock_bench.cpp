// The scene text dock on a large generated scene: how long the window's thread is
// held by opening the text, by a keystroke, and by the reading after the pause.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "app/scene_highlighter.h"
#include "app/scene_text_dock.h"
#include "app/scene_text_editor.h"
#include "bench/bench_scenes.h"
#include "bench/scene_text.h"

namespace {

// The longest time the event loop went without running a 1 ms timer while
// `until` is awaited: how long the window could not answer.
double longestStallMs(QObject* sender, const char* signal, int timeoutMs) {
    QSignalSpy spy(sender, signal);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    spy.wait(timeoutMs);
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return static_cast<double>(longest) / 1e6;
}

enum class Colours { None, All, Page };

// How long putting `text` into a document takes (the least of three) with the
// highlighter attached, colouring all of it or only a page of it, or without it.
double settingTextMs(const QString& text, Colours colours) {
    double least = 1e9;
    for (int i = 0; i < 3; ++i) {
        QTextDocument document;
        // As in the editor: without a layout the document tells no one of changes.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        std::optional<rt::SceneHighlighter> highlighter;
        if (colours != Colours::None) {
            highlighter.emplace(&document);
            QCoreApplication::processEvents(); // the pass Qt schedules on attaching
            if (colours == Colours::Page) {
                highlighter->colourOnly(0, 100);
            }
        }
        QElapsedTimer clock;
        clock.start();
        document.setPlainText(text);
        least = std::min(least, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return least;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::uint32_t triangles =
        argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 60000;
    std::ostringstream out;
    rt::bench::writeSceneText(out, rt::bench::trianglesScene(triangles), "dock bench");
    const QByteArray text = QByteArray::fromStdString(out.str());

    rt::SceneTextDock dock;
    dock.resize(800, 600);
    dock.show();
    if (!QTest::qWaitForWindowExposed(&dock)) {
        return 1;
    }
    // The least of a few openings: the machine may be busy with other work.
    QElapsedTimer clock;
    clock.start();
    double openMs = 1e9;
    double afterOpenMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        dock.showSceneText("empty.txt", QByteArray(), false);
        clock.restart();
        dock.showSceneText("bench.txt", text, false);
        openMs = std::min(openMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        // Whatever the opening left to the event loop (colouring, the first reading):
        // the longest stall of the two seconds after it.
        QObject idle;
        afterOpenMs = std::min(afterOpenMs, longestStallMs(&idle, SIGNAL(destroyed()), 2000));
    }

    rt::SceneTextEditor& editor = dock.editor();
    editor.setFocus();
    editor.moveCursor(QTextCursor::End);
    double keyMs = 0; // the longest of a few
    double readStallMs = 0;
    const int keys = 5;
    for (int i = 0; i < keys; ++i) {
        clock.restart();
        QTest::keyClicks(&editor, "#");
        keyMs = std::max(keyMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        readStallMs = std::max(
            readStallMs, longestStallMs(&dock,
                                        SIGNAL(bufferRead(std::shared_ptr<Scene>,
                                                          std::shared_ptr<const SceneTextReading>)),
                                        30000));
    }
    std::printf("text %.1f MB, %d lines\n", static_cast<double>(text.size()) / 1e6,
                editor.document()->blockCount());
    std::printf("showSceneText holds the window %.0f ms, then at most %.0f ms at a time\n", openMs,
                afterOpenMs);
    std::printf("longest keystroke: %.1f ms\n", keyMs);
    const QString plain = QString::fromUtf8(text);
    const double none = settingTextMs(plain, Colours::None);
    const double all = settingTextMs(plain, Colours::All);
    const double page = settingTextMs(plain, Colours::Page);
    std::printf("the text into a document: %.0f ms without colours, %.0f ms coloured whole, "
                "%.0f ms coloured a page only\n",
                none, all, page);
    std::printf("longest stall from a keystroke to bufferRead: %.0f ms\n", readStallMs);
    return 0;
}
