// The main window while renders start, run, stop and end: refusals while busy,
// Escape, live painting, options changed mid-frame, quitting and closing.
#include <chrono>
#include <thread>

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

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// How many pixels, in row order, have been written (the slow scene has no black pixel).
int renderedCount(const Picture& picture) {
    int count = 0;
    while (count < static_cast<int>(picture.pixels.size()) && picture.pixels[count] != 0) {
        ++count;
    }
    return count;
}

QRgb shownAs(std::uint32_t pixel) {
    return qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel));
}

} // namespace

class RenderCommandsTest : public QObject, WindowFixture {
    Q_OBJECT

    int chooserCalls = 0;

    // Starts a render of the slow scene and checks the Rendering state.
    void startSlowRender() {
        makeLitWallScene(*scene, SLOW_BALLAST);
        QTest::keyClick(window.get(), 'r');
        QVERIFY(window->busy());
        QCOMPARE(window->renderMode(), RenderMode::Render);
        QVERIFY(menusShowBusy(*window, true));
    }

    // Waits until at least `count` pixels of the running frame are written.
    void waitForPixels(int count) {
        QTRY_VERIFY_WITH_TIMEOUT(renderedCount(pictureOf(*window)) >= count, 120000);
    }

    PictureSize fittedSize() const {
        return fitPicture(window->canvas().width(), window->canvas().height(),
                          scene->camera.aspectRatio);
    }

private slots:
    void init() {
        createWindow();
        chooserCalls = 0;
        window->setSceneFileChooser([this](QWidget*) {
            ++chooserCalls;
            return std::optional<QString>();
        });
        QVERIFY(showWindow());
    }

    void cleanup() { destroyWindow(); }

    void renderCommandsWhileBusyDoNothing_data() {
        QTest::addColumn<int>("key"); // 0: the command instead of a key
        QTest::addColumn<int>("command");
        for (const char key : {'r', 'R', 'p', 'P', 'n', 'N', 'd', 'D'}) {
            QTest::newRow(QByteArray(1, key).constData()) << int(key) << 0;
        }
        QTest::newRow("command 200") << 0 << 200;
        QTest::newRow("command 202") << 0 << 202;
        QTest::newRow("command 203") << 0 << 203;
    }

    void renderCommandsWhileBusyDoNothing() {
        QFETCH(int, key);
        QFETCH(int, command);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        startSlowRender();
        waitForPixels(1);
        if (key != 0) {
            QTest::keyClick(window.get(), char(key));
        } else {
            window->runCommand(command);
        }
        QCOMPARE(started.count(), 1);
        QCOMPARE(window->renderMode(), RenderMode::Render);
        QVERIFY(window->busy());
        QVERIFY(menusShowBusy(*window, true));
        // The frame carries on: its first pixel was not cleared by a new frame.
        QVERIFY(pictureOf(*window).pixels[0] != 0);
    }

    void stopEndsTheRenderAndThePictureStays_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Escape") << true;
        QTest::newRow("Stop Rendering - esc") << false;
    }

    void stopEndsTheRenderAndThePictureStays() {
        QFETCH(bool, byKey);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        startSlowRender();
        const PictureSize size = fittedSize();
        waitForPixels(size.width + 1); // the first row and a pixel of the second
        if (byKey) {
            QTest::keyClick(window.get(), Qt::Key_Escape);
        } else {
            window->menuAction(STOP_COMMAND)->trigger();
        }
        // The stop has waited for the thread: nothing is written any more.
        QVERIFY(!window->busy());
        QVERIFY(menusShowBusy(*window, false));
        const Picture stopped = pictureOf(*window);
        const int drawn = renderedCount(stopped);
        QVERIFY(drawn > size.width);
        QVERIFY(drawn < size.width * size.height);
        QTest::qWait(200);
        QVERIFY(pictureOf(*window).pixels == stopped.pixels);
        QCOMPARE(started.count(), 1);
        // The part drawn stays on screen; the rest of the frame is black.
        const QImage shown = window->canvas().grab().toImage();
        QCOMPARE(shown.pixel(0, 0), shownAs(stopped.at(0, 0)));
        QCOMPARE(shown.pixel(size.width - 1, 0), shownAs(stopped.at(size.width - 1, 0)));
        QCOMPARE(shown.pixel(size.width - 1, size.height - 1), qRgb(0, 0, 0));
        // The end-of-frame hook, arriving late, leaves the window idle.
        QTest::qWait(50);
        QVERIFY(menusShowBusy(*window, false));
        // And a new render may start.
        QTest::keyClick(window.get(), 'n');
        QVERIFY(window->busy());
        QCOMPARE(started.count(), 2);
    }

    void openWhileBusyDoesNothing() {
        startSlowRender();
        QTest::keyClick(window.get(), 'o');
        QTest::keyClick(window.get(), 'O');
        window->runCommand(OPEN_COMMAND);
        window->menuAction(OPEN_COMMAND)->trigger();
        QCOMPARE(chooserCalls, 0);
        QCOMPARE(scene->shapes.size(), std::size_t(1 + SLOW_BALLAST));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::keyClick(window.get(), 'o');
        QCOMPARE(chooserCalls, 1);
    }

    // Pixels computed before the change keep their highlight, those after it have none.
    void uncheckingSpecularDuringARender() {
        window->runCommand(TRANSMISSION_COMMAND); // one highlight per pixel, read once
        startSlowRender();
        const PictureSize size = fittedSize();
        waitForPixels(size.width);
        window->menuAction(SPECULAR_COMMAND)->trigger();
        QVERIFY(!options->specular);
        QVERIFY(!actionChecked(*window, SPECULAR_COMMAND));
        const int atChange = renderedCount(pictureOf(*window));
        waitForPixels(atChange + 2 * size.width);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        const Picture picture = pictureOf(*window);
        const int drawn = renderedCount(picture);

        RenderOptions withHighlight;
        withHighlight.transmission = false;
        RenderOptions without;
        without.transmission = false;
        without.specular = false;
        // Each row is drawn by one worker from left to right: within a row the
        // highlights end where the change came; rows wholly on one side are allowed.
        int highlighted = 0;
        int plain = 0;
        for (int y = 0; y * size.width < drawn; ++y) {
            int lastWith = -1;
            int firstWithout = size.width;
            for (int x = 0; x < size.width && y * size.width + x < drawn; ++x) {
                const std::uint32_t on =
                    referencePixel(*scene, withHighlight, RenderMode::Render, x, y, size);
                const std::uint32_t off =
                    referencePixel(*scene, without, RenderMode::Render, x, y, size);
                const std::uint32_t got = picture.at(x, y);
                QVERIFY2(got == on || got == off,
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
                if (on != off) {
                    if (got == on) {
                        lastWith = x;
                        ++highlighted;
                    } else {
                        firstWithout = std::min(firstWithout, x);
                        ++plain;
                    }
                }
            }
            QVERIFY2(lastWith < firstWithout, qPrintable(QStringLiteral("row %1").arg(y)));
        }
        // The whole first row came before the change, the last rows after it.
        QVERIFY(highlighted >= size.width - 1);
        QVERIFY(plain > 0);
    }

    // Each mode's key renders that mode's pixels, all of them, where the core puts them.
    void aFinishedFrameShowsThePictureAndReturnsTheMenus_data() {
        QTest::addColumn<char>("key");
        QTest::addColumn<int>("mode");
        QTest::newRow("p") << 'p' << int(RenderMode::Preview);
        QTest::newRow("r") << 'r' << int(RenderMode::Render);
        QTest::newRow("N") << 'N' << int(RenderMode::Normals);
        QTest::newRow("d") << 'd' << int(RenderMode::Depth);
    }

    void aFinishedFrameShowsThePictureAndReturnsTheMenus() {
        QFETCH(char, key);
        QFETCH(int, mode);
        addFacingSphere(*scene);
        addLight(*scene, Light{{3.0, 3.0, 3.0}, {1.0, 1.0, 1.0}, 0.0});
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QThread* hookThread = nullptr;
        connect(window.get(), &MainWindow::frameEnded, this,
                [&hookThread] { hookThread = QThread::currentThread(); });
        QTest::keyClick(window.get(), key);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QCOMPARE(hookThread, QCoreApplication::instance()->thread());
        QVERIFY(!window->busy());
        QVERIFY(menusShowBusy(*window, false));

        const QSize client = window->canvas().size();
        const PictureSize size = fittedSize();
        const Picture picture = pictureOf(*window);
        QCOMPARE(QSize(picture.width, picture.height), client);
        QVERIFY(size.width == std::min(client.width(), client.height()));
        const QImage shown = window->canvas().grab().toImage();
        for (int y = 0; y < client.height(); ++y) {
            for (int x = 0; x < client.width(); ++x) {
                const std::uint32_t expected =
                    x < size.width && y < size.height
                        ? referencePixel(*scene, *options, RenderMode(mode), x, y, size)
                        : 0; // outside the fitted picture the frame stays black
                QCOMPARE(picture.at(x, y), expected);
                QCOMPARE(shown.pixel(x, y), shownAs(expected));
            }
        }
    }

    void normalsOfASphereFacingTheCamera() {
        addFacingSphere(*scene);
        QTest::keyClick(window.get(), 'n');
        QTRY_VERIFY_WITH_TIMEOUT(!window->busy(), 60000);
        const PictureSize size = fittedSize();
        const Picture picture = pictureOf(*window);
        const std::uint32_t centre = picture.at(size.width / 2, size.height / 2);
        QVERIFY(std::abs(redOf(centre) - 127) <= 2);
        QVERIFY(std::abs(greenOf(centre) - 127) <= 2);
        QCOMPARE(blueOf(centre), std::uint8_t(255));
        QCOMPARE(picture.at(0, 0), std::uint32_t(0));
        // Left of the centre the normal points left, above it up.
        QVERIFY(redOf(picture.at(size.width * 2 / 5, size.height / 2)) < 110);
        QVERIFY(greenOf(picture.at(size.width / 2, size.height * 2 / 5)) > 145);
    }

    void thePictureIsRepaintedWhileRendering() {
        PaintCounter counter;
        window->canvas().installEventFilter(&counter);
        startSlowRender();
        QTest::qWait(10);
        const int atStart = counter.paints;
        // No input arrives: only the render's own timer asks for these.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= atStart + 5, 20000);
        QVERIFY(window->busy());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::qWait(50);
        const int afterStop = counter.paints;
        QTest::qWait(300);
        QCOMPARE(counter.paints, afterStop);
    }

    void resizingNeitherRerendersNorRescales() {
        addFacingSphere(*scene);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QTest::keyClick(window.get(), 'n');
        QTRY_VERIFY_WITH_TIMEOUT(!window->busy(), 60000);
        const Picture before = pictureOf(*window);
        const QImage shownBefore = window->canvas().grab().toImage();
        window->resize(700, 300);
        QTRY_COMPARE(window->canvas().width(), 700);
        QTest::qWait(100);
        QCOMPARE(started.count(), 1);
        QVERIFY(pictureOf(*window).pixels == before.pixels);
        const QImage shownAfter = window->canvas().grab().toImage();
        const int rows = std::min(shownBefore.height(), shownAfter.height());
        for (int y = 0; y < rows; y += 7) {
            for (int x = 0; x < shownBefore.width(); x += 7) {
                QCOMPARE(shownAfter.pixel(x, y), shownBefore.pixel(x, y));
            }
        }
        // Beyond the old client area there is no picture.
        QCOMPARE(shownAfter.pixel(650, 10), qRgb(128, 128, 128));
    }

    // The render thread ends its frame without any help from the main thread.
    void aFrameEndsWhileTheMainThreadIsBlocked() {
        addFacingSphere(*scene);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'n');
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window->busy() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no events handled
        }
        QVERIFY(!window->busy());
        QCOMPARE(ended.count(), 0); // the hook waits in the queue for this thread
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(menusShowBusy(*window, false));
    }

    void aHundredStartsAndStops() {
        makeLitWallScene(*scene, SLOW_BALLAST);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        const char keys[] = {'r', 'p', 'n', 'd'};
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(window.get(), keys[i % 4]);
            QVERIFY(window->busy());
            if (i % 3 == 0) {
                QCoreApplication::processEvents(); // sometimes let a paint in between
            }
            QTest::keyClick(window.get(), Qt::Key_Escape);
            QVERIFY(!window->busy());
            QVERIFY(menusShowBusy(*window, false));
        }
        QCOMPARE(started.count(), 100);
        QTest::qWait(50);
        QVERIFY(menusShowBusy(*window, false));
    }

    void quittingDuringARenderEndsTheLoopWithZero_data() {
        QTest::addColumn<int>("way"); // 0: q, 1: Q, 2: the menu item
        QTest::newRow("q") << 0;
        QTest::newRow("Q") << 1;
        QTest::newRow("Quit - q") << 2;
    }

    void quittingDuringARenderEndsTheLoopWithZero() {
        QFETCH(int, way);
        makeLitWallScene(*scene, SLOW_BALLAST);
        bool busyAtQuit = false;
        const int exitCode = runWithScript(*window, [&] {
            QTest::keyClick(window.get(), 'r');
            busyAtQuit = window->busy();
            if (way == 2) {
                window->menuAction(QUIT_COMMAND)->trigger();
            } else {
                QTest::keyClick(window.get(), way == 0 ? 'q' : 'Q');
            }
            QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
        });
        QCOMPARE(exitCode, 0);
        QVERIFY(busyAtQuit);
        // The shutdown after the loop has stopped and joined the render.
        QVERIFY(!window->busy());
        const Picture picture = pictureOf(*window);
        QVERIFY(renderedCount(picture) < picture.width * picture.height);
    }

    void closingDuringARenderEndsTheLoopWithZero() {
        makeLitWallScene(*scene, SLOW_BALLAST);
        bool busyAtClose = false;
        bool busyAfterClose = true;
        const int exitCode = runWithScript(*window, [&] {
            QTest::keyClick(window.get(), 'd');
            busyAtClose = window->busy();
            window->close();
            busyAfterClose = window->busy();
            QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
        });
        QCOMPARE(exitCode, 0);
        QVERIFY(busyAtClose);
        QVERIFY(!busyAfterClose); // the close itself stopped and joined the render
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(RenderCommandsTest)
#include "render_commands_test.moc"
