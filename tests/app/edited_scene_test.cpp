// The window's side of editing a scene, without the editor: a scene from edited
// text shown as a camera move is (only the newest of a burst drawn), a click on the
// picture told apart from a drag, and the canvas overlay kept out of the picture.
#include <sstream>

#include <QSignalSpy>

#include "app/camera_navigator.h"
#include "app/canvas.h"
#include "app_test_support.h"
#include "camera_shape.h"
#include "core_frames.h"
#include "scene/scene_loader.h"

using namespace rt;
using namespace rt::test;

namespace {

// CAMERA and LIGHT end in a newline, so scene texts can be joined by plain concatenation.
const std::string CAMERA = "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\n";
const std::string LIGHT = "Light(-3,5,6) (0.8,0.8,0.8) 0\n";

// Sphere records that differ only in colour, so each edit changes a single value.
// sphere("(0.8,0.2,0.2)") gives "Sphere(0,0,-5) 2 (0.8,0.2,0.2) 0 1 (1,1,1) 1 1\n".
std::string sphere(const char* colour) {
    return std::string("Sphere(0,0,-5) 2 ") + colour + " 0 1 (1,1,1) 1 1\n";
}

// Reads scene text straight into a Scene, without a file. Any load problem aborts the whole run
// through qFatal with the report's description, not just the current test.
Scene sceneOf(const std::string& text) {
    Scene scene;
    std::istringstream input(text);
    const LoadReport report = readScene(input, scene);
    if (!report.clean()) {
        qFatal("test scene does not read: %s", describe(report).c_str());
    }
    return scene;
}

} // namespace

// The window, scene and options come from WindowFixture; init and cleanup only call its create,
// show and destroy helpers.
class EditedSceneTest : public QObject, WindowFixture {
    Q_OBJECT

    Canvas& canvas() { return window->canvas(); }
    CameraNavigator& navigator() { return window->navigator(); }

    // Replaces the window's scene with the parsed text and tells the navigator a scene was opened,
    // as opening a file would.
    void showScene(const std::string& text) {
        *scene = sceneOf(text);
        window->navigator().sceneOpened();
    }

    // Runs `edit`, then waits until the full frame after it has ended.
    void editAndWaitForFullFrame(const std::function<void()>& edit) {
        runAndWaitForFullFrame(*window, edit);
    }

    void render(char key) {
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(&canvas(), key);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1 && !window->busy(), 120000);
    }

private slots:
    void init() {
        createWindow();
        window->setWorkerCount(2);
        QVERIFY(showWindow());
    }

    void cleanup() { destroyWindow(); }

    // Three texts in a row while the first one's quick frame draws: the second is
    // never drawn, the third is, and the full frame after them is the core's.
    void onlyTheNewestOfABurstOfEditsIsDrawn() {
        showScene(CAMERA + LIGHT + sphere("(0.8,0.2,0.2)"));
        render('p');
        // Spied after the first full frame, so only the quick frames caused by the edits are
        // counted.
        QSignalSpy quick(&navigator(), &CameraNavigator::quickFrameShown);
        const std::string last = CAMERA + LIGHT + sphere("(0.2,0.2,0.9)");
        // Three edits sent back to back. Two quick frames are expected, the first edit's and the
        // last, because the middle edit is superseded before it is drawn.
        editAndWaitForFullFrame([&] {
            window->showEditedScene(sceneOf(CAMERA + LIGHT + sphere("(0.2,0.9,0.2)")));
            window->showEditedScene(sceneOf(CAMERA + LIGHT + sphere("(0.9,0.9,0.9)")));
            window->showEditedScene(sceneOf(last));
        });
        QCOMPARE(quick.count(), 2);
        // The final picture must be the core's Preview frame of the last text, leaving nothing of
        // the earlier edits.
        const Picture expected =
            coreFrame(sceneOf(last), *options, RenderMode::Preview, window->clientSizeInPixels());
        QVERIFY(pictureOf(*window).pixels == expected.pixels);
    }

    void anEditStopsALongRenderAtOnce() {
        makeLitWallScene(*scene, SLOW_BALLAST);
        navigator().sceneOpened();
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QTest::keyClick(&canvas(), 'r');
        // The render on the slow wall scene must still be running when the edit arrives.
        QVERIFY(window->busy());
        QSignalSpy stopped(&navigator(), &CameraNavigator::runningFrameStopped);
        editAndWaitForFullFrame(
            [&] { window->showEditedScene(sceneOf(CAMERA + LIGHT + sphere("(0.8,0.2,0.2)"))); });
        // Exactly one running frame was stopped, and the scene now holds the edit's single sphere
        // in place of the wall scene.
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(objectCount(*scene), 1u);
    }

    // The view the user moved to stays while the text keeps the file's camera, and
    // follows the text when its camera record changes.
    void theViewFollowsTheTextOnlyWhenItsCameraChanges_data() {
        QTest::addColumn<std::string>("camera");
        QTest::addColumn<bool>("textCameraShown");
        QTest::newRow("same camera record") << CAMERA << false;
        QTest::newRow("camera record edited")
            << std::string("Camera(0,0,1) (1,0,0) (0,1,0) (0,0,2)\n") << true;
    }

    void theViewFollowsTheTextOnlyWhenItsCameraChanges() {
        QFETCH(std::string, camera);
        QFETCH(bool, textCameraShown);
        showScene(CAMERA + LIGHT + sphere("(0.8,0.2,0.2)"));
        // One arrow key moves the view away from the text's camera before the edit arrives.
        editAndWaitForFullFrame([&] { QTest::keyClick(&canvas(), Qt::Key_Left); });
        const Camera moved = scene->camera;
        // Parsed separately only to know the edit's camera; the window gets its own parse of the
        // same text.
        const Scene edited = sceneOf(camera + LIGHT + sphere("(0.2,0.2,0.9)"));
        editAndWaitForFullFrame(
            [&] { window->showEditedScene(sceneOf(camera + LIGHT + sphere("(0.2,0.2,0.9)"))); });
        // With an unchanged record the moved view stays; with an edited record the text's camera
        // is shown.
        QVERIFY(sameBits(scene->camera, textCameraShown ? edited.camera : moved));
    }

    // Only a plain left press released where it began counts as a click. One pixel of motion
    // already makes a drag, and Shift+left and the right button give no click.
    void aClickIsToldFromADrag_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("shift"); // from the press to the release
        QTest::addColumn<bool>("click");
        QTest::newRow("left click") << int(Qt::LeftButton) << 0 << QPoint() << true;
        QTest::newRow("left drag") << int(Qt::LeftButton) << 0 << QPoint(5, 3) << false;
        QTest::newRow("a one-pixel drag") << int(Qt::LeftButton) << 0 << QPoint(1, 0) << false;
        QTest::newRow("Shift+left click pans")
            << int(Qt::LeftButton) << int(Qt::ShiftModifier) << QPoint() << false;
        QTest::newRow("right click") << int(Qt::RightButton) << 0 << QPoint() << false;
    }

    void aClickIsToldFromADrag() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QPoint, shift);
        QFETCH(bool, click);
        showScene(CAMERA + LIGHT + sphere("(0.8,0.2,0.2)"));
        const Camera file = scene->camera;
        QSignalSpy clicked(&navigator(), &CameraNavigator::pictureClicked);
        // A point off the centre, a third of the way across and a quarter of the way down.
        const QPoint at(canvas().width() / 3, canvas().height() / 4);
        const auto mouseButton = Qt::MouseButton(button);
        const auto keys = Qt::KeyboardModifiers(modifiers);
        QTest::mousePress(&canvas(), mouseButton, keys, at);
        if (!shift.isNull()) {
            QTest::mouseMove(&canvas(), at + shift);
        }
        QTest::mouseRelease(&canvas(), mouseButton, keys, at + shift);
        QCOMPARE(clicked.count(), click ? 1 : 0);
        if (click) {
            // The click is reported in device pixels: at ratio 2, a press at (213,120) reports
            // (426,240).
            QCOMPARE(clicked.front().front().toPointF(),
                     QPointF(at) * canvas().devicePixelRatioF());
            QVERIFY(sameBits(navigator().camera(), file)); // a click moves nothing
        }
    }

    // The outline shows on screen over the picture; the picture itself, what Save
    // writes, keeps its pixels.
    void theOverlayIsPaintedOverThePictureNeverIntoIt() {
        showScene(CAMERA + LIGHT + sphere("(0.8,0.2,0.2)"));
        render('p');
        const Picture before = pictureOf(*window);
        const int width = before.width;
        const int height = before.height;
        // One marked pixel in the middle of a mask the size of the picture, stored row by row, so
        // pixel (x, y) is entry y*width + x.
        std::vector<std::uint8_t> mask(std::size_t(width) * std::size_t(height), 0);
        const int x = width / 2;
        const int y = height / 2;
        mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
        canvas().setOverlay(mask, width, height);
        QVERIFY(canvas().hasOverlay());
        const qreal ratio = canvas().devicePixelRatioF();
        const QImage shown = canvas().grab().toImage();
        // Compares colour only, masking off the alpha byte of the grabbed pixel.
        const auto shownAt = [&](const QImage& image, int px, int py) {
            return image.pixel(int(px / ratio), int(py / ratio)) & 0xffffff;
        };
        // The marked pixel shows the overlay colour on screen, while a pixel two to its right
        // shows the picture's own colour.
        QCOMPARE(shownAt(shown, x, y), Canvas::OVERLAY & 0xffffff);
        const auto pictureAt = [&](int px, int py) {
            const std::uint32_t pixel = before.at(px, py);
            return qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel)) & 0xffffff;
        };
        QCOMPARE(shownAt(shown, x + 2, y), pictureAt(x + 2, y));
        // The overlay leaves the picture held by the window unchanged, and clearing it brings the
        // picture's colour back at the marked pixel.
        QVERIFY(pictureOf(*window).pixels == before.pixels);
        canvas().clearOverlay();
        QCOMPARE(shownAt(canvas().grab().toImage(), x, y), pictureAt(x, y));
    }
};

QTEST_MAIN(EditedSceneTest)
#include "edited_scene_test.moc"
