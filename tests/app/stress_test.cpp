// The main window under stress: thousands of renders started and stopped, the
// options switched over and over while a frame is drawn, and windows closed in
// the middle of their slowest renders. Nothing may hang, crash or lose its state.
#include <random>

#include <QSignalSpy>

#include "app/canvas.h"
#include "app_test_support.h"
#include "core_frames.h"
#include "render/frame_loop.h"
#include "render/pixels.h"
#include "shading/render_context.h"

using namespace rt;
using namespace rt::test;

namespace {

constexpr int CYCLES_PER_MODE = 1000;
constexpr int OPTION_TOGGLES = 5000;
constexpr int WINDOWS_CLOSED_PER_ROW = 10;
constexpr int GUARD_EXIT_CODE = 7; // the loop ended by the guard timer, not by the window

const int OPTION_COMMANDS[] = {SPECULAR_COMMAND,           AMBIENT_COMMAND,
                               REFLECTION_COMMAND,         TRANSMISSION_COMMAND,
                               ATTENUATION_COMMAND,        SHADOWS_OFF_COMMAND,
                               SHADOWS_HARD_COMMAND,       SHADOWS_SOFT_COMMAND,
                               ANTI_ALIAS_OFF_COMMAND,     ANTI_ALIAS_UNIFORM_COMMAND,
                               ANTI_ALIAS_JITTERED_COMMAND};

bool exactlyOneOf(const std::atomic<bool>& a, const std::atomic<bool>& b,
                  const std::atomic<bool>& c) {
    return int(a.load()) + int(b.load()) + int(c.load()) == 1;
}

} // namespace

class StressTest : public QObject, WindowFixture {
    Q_OBJECT

    // Another window on the same scene and options.
    void makeWindow() {
        window = std::make_unique<MainWindow>(*scene, *options);
        window->setSceneFileChooser([](QWidget*) { return std::optional<QString>(); });
        QVERIFY(showWindow());
    }

    // A fresh frame of the quick scene, to its last pixel, equals the core's own pixels:
    // whatever came before has left the window and the options in working order.
    void verifyAWholeFrameRendersExactly(char key, RenderMode mode) {
        resetScene(*scene);
        addFacingSphere(*scene);
        addLight(*scene, Light{{3.0, 3.0, 3.0}, {1.0, 1.0, 1.0}, 0.0});
        // The hook of a frame stopped just before is already queued: deliver it first.
        QCoreApplication::sendPostedEvents();
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), key);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
        QVERIFY(!window->busy());
        QVERIFY(menusShowBusy(*window, false));
        const PictureSize size = fitPicture(window->canvas().width(), window->canvas().height(),
                                            scene->camera.aspectRatio);
        const Picture picture = pictureOf(*window);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                QCOMPARE(picture.at(x, y), referencePixel(*scene, *options, mode, x, y, size));
            }
        }
    }

private slots:
    void init() {
        createWindow();
        window->setSceneFileChooser([](QWidget*) { return std::optional<QString>(); });
        QVERIFY(showWindow());
    }

    void cleanup() { destroyWindow(); }

    void aThousandStartsAndStopsInEachMode_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<char>("key");
        QTest::newRow("Preview") << int(PREVIEW_COMMAND) << 'p';
        QTest::newRow("Render") << int(RENDER_COMMAND) << 'r';
        QTest::newRow("Normals") << int(NORMALS_COMMAND) << 'n';
        QTest::newRow("Depth") << int(DEPTH_COMMAND) << 'd';
    }

    // Started by key or menu, stopped by Escape or menu, at once or after the event
    // loop has run (paints, the repaint timer, a late end-of-frame hook); now and then
    // a quick frame runs to its end between them.
    void aThousandStartsAndStopsInEachMode() {
        QFETCH(int, command);
        QFETCH(char, key);
        const RenderMode mode = *renderModeOf(command);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        makeLitWallScene(*scene, SLOW_BALLAST);
        for (int i = 0; i < CYCLES_PER_MODE; ++i) {
            const bool quickFrame = i % 100 == 99;
            if (quickFrame) {
                resetScene(*scene);
                addFacingSphere(*scene);
            }
            if (i % 2 == 0) {
                QTest::keyClick(window.get(), key);
            } else {
                window->menuAction(command)->trigger();
            }
            QCOMPARE(started.count(), i + 1);
            // The workers may finish a quick frame before this line; a slow one still runs.
            QVERIFY(quickFrame || window->busy());
            QCOMPARE(window->renderMode(), mode);
            QVERIFY(menusShowBusy(*window, true));
            if (quickFrame) {
                QTRY_VERIFY_WITH_TIMEOUT(!window->busy(), 60000);
                // Every frame so far, stopped or finished, has run its hook once.
                QTRY_COMPARE_WITH_TIMEOUT(ended.count(), i + 1, 10000);
                QVERIFY(menusShowBusy(*window, false));
                makeLitWallScene(*scene, SLOW_BALLAST);
                continue;
            }
            if (i % 4 == 1) {
                QCoreApplication::processEvents();
            } else if (i % 4 == 2) {
                QTest::qWait(1);
            }
            if (i % 3 == 0) {
                QTest::keyClick(window.get(), Qt::Key_Escape);
            } else {
                window->menuAction(STOP_COMMAND)->trigger();
            }
            QVERIFY(!window->busy());
            QVERIFY(menusShowBusy(*window, false));
        }
        QCOMPARE(started.count(), CYCLES_PER_MODE);
        // Hooks of stopped frames still queued must leave the window idle.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), CYCLES_PER_MODE, 10000);
        QVERIFY(menusShowBusy(*window, false));
        verifyAWholeFrameRendersExactly(key, mode);
    }

    // Every option switched thousands of times by menu and by command while the render
    // thread reads the flags: the check marks keep mirroring the flags, each radio group
    // keeps exactly one member, and afterwards the pixels follow the options left set.
    void optionTogglesHammeredDuringARender() {
        makeLitWallScene(*scene, SLOW_BALLAST);
        QTest::keyClick(window.get(), 'r');
        QVERIFY(window->busy());
        std::mt19937 random(20240601);
        std::uniform_int_distribution<std::size_t> pick(0, std::size(OPTION_COMMANDS) - 1);
        for (int i = 0; i < OPTION_TOGGLES; ++i) {
            const int command = OPTION_COMMANDS[pick(random)];
            if (i % 2 == 0) {
                window->menuAction(command)->trigger();
            } else {
                window->runCommand(command);
            }
            if (i % 50 == 0) {
                QCoreApplication::processEvents();
            }
            QVERIFY(!itemMarkedUnlikeItsFlag(*window, *options));
            QVERIFY(exactlyOneOf(options->shadowsOff, options->shadowsHard, options->shadowsSoft));
            QVERIFY(exactlyOneOf(options->antiAliasOff, options->antiAliasUniform,
                                 options->antiAliasJittered));
        }
        // The frame of the slow scene outlasts the toggling: every switch met a running render.
        QVERIFY(window->busy());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->busy());
        QVERIFY(menusShowBusy(*window, false));
        // Random sampling would make the reference differ: hard shadows, no anti-aliasing.
        window->menuAction(SHADOWS_HARD_COMMAND)->trigger();
        window->menuAction(ANTI_ALIAS_OFF_COMMAND)->trigger();
        QVERIFY(!itemMarkedUnlikeItsFlag(*window, *options));
        verifyAWholeFrameRendersExactly('r', RenderMode::Render);
    }

    void closingWhileRenderingWithAntiAliasingAndSoftShadows_data() {
        QTest::addColumn<int>("antiAlias");
        QTest::addColumn<int>("delayMs"); // how long the render runs before the close
        for (const int antiAlias : {ANTI_ALIAS_UNIFORM_COMMAND, ANTI_ALIAS_JITTERED_COMMAND}) {
            for (const int delay : {0, 1, 50, 300}) {
                const QString name =
                    QStringLiteral("%1 after %2 ms")
                        .arg(antiAlias == ANTI_ALIAS_UNIFORM_COMMAND ? "uniform" : "jittered")
                        .arg(delay);
                QTest::newRow(qPrintable(name)) << antiAlias << delay;
            }
        }
    }

    // Each closed window ends its event loop with 0, having stopped and joined its render.
    void closingWhileRenderingWithAntiAliasingAndSoftShadows() {
        QFETCH(int, antiAlias);
        QFETCH(int, delayMs);
        for (int i = 0; i < WINDOWS_CLOSED_PER_ROW; ++i) {
            if (i > 0) {
                makeWindow();
            }
            makeLitWallScene(*scene, SLOW_BALLAST);
            window->menuAction(antiAlias)->trigger();
            window->menuAction(SHADOWS_SOFT_COMMAND)->trigger();
            QVERIFY(options->shadowsSoft && !options->antiAliasOff);
            bool busyAtClose = false;
            bool busyAfterClose = true;
            const int exitCode = runWithScript(*window, [&] {
                QTest::keyClick(window.get(), 'r');
                if (delayMs > 0) {
                    QTest::qWait(delayMs);
                }
                busyAtClose = window->busy();
                window->close();
                busyAfterClose = window->busy();
                // Owned by the window, so that it cannot fire in a later window's loop.
                QTimer::singleShot(5000, window.get(),
                                   [] { QCoreApplication::exit(GUARD_EXIT_CODE); });
            });
            QCOMPARE(exitCode, 0);
            QVERIFY(busyAtClose);
            QVERIFY(!busyAfterClose);
            QVERIFY(!window->isVisible());
            window.reset();
        }
    }
};

QTEST_MAIN(StressTest)
#include "stress_test.moc"
