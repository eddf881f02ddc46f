// The window's frame drawn by a pool of workers: byte for byte the picture the
// core renders into a buffer as raytracer-render does, for any worker count,
// fitted to the canvas in device pixels and shown in the status bar.
#include <QSignalSpy>
#include <QStatusBar>

#include "app/canvas.h"
#include "app_test_support.h"
#include "render/parallel_frame.h"
#include "render/picture_buffer.h"

using namespace rt;
using namespace rt::test;

namespace {

// Any canvas pixel outside the fitted picture is expected to be black, so the comparison loop
// below checks both the picture and its margin.
constexpr QSize CANVAS_SIZE(160, 120);

// What raytracer-render would write for this scene, size and mode: the fitted picture.
PictureBuffer headlessPicture(const Scene& scene, const RenderOptions& options, RenderMode mode,
                              QSize client) {
    // The stop flag is never set, so the reference frame always runs to the end.
    const std::atomic<bool> stop{false};
    ParallelFrameSettings settings;
    settings.mode = mode;
    // The reference is drawn by a single worker, so every window row with 1, 2 or 5 workers is
    // compared against single-threaded output.
    settings.threads = 1;
    PictureBuffer picture;
    // The progress callback is ignored; only the finished buffer matters here.
    renderFrameParallel(scene, options, stop, settings, client.width(), client.height(), picture,
                        [](int, int) {});
    return picture;
}

} // namespace

class ParallelRenderTest : public QObject, WindowFixture {
    Q_OBJECT

private slots:
    void init() {
        createWindow();
        // The size is fixed before showing, and QTRY then waits until the layout has applied it,
        // so every frame is rendered for exactly 160 x 120.
        window->canvas().setFixedSize(CANVAS_SIZE);
        QVERIFY(showWindow());
        QTRY_COMPARE(window->canvas().size(), CANVAS_SIZE);
    }

    void cleanup() { destroyWindow(); }

    // Two scenes times four modes times three worker counts give 24 rows, named like "showcase.txt
    // r with 2 workers"; the mode is stored as an int and cast back when the reference is built.
    void theWindowsPictureEqualsTheHeadlessOne_data() {
        QTest::addColumn<QString>("sceneFile");
        QTest::addColumn<char>("key");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("workers");
        const std::pair<char, RenderMode> modes[] = {{'r', RenderMode::Render},
                                                     {'p', RenderMode::Preview},
                                                     {'n', RenderMode::Normals},
                                                     {'d', RenderMode::Depth}};
        for (const char* file : {"showcase.txt", "hall-of-mirrors.txt"}) {
            for (const auto& [key, mode] : modes) {
                for (const int workers : {1, 2, 5}) {
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 with %3 workers")
                                                 .arg(QString::fromLatin1(file))
                                                 .arg(QChar::fromLatin1(key))
                                                 .arg(workers)))
                        << QStringLiteral(RAYTRACER_SOURCE_DIR "/scenes/") +
                               QString::fromLatin1(file)
                        << key << int(mode) << workers;
                }
            }
        }
    }

    void theWindowsPictureEqualsTheHeadlessOne() {
        QFETCH(QString, sceneFile);
        QFETCH(char, key);
        QFETCH(int, mode);
        QFETCH(int, workers);
        QVERIFY(window->openSceneFile(sceneFile));
        // The worker count is set after opening, so the same scene is drawn with 1, 2 and 5
        // workers.
        window->setWorkerCount(workers);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), key);
        // The wait allows up to 120 seconds because rows such as the mirror scene in Render mode
        // can be slow.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);

        // The reference uses the scene and options as the window left them after opening, so both
        // renderers see the same input.
        const PictureBuffer expected =
            headlessPicture(*scene, *options, RenderMode(mode), CANVAS_SIZE);
        const Picture picture = pictureOf(*window);
        QCOMPARE(QSize(picture.width, picture.height), CANVAS_SIZE);
        // Without this guard an empty reference would send every pixel down the margin branch, and
        // an all-black window would pass.
        QVERIFY(expected.width() > 0 && expected.height() > 0);
        for (int y = 0; y < CANVAS_SIZE.height(); ++y) {
            for (int x = 0; x < CANVAS_SIZE.width(); ++x) {
                const std::uint32_t pixel = picture.at(x, y);
                // Columns or rows past the reference buffer are the margin and must be packed
                // zero.
                if (x >= expected.width() || y >= expected.height()) {
                    QCOMPARE(pixel, std::uint32_t(0)); // the black margin
                    continue;
                }
                // A PictureBuffer row holds 3 bytes per pixel in red, green, blue order, so pixel
                // x starts at byte 3x.
                const std::uint8_t* rgb = expected.row(y) + 3 * x;
                QVERIFY2(redOf(pixel) == rgb[0] && greenOf(pixel) == rgb[1] &&
                             blueOf(pixel) == rgb[2],
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            }
        }
        // The end of the frame is reported with its size.
        QVERIFY2(window->statusText().contains(
                     QStringLiteral("%1x%2 in ").arg(expected.width()).arg(expected.height())),
                 qPrintable(window->statusText()));
    }

    // While a frame is drawn the status bar counts its rows; a stop says how far it got.
    void theStatusBarFollowsTheRender() {
        // The ballast makes the frame slow enough that the status bar can be read while rows are
        // still being drawn.
        makeLitWallScene(*scene, SLOW_BALLAST);
        QTest::keyClick(window.get(), 'r');
        // The row count comes from the same fitting the renderer uses, so the expected total
        // matches the status text whatever the fitted height is.
        const int rows = fitPicture(CANVAS_SIZE.width(), CANVAS_SIZE.height(), 1.0).height;
        // The key press is read at once, before any row is done, so the first status line reports
        // 0 rows.
        QVERIFY2(window->statusText().startsWith(QStringLiteral("Render: 0 of %1 rows").arg(rows)),
                 qPrintable(window->statusText()));
        // This waits until at least one row has been reported, so the stop below interrupts a
        // frame that is part-way through.
        QTRY_VERIFY_WITH_TIMEOUT(!window->statusText().startsWith(QStringLiteral("Render: 0 of")),
                                 60000);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY2(window->statusText().startsWith(QStringLiteral("Render stopped: ")),
                 qPrintable(window->statusText()));
        QVERIFY(window->statusText().contains(QStringLiteral(" of %1 rows in ").arg(rows)));
    }

    // The status bar takes its room from the canvas, never from the window's size.
    void theCanvasIsTheClientArea() {
        // The window is rebuilt without the fixed canvas size from init, so its default size and
        // layout are what is checked.
        window.reset();
        window = std::make_unique<MainWindow>(*scene, *options);
        QVERIFY(showWindow());
        QCOMPARE(window->size(), QSize(400, 445));
        QVERIFY(window->statusBar()->isVisible());
        const QRect canvas = window->canvas().geometry();
        // The canvas ends above the status bar's top edge, so the two do not overlap.
        QVERIFY(canvas.bottom() < window->statusBar()->geometry().top());
        const PictureSize client = window->clientSizeInPixels();
        QCOMPARE(QSize(client.width, client.height), window->canvas().size());
        addFacingSphere(*scene);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'n');
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        const Picture picture = pictureOf(*window);
        // The picture taken from the window spans the whole canvas, margin included.
        QCOMPARE(QSize(picture.width, picture.height), window->canvas().size());
    }
};

QTEST_MAIN(ParallelRenderTest)
#include "parallel_render_test.moc"
