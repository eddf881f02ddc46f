// The scene text dock in the window: keys go to the editor or the picture by
// focus, a click on an object selects its record, problems reach the status bar
// and the picture follows the text, Save keeps every byte the user left alone,
// outside changes never eat unsaved edits, and leaving them asks first.
#include <QDockWidget>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>

#include "app/camera_navigator.h"
#include "app/canvas.h"
#include "app/disk_change_bar.h"
#include "app/scene_editing.h"
#include "app/scene_reloader.h"
#include "app/scene_text_dock.h"
#include "app/scene_text_editor.h"
#include "app_test_support.h"
#include "scene_files.h"

using namespace rt;
using namespace rt::test;

namespace {

using Choice = SceneEditing::UnsavedEditsChoice;

// One object of each kind in a row across the picture, at z = -10 before an eye at
// z = 2 looking through the window z = 0, x and y from -1 to 1: a point (x, y, -10)
// shows at (x / 6, y / 6) of the window. A comment sits between two records.
const QByteArray EVERY_KIND =
    "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\n"
    "Light(0,5,5) (1,1,1) 0\n"
    "Sphere(-4,0,-10) 0.9 (0.8,0.2,0.2) 0 1 (1,1,1) 1 1\n"
    "Box(-2.7,-0.7,-10.7) (1.4,0,0) (0,1.4,0) (0,0,1.4) (0.2,0.8,0.2) 0 1 (1,1,1) 1 1\n"
    "# between two records\n"
    "Ellipsoid(0,0,-10) (0.9,0,0) (0,0.7,0) (0,0,0.5) (0.2,0.2,0.8) 0 1 (1,1,1) 1 1\n"
    "DoublePyramid(2,0,-10) (0,0.9,0) (0.8,0,0) (0,0,0.8) (0.8,0.8,0.2) 0 1 (1,1,1) 1 1\n"
    "Polygon 3 (3.3,-0.8,-10) (4.7,-0.8,-10) (4,0.9,-10) (0.5,0.5,0.5) 0 1 (1,1,1) 1 1\n";

// CR LF line ends, a tab, blanks at a line's end, a UTF-8 comment and no line end
// at the very end: bytes a careless save would change.
const QByteArray ODD_BYTES = "# Gr\xc3\xbc\xc3\x9f"
                             "e aus dem Editor\r\n"
                             "Camera(0,0,0) (1,0,0) (0,1,0) (0,0,2)\r\n"
                             "\tLight(0,5,5) (1,1,1) 0   \r\n"
                             "Sphere(0,0,-10) 2 (0.8,0.2,0.2) 0 1 (1,1,1) 1 1";

// The editor position of the first `needle` in `bytes` (a CR LF is one position).
int positionOf(const QByteArray& bytes, const QByteArray& needle) {
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n");
    return int(QString::fromUtf8(lf.left(lf.indexOf(needle))).size());
}

} // namespace

class SceneEditingTest : public QObject, WindowFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    QString scenePath;
    std::vector<Choice> answers; // given by the prompt in turn
    int prompts = 0;
    int saveChooserCalls = 0;
    std::optional<QString> saveTarget;

    Canvas& canvas() { return window->canvas(); }
    SceneEditing& editing() { return window->sceneEditing(); }
    SceneTextDock& dock() { return editing().dock(); }
    SceneTextEditor& editor() { return dock().editor(); }
    int cursorLine() { return editor().textCursor().blockNumber() + 1; }

    void openScene(const QByteArray& text) {
        writeFile(scenePath, text);
        QVERIFY(window->openSceneFile(scenePath));
    }

    void showDock() {
        if (dock().isHidden()) {
            window->runCommand(SCENE_TEXT_COMMAND);
        }
        QTRY_VERIFY(dock().isVisible() && canvas().width() < window->width());
    }

    // Types `text` at editor position `position`.
    void typeAt(int position, const QString& text) {
        QTextCursor cursor = editor().textCursor();
        cursor.setPosition(position);
        editor().setTextCursor(cursor);
        QTest::keyClicks(&editor(), text);
    }

    // A change on disk the watcher has seen and the reloader has dealt with.
    void waitForWatcher(const std::function<void()>& change) {
        QSignalSpy handled(&window->sceneReloader(), &SceneReloader::changeHandled);
        change();
        QTRY_VERIFY_WITH_TIMEOUT(handled.count() >= 1, 60000);
    }

private slots:
    void init() {
        createWindow();
        window->setWorkerCount(2);
        folder = std::make_unique<QTemporaryDir>();
        scenePath = folder->filePath(QStringLiteral("scene.txt"));
        answers.clear();
        prompts = 0;
        editing().setUnsavedEditsPrompt([this](QWidget* owner, const QString&) {
            ++prompts;
            if (owner != window.get() || answers.empty()) {
                return Choice::Cancel;
            }
            const Choice answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        saveChooserCalls = 0;
        saveTarget.reset();
        window->setSceneSaveChooser([this](QWidget*) {
            ++saveChooserCalls;
            return saveTarget;
        });
        QVERIFY(showWindow());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup() {
        destroyWindow();
        folder.reset();
    }

    void theDockStartsHiddenAndTheViewItemTogglesIt() {
        QVERIFY(dock().isHidden());
        QVERIFY(!window->menuAction(SCENE_TEXT_COMMAND)->isChecked());
        window->menuAction(SCENE_TEXT_COMMAND)->trigger();
        QVERIFY(!dock().isHidden());
        QVERIFY(window->menuAction(SCENE_TEXT_COMMAND)->isChecked());
        dock().close(); // its own close button
        QVERIFY(!window->menuAction(SCENE_TEXT_COMMAND)->isChecked());
    }

    // Letters in the editor are text; on the picture they are commands. "e" and F6
    // move the keyboard between them; Escape stops a render from the editor.
    void keysGoToTheWidgetWithTheFocus() {
        openScene(EVERY_KIND);
        int fileChooserCalls = 0;
        window->setSceneFileChooser([&](QWidget*) {
            ++fileChooserCalls;
            return std::optional<QString>();
        });
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QTest::keyClick(&canvas(), 'e');
        QTRY_VERIFY(dock().isVisible());
        QCOMPARE(window->focusWidget(), &editor());
        QTest::keyClicks(&editor(), QStringLiteral("prndocsqe"));
        QVERIFY(editor().toPlainText().startsWith(QStringLiteral("prndocsqe")));
        // A letter that a widget of the dock leaves alone reaches the window: still no command.
        QTest::keyClick(&dock().diskChangeBar().keepButton(), 'p');
        QCOMPARE(started.count(), 0);
        QCOMPARE(fileChooserCalls, 0);
        QVERIFY(!dock().isHidden());

        QTest::keyClick(&editor(), Qt::Key_F6);
        QCOMPARE(window->focusWidget(), &canvas());
        QTest::keyClick(&canvas(), 'p');
        QCOMPARE(started.count(), 1);

        window->stopFrame();
        makeLitWallScene(*scene, SLOW_BALLAST);
        window->navigator().sceneOpened();
        QTest::keyClick(&canvas(), 'r');
        QVERIFY(window->busy());
        QTest::keyClick(&canvas(), 'e');
        QCOMPARE(window->focusWidget(), &editor());
        QTest::keyClick(&editor(), Qt::Key_Escape);
        QVERIFY(!window->busy());
    }

    void aClickOnAnObjectSelectsItsRecord_data() {
        QTest::addColumn<double>("x"); // of the object's middle, in the scene
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("line");
        QTest::newRow("sphere") << -4.0 << 0.0 << 3;
        QTest::newRow("box") << -2.0 << 0.0 << 4;
        QTest::newRow("ellipsoid") << 0.0 << 0.0 << 6;
        QTest::newRow("double pyramid") << 2.0 << 0.0 << 7;
        QTest::newRow("polygon") << 4.0 << -0.2 << 8;
    }

    void aClickOnAnObjectSelectsItsRecord() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, line);
        openScene(EVERY_KIND);
        showDock();
        const PictureSize size = window->navigator().pictureSize();
        const auto at = [&](double sx, double sy) {
            const QPointF device((sx / 6.0 + 1.0) / 2.0 * size.width,
                                 (1.0 - sy / 6.0) / 2.0 * size.height);
            return (device / canvas().devicePixelRatioF()).toPoint();
        };
        QTest::mouseClick(&canvas(), Qt::LeftButton, {}, at(x, y));
        QCOMPARE(cursorLine(), line);
        QCOMPARE(window->focusWidget(), &canvas());
        QVERIFY(canvas().hasOverlay());
        // Over the background: the cursor stays and the outline goes.
        QTest::mouseClick(&canvas(), Qt::LeftButton, {}, at(x, 4.5));
        QCOMPARE(cursorLine(), line);
        QVERIFY(!canvas().hasOverlay());
    }

    // A record letter in lower case is no record: the status bar says where and the
    // picture loses the object; undone, both come back.
    void theStatusBarAndThePictureFollowTheText() {
        openScene(ODD_BYTES);
        showDock();
        QCOMPARE(objectCount(*scene), 1u);
        QTextCursor cursor = editor().textCursor();
        cursor.setPosition(positionOf(ODD_BYTES, "Sphere"));
        cursor.setPosition(cursor.position() + 1, QTextCursor::KeepAnchor);
        editor().setTextCursor(cursor);
        QTest::keyClicks(&editor(), QStringLiteral("s"));
        runAndWaitForFullFrame(*window, [&] { dock().readBufferNow(); });
        QVERIFY2(window->statusArea().problem().startsWith(QStringLiteral("scene.txt:4:1: ")),
                 qPrintable(window->statusArea().problem()));
        QCOMPARE(objectCount(*scene), 0u);
        editor().undo();
        runAndWaitForFullFrame(*window, [&] { dock().readBufferNow(); });
        QVERIFY(window->statusArea().problem().isEmpty());
        QCOMPARE(objectCount(*scene), 1u);
    }

    // Only the typed characters differ in the file, and the watcher takes the
    // window's own write for what it is: no reload.
    void saveKeepsEveryByteTheUserDidNotChange() {
        openScene(ODD_BYTES);
        showDock();
        typeAt(positionOf(ODD_BYTES, "2 (0.8") + 1, QStringLiteral(".5"));
        QVERIFY(dock().hasUnsavedEdits());
        // The edit is drawn first: while its frame is drawn, opening is refused.
        runAndWaitForFullFrame(*window, [&] { dock().readBufferNow(); });
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        waitForWatcher([&] { QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier); });
        QByteArray expected = ODD_BYTES;
        expected.replace("2 (0.8", "2.5 (0.8");
        QCOMPARE(readFile(scenePath), expected);
        QVERIFY(!dock().hasUnsavedEdits());
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(saveChooserCalls, 0);
        // Opened again, the text is the file's, byte for byte.
        QVERIFY(window->openSceneFile(scenePath));
        QCOMPARE(dock().text(), expected);
    }

    void unsavedEditsSurviveAnOutsideChange_data() {
        QTest::addColumn<bool>("reload"); // the bar's choice
        QTest::newRow("Keep mine") << false;
        QTest::newRow("Reload from disk") << true;
    }

    void unsavedEditsSurviveAnOutsideChange() {
        QFETCH(bool, reload);
        openScene(EVERY_KIND);
        showDock();
        typeAt(positionOf(EVERY_KIND, "# between") + 1, QStringLiteral(" mine"));
        const QByteArray mine = dock().text();
        QVERIFY(mine.contains("# mine between"));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        const QByteArray disk = ODD_BYTES;
        waitForWatcher([&] { writeFile(scenePath, disk); });
        QCOMPARE(dock().text(), mine);
        QVERIFY(dock().hasUnsavedEdits());
        QVERIFY(dock().diskChangeBar().isVisible());
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(objectCount(*scene), 5u);
        if (reload) {
            QTest::mouseClick(&dock().diskChangeBar().reloadButton(), Qt::LeftButton);
            QCOMPARE(dock().text(), disk);
            QCOMPARE(reloaded.count(), 1);
            QCOMPARE(objectCount(*scene), 1u);
        } else {
            QTest::mouseClick(&dock().diskChangeBar().keepButton(), Qt::LeftButton);
            QCOMPARE(dock().text(), mine);
            QVERIFY(dock().hasUnsavedEdits());
            QCOMPARE(reloaded.count(), 0);
        }
        QVERIFY(!dock().diskChangeBar().isVisible());
        QCOMPARE(readFile(scenePath), disk);
    }

    // Closing the window or opening another scene with unsaved edits asks first.
    void leavingUnsavedEditsAsks_data() {
        QTest::addColumn<bool>("close"); // else open another scene
        QTest::addColumn<int>("choice");
        for (const bool close : {true, false}) {
            const char* way = close ? "close" : "open";
            QTest::addRow("%s, save", way) << close << int(Choice::Save);
            QTest::addRow("%s, discard", way) << close << int(Choice::Discard);
            QTest::addRow("%s, cancel", way) << close << int(Choice::Cancel);
        }
    }

    void leavingUnsavedEditsAsks() {
        QFETCH(bool, close);
        QFETCH(int, choice);
        openScene(EVERY_KIND);
        showDock();
        typeAt(positionOf(EVERY_KIND, "# between") + 1, QStringLiteral(" mine"));
        const QByteArray mine = dock().text();
        const QString other = folder->filePath(QStringLiteral("other.txt"));
        writeFile(other, ODD_BYTES);
        answers = {Choice(choice)};
        const bool left = close ? window->close() : window->openSceneFile(other);
        QCOMPARE(prompts, 1);
        QCOMPARE(left, Choice(choice) != Choice::Cancel);
        QCOMPARE(readFile(scenePath), Choice(choice) == Choice::Save ? mine : EVERY_KIND);
        QCOMPARE(window->isVisible(), !close || !left);
        if (!left) {
            QCOMPARE(dock().text(), mine);
            QCOMPARE(window->scenePath(), scenePath);
        } else if (!close) {
            QCOMPARE(dock().text(), ODD_BYTES);
            QCOMPARE(window->scenePath(), other);
        }
    }

    // q with unsaved edits asks; Cancel leaves the program running.
    void quitWithUnsavedEditsAsksAndCancelKeepsTheWindow() {
        openScene(EVERY_KIND);
        showDock();
        typeAt(positionOf(EVERY_KIND, "# between") + 1, QStringLiteral(" mine"));
        answers = {Choice::Cancel};
        // A quit that went ahead ends the loop with 0 before the queued exit with 7.
        const int exitCode = runWithScript(*window, [&] {
            QTest::keyClick(&canvas(), 'q');
            QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        });
        QCOMPARE(prompts, 1);
        QCOMPARE(exitCode, 7);
        QVERIFY(window->isVisible());
        QVERIFY(dock().hasUnsavedEdits());
    }

    // Save Scene never writes over a model: its text goes to a chosen scene file,
    // which is the open scene from then on.
    void saveOnAModelAsksForASceneFile() {
        const QString model = folder->filePath(QStringLiteral("triangle.obj"));
        const QByteArray modelBytes = "v -1 -1 -5\nv 1 -1 -5\nv 0 1 -5\nf 1 2 3\n";
        writeFile(model, modelBytes);
        QVERIFY(window->openSceneFile(model));
        showDock();
        QVERIFY(dock().fromModel());
        QVERIFY(dock().text().contains("Polygon"));
        QTextCursor(editor().document()).insertText(QStringLiteral("# from a triangle\n"));
        const QByteArray text = dock().text();
        // Cancelled: nothing written anywhere.
        QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saveChooserCalls, 1);
        QVERIFY(dock().hasUnsavedEdits());
        saveTarget = folder->filePath(QStringLiteral("triangle.txt"));
        QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saveChooserCalls, 2);
        QCOMPARE(readFile(model), modelBytes);
        QCOMPARE(readFile(*saveTarget), text);
        QCOMPARE(window->scenePath(), QFileInfo(*saveTarget).absoluteFilePath());
        QVERIFY(!dock().hasUnsavedEdits());
        QVERIFY(!dock().fromModel());
    }
};

QTEST_MAIN(SceneEditingTest)
#include "scene_editing_test.moc"
