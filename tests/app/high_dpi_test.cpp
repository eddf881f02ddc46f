// The window on a display scaled by 2: the picture is rendered at the canvas's
// size in device pixels and painted one to one, so every pixel stays sharp.
#include <QSignalSpy>

#include "app/canvas.h"
#include "app_test_support.h"

using namespace rt;
using namespace rt::test;

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void thePictureHasTwiceTheCanvasSize() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        Scene scene;
        RenderOptions options;
        MainWindow window(scene, options);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        addFacingSphere(scene);
        QSignalSpy ended(&window, &MainWindow::frameEnded);
        QTest::keyClick(&window, 'n');
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);

        const QSize logical = window.canvas().size();
        const Picture picture = pictureOf(window);
        QCOMPARE(QSize(picture.width, picture.height), logical * 2);
        // Painted pixel for pixel: the canvas's device pixels are the picture's.
        const QImage shown = window.canvas().grab().toImage();
        QCOMPARE(shown.size(), logical * 2);
        for (int y = 0; y < shown.height(); y += 3) {
            for (int x = 0; x < shown.width(); x += 3) {
                const std::uint32_t pixel = picture.at(x, y);
                QCOMPARE(shown.pixel(x, y), qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel)));
            }
        }
    }
};

int main(int argc, char* argv[]) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "high_dpi_test.moc"
