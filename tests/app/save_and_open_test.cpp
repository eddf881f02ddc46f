// Save and Open around their dialogs: a frame started while a dialog is open is
// never saved and blocks an open with a reason, the suggested picture names, the
// file names that look like format fields, and the dialogs' shared tail.
#include <QDir>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/chosen_file.h"
#include "app/picture_dialog.h"
#include "app/scene_dialog.h"
#include "app_test_support.h"
#include "scene_files.h"

using namespace rt;
using namespace rt::test;

namespace {

// One light and one sphere: opening this reports "1 object, 1 light", as a later row expects.
const QByteArray ONE_SPHERE = "Light(1,2,3) (1,1,1) 0\nSphere(0,0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\n";

} // namespace

// This class builds its own scene, options and window. The file choosers are replaced by lambdas
// that return the preset answers below.
class SaveAndOpenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;
    std::unique_ptr<RenderOptions> options;
    // The window is built over *scene and *options and is declared after them, so it is destroyed
    // before them.
    std::unique_ptr<MainWindow> window;
    // This is made once for the whole test object, not in init, so files written by earlier test
    // functions stay in it.
    QTemporaryDir folder;
    // This is what the picture chooser returns; an empty value stands for a cancelled dialog.
    std::optional<QString> pictureFile;
    std::optional<QString> sceneFile;
    QString suggestion;                // what the window suggested when Save asked
    // It is reset to nothing in init, so only the tests that set it run anything while a dialog is
    // open.
    std::function<void()> whileAsking; // what happens while a dialog is open

    void waitForFrame(char key) {
        // The spy is made before the key, so a frame that ends at once is still counted.
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), key);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    }

    // A reload while a dialog is open starts a slow frame, as this does.
    void startSlowFrame() {
        makeLitWallScene(*scene, SLOW_BALLAST);
        window->runCommand(RENDER_COMMAND);
    }

private slots:
    void init() {
        scene = std::make_unique<Scene>();
        options = std::make_unique<RenderOptions>();
        window = std::make_unique<MainWindow>(*scene, *options);
        pictureFile.reset();
        sceneFile.reset();
        suggestion.clear();
        whileAsking = nullptr;
        // Runs the hook first, as if it happened while the dialog was open, and only then hands
        // the answer to the window.
        const auto ask = [this](const std::optional<QString>& answer) {
            if (whileAsking) {
                whileAsking();
            }
            return answer;
        };
        window->setSceneFileChooser([this, ask](QWidget*) { return ask(sceneFile); });
        window->setPictureFileChooser([this, ask](QWidget*) {
            // The suggestion is read at the moment Save asks, before the hook can change the
            // window's state.
            suggestion = window->suggestedPicturePath();
            return ask(pictureFile);
        });
        window->show();
        // Keys sent before the window is exposed could be lost.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    void aFrameStartedDuringTheSaveDialogIsNotSaved() {
        addFacingSphere(*scene);
        waitForFrame('n');
        pictureFile = folder.filePath(QStringLiteral("old.png"));
        writeFile(*pictureFile, "the old picture");
        // The slow frame starts between the dialog and the write, so the save must find the window
        // busy.
        whileAsking = [this] { startSlowFrame(); };
        QTest::keyClick(window.get(), 's');
        // The save did not wait for the frame or stop it.
        QVERIFY(window->busy());
        QCOMPARE(window->statusText(),
                 QStringLiteral("A frame is being drawn; old.png was not saved"));
        QCOMPARE(readFile(*pictureFile), QByteArray("the old picture"));
        // Hidden files are listed too, so no temporary file left by a half-done save goes unseen.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("old.png")});
        // Stops the slow frame before the test function ends.
        QTest::keyClick(window.get(), Qt::Key_Escape);
    }

    void aFrameStartedDuringTheOpenDialogBlocksTheOpenWithAReason() {
        sceneFile = folder.filePath(QStringLiteral("next.txt"));
        writeFile(*sceneFile, ONE_SPHERE);
        whileAsking = [this] { startSlowFrame(); };
        QTest::keyClick(window.get(), 'o');
        QVERIFY(window->busy());
        QCOMPARE(window->statusText(),
                 QStringLiteral("A frame is being drawn; next.txt was not opened"));
        // The slow wall scene from the hook is still the scene: one wall and SLOW_BALLAST more
        // shapes.
        QCOMPARE(scene->shapes.size(), std::size_t(1 + SLOW_BALLAST));
        // No path was taken over from the refused file.
        QVERIFY(window->scenePath().isEmpty());
        QTest::keyClick(window.get(), Qt::Key_Escape);
    }

    void saveSuggestsANameAfterTheSceneAndTheMode_data() {
        // An empty name means nothing is opened, so the suggestion falls back to the current
        // folder.
        QTest::addColumn<QString>("sceneName"); // empty: no scene opened
        // The key 0 means no frame was drawn, and the name then carries the preview mode.
        QTest::addColumn<char>("key");          // 0: nothing rendered yet
        QTest::addColumn<QString>("suggested"); // in the scene's folder, or the current one
        // The rows show that only the last suffix is dropped ("my.glass.txt" gives
        // "my.glass-preview.png") and that a blank in the name is kept.
        QTest::newRow("nothing yet") << "" << '\0' << "picture-preview.png";
        QTest::newRow("no scene, depth") << "" << 'd' << "picture-depth.png";
        QTest::newRow("normals") << "glass.txt" << 'n' << "glass-normals.png";
        QTest::newRow("render") << "a b.txt" << 'r' << "a b-render.png";
        QTest::newRow("preview, dotted name") << "my.glass.txt" << 'p' << "my.glass-preview.png";
    }

    void saveSuggestsANameAfterTheSceneAndTheMode() {
        QFETCH(QString, sceneName);
        QFETCH(char, key);
        QFETCH(QString, suggested);
        QDir expectedFolder = QDir::current();
        if (!sceneName.isEmpty()) {
            QVERIFY(folder.isValid());
            // A subfolder keeps the scene's folder apart from both the temporary folder itself and
            // the current folder.
            QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("scenes")));
            expectedFolder = QDir(folder.filePath(QStringLiteral("scenes")));
            const QString path = expectedFolder.filePath(sceneName);
            writeFile(path, ONE_SPHERE);
            QVERIFY(window->openSceneFile(path));
        }
        if (key != '\0') {
            waitForFrame(key);
        }
        QTest::keyClick(window.get(), 's');
        // The suggestion is compared as an absolute path, so a relative one fails.
        QCOMPARE(suggestion, expectedFolder.absoluteFilePath(suggested));
    }

    void theSaveDialogStartsAtTheSuggestion() {
        const QString path = folder.filePath(QStringLiteral("glass-render.png"));
        QFileDialog dialog;
        configurePictureDialog(dialog, path);
        // The folders are compared through QFileInfo rather than as strings.
        QCOMPARE(QFileInfo(dialog.directory().absolutePath()), QFileInfo(folder.path()));
        QCOMPARE(dialog.selectedFiles(), QStringList{path});
    }

    // Names with %1 or %2 in them are reported as they are, not filled in.
    void fileNamesAreReportedAsTheyAre_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sceneText"); // empty: the picture is saved as `name`
        QTest::addColumn<QString>("status");       // the status bar's text, or its start
        QTest::addColumn<bool>("problem");         // looked for in the problem's place
        // Each name holds %1, %2 or %3, which would be replaced if the name were ever used as a
        // QString::arg format.
        QTest::newRow("saved") << "shot%2.png" << QByteArray() << "Saved shot%2.png (" << false;
        QTest::newRow("saved, both fields")
            << "%1%2%3.ppm" << QByteArray() << "Saved %1%2%3.ppm (" << false;
        QTest::newRow("opened") << "scene%1%2.txt" << ONE_SPHERE
                                << "scene%1%2.txt: 1 object, 1 light" << false;
        QTest::newRow("load problem")
            << "bad%2%1.txt" << QByteArray("Sphere(0,0,-5) x") << "bad%2%1.txt:1:" << true;
    }

    void fileNamesAreReportedAsTheyAre() {
        QFETCH(QString, name);
        QFETCH(QByteArray, sceneText);
        QFETCH(QString, status);
        QFETCH(bool, problem);
        const QString path = folder.filePath(name);
        // An empty scene text means this row saves a picture instead of opening a scene.
        if (sceneText.isEmpty()) {
            addFacingSphere(*scene);
            waitForFrame('p');
            pictureFile = path;
            QTest::keyClick(window.get(), 's');
            QVERIFY(QFile::exists(path));
        } else {
            writeFile(path, sceneText);
            sceneFile = path;
            QTest::keyClick(window.get(), 'o');
        }
        // A load problem is shown in the status area's problem slot, not in its plain text.
        const QString shown = problem ? window->statusArea().problem() : window->statusText();
        QVERIFY2(shown.startsWith(status), qPrintable(shown));
    }

    // The Open and Save dialogs end alike: the file chosen, or nothing when cancelled.
    void aDialogGivesTheChosenFileOrNothing() {
        const QString path = folder.filePath(QStringLiteral("chosen.txt"));
        writeFile(path, ONE_SPHERE);
        QFileDialog dialog;
        configureSceneDialog(dialog);
        dialog.setDirectory(folder.path());
        // The timer fires only once chosenFile has started the dialog's own event loop; with the
        // dialog as context, it is dropped if the dialog is gone.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept(); // as the Open button does
        });
        QCOMPARE(chosenFile(dialog), std::optional<QString>(path));
        // The same dialog is run a second time, now rejected, and must give nothing.
        QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
        QCOMPARE(chosenFile(dialog), std::optional<QString>());
    }
};

QTEST_MAIN(SaveAndOpenTest)
#include "save_and_open_test.moc"
