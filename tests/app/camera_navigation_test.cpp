// The camera under the mouse and the keys: every gesture moves the file's camera
// rigidly, Home gives its numbers back bit for bit, Save Camera to Scene rewrites
// the camera record alone and the full frame then equals the core's frame of the
// saved scene; a drag during a long anti-aliased render answers with a quick frame.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <sys/stat.h>

#include "app/camera_navigator.h"
#include "app/canvas.h"
#include "app_test_support.h"
#include "camera_shape.h"
#include "core_frames.h"
#include "scene/camera_pivot.h"
#include "scene/camera_record.h"
#include "scene/scene_loader.h"

using namespace rt;
using namespace rt::test;

namespace {

// Two camera records that differ in every group. CAMERA is the file's camera in most tests. In the
// "several records" row, OTHER_CAMERA sits earlier in `before`, and the later CAMERA record is the
// one the save must replace.
const std::string CAMERA = "Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0.2,2)";
const std::string OTHER_CAMERA = "Camera(1,1,5) (0.8,0,0) (0,0.6,0) (0,0,2)";
// A ball on a floor and a light; the rest of the file after its camera.
const std::string OBJECTS = "Light(-3,5,6) (0.8,0.8,0.8) 0\n"
                            "Sphere(0,1,-1) 1 (0.9,0.2,0.2) 0.3 40 (1,1,1) 2.25 1\n"
                            "Box(-4,-0.2,-6) (8,0,0) (0,0.2,0) (0,0,8) (0.6,0.6,0.55) 0 1 "
                            "(1,1,1) 1 1\n";

// Puts a carriage return before every newline, so "a\nb\n" becomes "a\r\nb\r\n". It builds the
// CRLF row of the save test, whose file must keep those line ends after the camera is saved.
std::string withCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Reads in binary mode, so CRLF pairs reach the byte-for-byte comparison with the expected text
// unchanged.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Truncates and writes in binary mode, so the window reads exactly the test's line ends, CRLF
// included.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// Sends one wheel event at a widget-local point, with the global position mapped from it and a
// vertical angle delta of `angle`. The 240 used for the dolly row is two of Qt's 120-unit notches.
void wheel(QWidget& widget, QPoint at, int angle) {
    QWheelEvent event(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

// Each test gets a fresh window built over *scene and *options, plus a temporary folder holding
// scene.txt. Scene and options are replaced only in the next init, after cleanup has already
// destroyed the window built over them.
class CameraNavigationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;
    std::unique_ptr<RenderOptions> options;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> folder;
    // scene.txt inside the temporary folder. Each test that opens a file writes it here, and the
    // save status names it by this file name.
    std::filesystem::path scenePath;

    CameraNavigator& navigator() { return window->navigator(); }
    Canvas& canvas() { return window->canvas(); }
    // A canvas point given as fractions of the canvas's logical size, truncated toward zero. On a
    // 640×480 canvas, (0.5, 0.4) is (320, 192).
    QPoint canvasPoint(double fx, double fy) {
        return QPoint(int(canvas().width() * fx), int(canvas().height() * fy));
    }

    // Writes the text to scenePath, then opens it through the window. The test fails if the window
    // refuses the file.
    void openScene(const std::string& text) {
        writeFile(scenePath, text);
        QVERIFY(window->openSceneFile(QString::fromStdString(scenePath.string())));
    }

    // Runs `gesture`, then waits for the full frame that follows it to end.
    void moveAndWaitForFullFrame(const std::function<void()>& gesture) {
        runAndWaitForFullFrame(*window, gesture);
    }

    // Spies frameEnded before pressing the key, so a frame that ends quickly is still counted. It
    // then waits up to two minutes for an ended frame with the window no longer busy.
    void render(char key) {
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), key);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1 && !window->busy(), 120000);
    }

    // Press, a move to the midpoint, a move to the end, then release, all with the same button and
    // modifiers. The midpoint gives the navigator two motion steps: from (320,192) to (448,240) it
    // passes (384,216).
    void drag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint from, QPoint to) {
        QTest::mousePress(&canvas(), button, modifiers, from);
        QTest::mouseMove(&canvas(), (from + to) / 2);
        QTest::mouseMove(&canvas(), to);
        QTest::mouseRelease(&canvas(), button, modifiers, to);
    }

private slots:
    // Two workers, the same thread count coreFrame uses for its reference frames. The window must
    // be exposed before a test sends it input or grabs its canvas.
    void init() {
        scene = std::make_unique<Scene>();
        options = std::make_unique<RenderOptions>();
        window = std::make_unique<MainWindow>(*scene, *options);
        window->setWorkerCount(2);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        folder = std::make_unique<QTemporaryDir>();
        scenePath = std::filesystem::path(folder->path().toStdString()) / "scene.txt";
    }

    // The window is destroyed first, while the folder and scene.txt still exist. Removing the
    // temporary folder then deletes the scene file.
    void cleanup() {
        window.reset();
        folder.reset();
    }

    // Each row's integer picks a branch of the switch in the test below. Any value past 5 takes
    // the default Page Up branch.
    void everyGestureMovesTheCameraRigidlyAndHomeRestoresIt_data() {
        QTest::addColumn<int>("gesture");
        QTest::newRow("left-drag orbits") << 0;
        QTest::newRow("right-drag pans") << 1;
        QTest::newRow("middle-drag pans") << 2;
        QTest::newRow("Shift+left-drag pans") << 3;
        QTest::newRow("the wheel dollies") << 4;
        QTest::newRow("arrow keys orbit") << 5;
        QTest::newRow("Page Up dollies") << 6;
    }

    void everyGestureMovesTheCameraRigidlyAndHomeRestoresIt() {
        QFETCH(int, gesture);
        // The file's camera is copied before any gesture, so Home can later be checked against it
        // bit for bit.
        openScene("# test scene\n" + CAMERA + "\n" + OBJECTS);
        const Camera file = scene->camera;
        // A first full frame at the file's camera: the exact picture Home must bring back.
        render('p');
        const Picture first = pictureOf(*window);
        // Every drag row uses the same pair of points inside the canvas, and `from` is also where
        // the wheel turns.
        const QPoint from = canvasPoint(0.5, 0.4);
        const QPoint to = canvasPoint(0.7, 0.5);
        moveAndWaitForFullFrame([&] {
            switch (gesture) {
            case 0:
                drag(Qt::LeftButton, {}, from, to);
                break;
            case 1:
                drag(Qt::RightButton, {}, from, to);
                break;
            case 2:
                drag(Qt::MiddleButton, {}, from, to);
                break;
            case 3:
                drag(Qt::LeftButton, Qt::ShiftModifier, from, to);
                break;
            case 4:
                wheel(canvas(), from, 240);
                break;
            case 5:
                QTest::keyClick(window.get(), Qt::Key_Left);
                QTest::keyClick(window.get(), Qt::Key_Up);
                break;
            default:
                QTest::keyClick(window.get(), Qt::Key_PageUp);
                break;
            }
        });
        const Camera moved = scene->camera;
        // The scene's camera must equal the navigator's camera bit for bit, so the gesture's
        // result was written into the scene it renders.
        QVERIFY(sameBits(moved, navigator().camera()));
        QVERIFY(!sameBits(moved, file));
        // Each measure rigidShapeOf takes of the camera must survive the gesture within a relative
        // 1e-12, floored at an absolute 1e-12 for measures below 1. A measure of 5 may move by
        // 5e-12; a measure of 0.01 only by 1e-12.
        const std::vector<double> before = rigidShapeOf(file);
        const std::vector<double> after = rigidShapeOf(moved);
        for (std::size_t i = 0; i < before.size(); ++i) {
            QVERIFY2(std::abs(after[i] - before[i]) <= 1e-12 * std::max(1.0, std::abs(before[i])),
                     qPrintable(QStringLiteral("measure %1: %2 became %3")
                                    .arg(i)
                                    .arg(before[i], 0, 'g', 17)
                                    .arg(after[i], 0, 'g', 17)));
        }
        // The picture must change too, so the full frame after the gesture was rendered from the
        // moved camera.
        QVERIFY(pictureOf(*window).pixels != first.pixels);

        // Home must give back the file's camera exactly, and with it the very pixels of the first
        // frame.
        moveAndWaitForFullFrame([&] { QTest::keyClick(window.get(), Qt::Key_Home); });
        QVERIFY(sameBits(scene->camera, file));
        QVERIFY(pictureOf(*window).pixels == first.pixels);
    }

    void aPanKeepsThePointUnderTheCursorUnderIt() {
        openScene(CAMERA + "\n" + OBJECTS);
        render('p');
        // The size passed to pointUnderCursor and primaryRayDirection below is fitted from the
        // client size in device pixels and the camera's aspect ratio.
        const PictureSize client = window->clientSizeInPixels();
        const PictureSize size = fitPicture(client.width, client.height, scene->camera.aspectRatio);
        const qreal ratio = canvas().devicePixelRatioF();
        const QPoint from = canvasPoint(0.5, 0.45); // on the ball
        const QPoint to = from + QPoint(30, 12);
        const Camera file = scene->camera;
        // Canvas points are in logical pixels; scaling by the device pixel ratio puts them in
        // picture pixels. For example, (320,216) at ratio 2 becomes (640,432).
        const auto onPicture = [&](QPoint at) { return QPointF(at) * ratio; };
        // The scene point under the starting cursor, taken with the file's camera. The drag must
        // start on an object, or the test fails here.
        const std::optional<Vector3> ball = pointUnderCursor(
            *scene, file, size.width, size.height, onPicture(from).x(), onPicture(from).y());
        QVERIFY(ball);
        moveAndWaitForFullFrame([&] { drag(Qt::RightButton, {}, from, to); });
        // The ray through the cursor's new place passes through the same point of the ball.
        const Vector3 towardBall = *ball - eyePoint(scene->camera);
        const Vector3 ray = primaryRayDirection(scene->camera, size.width, size.height,
                                                onPicture(to).x(), onPicture(to).y());
        // A near-zero cross product means the ray through the cursor's new place, from the moved
        // eye, points along the line to the same scene point. Dividing the tolerance by the
        // eye-to-point distance keeps it independent of how far away the point is.
        QVERIFY(length(cross(towardBall, ray)) <= 1e-9 * length(towardBall));
        QVERIFY(!sameBits(scene->camera, file));
    }

    void saveCameraRewritesOnlyTheCameraRecord_data() {
        QTest::addColumn<std::string>("before");    // the text before the record that wins
        QTest::addColumn<std::string>("oldRecord"); // empty: the file has none
        QTest::addColumn<std::string>("after");     // the rest
        QTest::addColumn<std::string>("lineEnd");
        // The record's trailing comment lives in `after`, so the save must keep it on the same
        // line, right after the new record.
        QTest::newRow("comments") << std::string("# A scene\n# by hand\n") << CAMERA
                                  << "  # the camera\n" + OBJECTS << std::string("\n");
        QTest::newRow("CRLF") << withCrlf("# A scene\n") << CAMERA << withCrlf("\n" + OBJECTS)
                              << std::string("\r\n");
        // OTHER_CAMERA stays untouched inside `before`; only the later CAMERA record is replaced.
        QTest::newRow("several records") << OTHER_CAMERA + "\n" + OBJECTS << CAMERA
                                         << std::string("\n# the end\n") << std::string("\n");
        // With no record in the file, the expected text inserts the new record and a line end
        // between `before` and `after`.
        QTest::newRow("none") << std::string("# No camera here\n") << std::string() << OBJECTS
                              << std::string("\n");
    }

    void saveCameraRewritesOnlyTheCameraRecord() {
        QFETCH(std::string, before);
        QFETCH(std::string, oldRecord);
        QFETCH(std::string, after);
        QFETCH(std::string, lineEnd);
        openScene(before + oldRecord + after);
        render('r');
        // A left drag moves the camera away from the file's record before the save.
        moveAndWaitForFullFrame(
            [&] { drag(Qt::LeftButton, {}, canvasPoint(0.5, 0.45), canvasPoint(0.3, 0.3)); });
        const Camera moved = navigator().camera();
        // The exact record text the save is expected to write. The test fails if the moved camera
        // yields none.
        const std::optional<std::string> record = cameraRecordText(moved);
        QVERIFY(record);

        // Spied before the key press, so a reload caused by the save itself is counted.
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        QTest::keyClick(window.get(), 'c');
        QCOMPARE(window->statusText(), QStringLiteral("Saved the camera to scene.txt"));
        // The file must equal the old text with only the record swapped. The CRLF row's line end
        // is "\r\n", used only when a record has to be inserted.
        const std::string expected =
            oldRecord.empty() ? before + *record + lineEnd + after : before + *record + after;
        QCOMPARE(fileText(scenePath), expected);

        // The live reload keeps the view; its frame is the core's frame of the saved scene.
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        // Waits first for the reload, then for an ended frame with the window idle.
        QTRY_VERIFY_WITH_TIMEOUT(reloaded.count() >= 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1 && !window->busy(), 120000);
        // The reload keeps the moved view. Loading the saved file separately yields the same
        // camera bits, so the written record round-trips exactly.
        QVERIFY(sameBits(scene->camera, moved));
        Scene saved;
        QVERIFY(loadSceneFile(scenePath, saved).clean());
        QVERIFY(sameBits(saved.camera, moved));
        // The window's picture must match, pixel for pixel, the core's Render-mode frame of the
        // saved scene at the same client size.
        const Picture expectedPicture =
            coreFrame(saved, *options, RenderMode::Render, window->clientSizeInPixels());
        QVERIFY(pictureOf(*window).pixels == expectedPicture.pixels);
        // After the save, Home returns to the saved camera rather than the old record.
        QVERIFY(sameBits(navigator().homeCamera(), moved));
    }

    void aProtectedOrVanishedFileIsKept() {
        openScene(CAMERA + "\n" + OBJECTS);
        // One arrow key moves the camera, giving a changed camera to save.
        moveAndWaitForFullFrame([&] { QTest::keyClick(window.get(), Qt::Key_Right); });
        // Read-only for everyone: the save must be refused with a write-protected status, and the
        // file must stay byte for byte as written.
        chmod(scenePath.c_str(), 0444);
        QTest::keyClick(window.get(), 'c');
        QVERIFY2(window->statusText().contains(QStringLiteral("write-protected")),
                 qPrintable(window->statusText()));
        QCOMPARE(fileText(scenePath), CAMERA + "\n" + OBJECTS);
        // With the file gone, the save must report that it cannot save and must not create the
        // file anew.
        std::filesystem::remove(scenePath);
        QTest::keyClick(window.get(), 'c');
        QVERIFY2(
            window->statusText().startsWith(QStringLiteral("Cannot save the camera to scene.txt")),
            qPrintable(window->statusText()));
        QVERIFY(!std::filesystem::exists(scenePath));
    }

    void aDragDuringALongAntiAliasedRenderAnswersAtOnce() {
        // A tenth of the usual ballast: the anti-aliased soft-shadow frame still takes
        // thousands of times the quick frame's work, and the quick frame stays short
        // enough under the sanitizers.
        constexpr int ballast = SLOW_BALLAST / 10;
        // The window's own scene and options are filled directly, without opening a file.
        makeLitWallScene(*scene, ballast);
        selectAntiAliasMode(*options, AntiAliasMode::Uniform);
        selectShadowMode(*options, ShadowMode::Soft);
        addLight(*scene, Light{{-2.0, 3.0, 2.0}, {0.4, 0.4, 0.4}, 0.5});
        // The render key must start exactly one render, and the window must still be busy when the
        // drag begins.
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QTest::keyClick(window.get(), 'r');
        QCOMPARE(started.count(), 1);
        QVERIFY(window->busy());

        // Spied before the press, so the handler below can tell whether the long frame was already
        // stopped when the first quick frame appeared.
        QSignalSpy stopped(&navigator(), &CameraNavigator::runningFrameStopped);
        // What the first quick frame showed, taken as it is shown.
        Picture quick;
        Camera quickCamera;
        int quickBlock = 0;
        bool longFrameWasStopped = false;
        // Only the first quick frame is recorded: quickBlock starts at 0 and takes the signal's
        // block argument, so later calls return early. The wait below likewise needs a nonzero
        // block.
        connect(&navigator(), &CameraNavigator::quickFrameShown, this, [&](int block) {
            if (quickBlock != 0) {
                return;
            }
            quick = pictureOf(*window);
            quickCamera = scene->camera;
            quickBlock = block;
            longFrameWasStopped = stopped.count() == 1;
        });
        // A press and one 20-pixel move right, with no release yet, make the navigator answer
        // while the long frame runs. The release comes only after the quick frame has been seen.
        const QPoint from = canvasPoint(0.5, 0.5);
        QTest::mousePress(&canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas(), from + QPoint(20, 0));
        QTRY_VERIFY_WITH_TIMEOUT(quickBlock != 0, 120000);
        QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, from + QPoint(20, 0));
        // The anti-aliased frame was cut short for it, not waited for.
        QVERIFY(longFrameWasStopped);
        // The quick frame is the core's quick frame without anti-aliasing, with hard shadows.
        RenderOptions quickOptions;
        selectShadowMode(quickOptions, ShadowMode::Hard);
        // The reference scene is built the same way as the window's, with the camera captured at
        // the moment the quick frame was shown.
        Scene moved;
        makeLitWallScene(moved, ballast);
        addLight(moved, Light{{-2.0, 3.0, 2.0}, {0.4, 0.4, 0.4}, 0.5});
        moved.camera = quickCamera;
        const Picture expected = coreFrame(moved, quickOptions, RenderMode::Render,
                                           window->clientSizeInPixels(), quickBlock);
        QVERIFY(quick.pixels == expected.pixels);
        window->shutdown();
    }
};

QTEST_MAIN(CameraNavigationTest)
#include "camera_navigation_test.moc"
