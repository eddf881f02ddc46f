// The load problem's place in the status bar: it stays through renders, reloads,
// status tips and other messages until a load without a problem, and a long one
// is cut to the room there is, whole in its tooltip.
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>

#include "app/status_bar.h"
#include "app_test_support.h"
#include "scene_files.h"

using namespace rt;
using namespace rt::test;

namespace {

// One complete sphere record; each scene here is this line repeated, with the broken one after it.
const QByteArray SPHERE = "Sphere(0,0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\n";
// The number after the position is missing, so reading fails at the 'x': counting "Sphere(0,0,-5)
// x" from 1, column 16 is that letter.
const QByteArray BROKEN_SPHERE = "Sphere(0,0,-5) x\n";

// What happens between loading a file with a problem and loading one without. The data rows pass
// it as an int and the test switches on it.
enum Event { Render, StatusTip, TemporaryMessage, LiveReloadThatRenders };

} // namespace

class LoadProblemTest : public QObject, WindowFixture {
    Q_OBJECT

    QTemporaryDir folder;

    // The status bar part that holds the load problem: its full text, the text shown after
    // cutting, and whether it is visible.
    const StatusBar& status() const { return window->statusArea(); }

    // Renders in Normals mode and waits up to a minute for the frame to end.
    void renderNormals() {
        // Made before the key press, so the count is only this render's frame.
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'n');
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    }

private slots:
    void init() {
        createWindow();
        QVERIFY(showWindow());
    }

    void cleanup() { destroyWindow(); }

    void theProblemStaysUntilACleanLoad_data() {
        QTest::addColumn<int>("event");
        QTest::newRow("a render") << int(Render);
        QTest::newRow("a status tip") << int(StatusTip);
        QTest::newRow("a temporary message") << int(TemporaryMessage);
        QTest::newRow("a live reload that renders again") << int(LiveReloadThatRenders);
    }

    // A broken second line gives a problem. Each event must leave it unchanged and visible, and
    // only a later clean reload clears it.
    void theProblemStaysUntilACleanLoad() {
        QFETCH(int, event);
        const QString path = folder.filePath(QStringLiteral("scene.txt"));
        writeFile(path, SPHERE + BROKEN_SPHERE);
        QVERIFY(window->openSceneFile(path));
        QString expected = QStringLiteral(
            "scene.txt:2:16: expected a number; the scene holds what was read before it");
        QCOMPARE(status().problem(), expected);
        QVERIFY(status().problemVisible());
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        switch (event) {
        case Render:
            renderNormals();
            QVERIFY(window->statusText().startsWith(QStringLiteral("Normals: ")));
            break;
        case StatusTip: {
            QStatusTipEvent tip(QStringLiteral("Opens a scene"));
            // Sent straight to the window, as hovering a menu item would; the status text takes
            // the tip.
            QApplication::sendEvent(window.get(), &tip);
            QCOMPARE(window->statusText(), QStringLiteral("Opens a scene"));
            break;
        }
        case TemporaryMessage:
            window->statusBar()->showMessage(QStringLiteral("Saved picture.png"));
            break;
        case LiveReloadThatRenders: {
            // A render first, so the save below is reloaded and rendered again.
            renderNormals();
            // Made after the first render, so a count of 1 is the render that follows the reload.
            QSignalSpy ended(window.get(), &MainWindow::frameEnded);
            writeFile(path, SPHERE + SPHERE + BROKEN_SPHERE);
            QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
            expected.replace(QStringLiteral(":2:16:"), QStringLiteral(":3:16:"));
            break;
        }
        }
        QCOMPARE(status().problem(), expected);
        QVERIFY(status().problemVisible());
        // Only a load without a problem takes it away.
        const int reloadsBefore = reloaded.count();
        writeFile(path, SPHERE);
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), reloadsBefore + 1, 20000);
        QVERIFY(status().problem().isEmpty());
        QVERIFY(!status().problemVisible());
    }

    // Warnings are problems too: a mistyped record letter is named at its place, and
    // the stopping problem behind it is counted.
    void warningsShowInTheProblemsPlace_data() {
        // The file's text and the whole problem expected in the status bar.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a mistyped record") << SPHERE + "sphere(0,0,-5) 1\n"
                                           << QStringLiteral("scene.txt:2:1: 'sphere' is not a "
                                                             "record; skipped to the next record "
                                                             "letter");
        QTest::newRow("a warning before the problem")
            << "light(0,0,0)\n" + BROKEN_SPHERE
            << QStringLiteral("scene.txt:1:1: 'light' is not a record; skipped to the next record "
                              "letter (1 more below it)");
        // The file name holds %1 and %2; the message must show them as written, with nothing put
        // in their place.
        QTest::newRow("a percent sign in the name")
            << BROKEN_SPHERE
            << QStringLiteral("%2%1.txt:1:16: expected a number; the scene holds what was read "
                              "before it");
    }

    void warningsShowInTheProblemsPlace() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        // The file name is the text before the first colon of the expected message, so it always
        // matches the name in the message.
        const QString name = expected.section(QLatin1Char(':'), 0, 0);
        const QString path = folder.filePath(name);
        writeFile(path, text);
        QVERIFY(window->openSceneFile(path));
        QCOMPARE(status().problem(), expected);
        QVERIFY(status().problemVisible());
    }

    // At the window's first width a long problem ends in an ellipsis; the tooltip
    // holds the whole of it, and a wider window shows the whole of it.
    void aLongProblemIsCutToTheRoom() {
        const QString path =
            folder.filePath(QStringLiteral("a_scene_with_a_rather_long_name_of_its_own.txt"));
        writeFile(path, BROKEN_SPHERE);
        QVERIFY(window->openSceneFile(path));
        const QString whole = status().problem();
        QVERIFY(
            whole.startsWith(QStringLiteral("a_scene_with_a_rather_long_name_of_its_own.txt:1")));
        // At the start width the problem shown is cut and ends in an ellipsis.
        QVERIFY2(status().problemShown().endsWith(QChar(0x2026)),
                 qPrintable(status().problemShown()));
        bool tooltipHoldsAll = false;
        // Passes if any visible widget of the status bar has the whole problem as its tooltip.
        for (const QWidget* part : window->statusBar()->findChildren<QWidget*>()) {
            tooltipHoldsAll = tooltipHoldsAll || (part->isVisible() && part->toolTip() == whole);
        }
        QVERIFY(tooltipHoldsAll);
        const QSize first = window->size();
        // Only the width changes. The QTRY forms wait until the resize and the new layout have
        // been applied.
        window->resize(1400, first.height());
        QTRY_COMPARE(window->width(), 1400);
        QTRY_COMPARE(status().problemShown(), whole);
        // Back to the first size, the problem must be cut again.
        window->resize(first);
        QTRY_VERIFY(status().problemShown().endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(LoadProblemTest)
#include "load_problem_test.moc"
