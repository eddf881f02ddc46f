// Models opened in the window: from the file dialog's second filter, a drop or a
// reload of the model file, imported in memory with the status bar naming the
// polygons and materials; a broken model shows where it broke and leaves nothing.
// File > Save Scene As... writes the open scene as text that reads back the same.
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../scene_bits.h"
#include "app/scene_dialog.h"
#include "app/status_bar.h"
#include "app_test_support.h"
#include "scene/scene_loader.h"
#include "scene_files.h"

using namespace rt;
using namespace rt::test;

namespace {

// Each "f" line names three vertices by 1-based index, so the four vertices give exactly two
// faces, and the status bar is expected to report "2 polygons".
const QByteArray TWO_TRIANGLES = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.25\nf 1 2 3\nf 1 3 4\n";
// Adds a fifth vertex and a third face on vertices 4, 3 and 5, so a reload grows the scene from
// three shapes to four.
const QByteArray THREE_TRIANGLES = TWO_TRIANGLES + "v 0 2 0\nf 4 3 5\n";
// One triangle whose vertices are pure red, green and blue; each channel is 255 at one vertex in
// three, so the single material is expected to be 255/3/255 = 1/3 in every channel.
const QByteArray COLOURED_PLY = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                "property float y\nproperty float z\nproperty uchar red\n"
                                "property uchar green\nproperty uchar blue\nelement face 1\n"
                                "property list uchar int vertex_indices\nend_header\n"
                                "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n3 0 1 2\n";

} // namespace

// The temporary folder lives as long as the test object, so later test functions overwrite
// square.obj in it rather than starting from an empty folder.
class ModelOpenTest : public QObject, WindowFixture {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    // Save Camera to Scene never writes a camera record into a model file.
    void saveCameraLeavesAModelAlone() {
        const QString path = folder.filePath(QStringLiteral("square.obj"));
        writeFile(path, TWO_TRIANGLES);
        QVERIFY(window->openSceneFile(path));
        QTest::keyClick(window.get(), Qt::Key_Left);
        QTest::keyClick(window.get(), 'c');
        QVERIFY2(window->statusText().startsWith(QStringLiteral("square.obj is a model")),
                 qPrintable(window->statusText()));
        // Reading the file whole and comparing it byte for byte with TWO_TRIANGLES catches any
        // appended or rewritten line, not only a camera record.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), TWO_TRIANGLES);
    }

    // Qt Test runs init before every test function and cleanup after it, so each test starts from
    // a freshly created and shown window.
    void init() {
        createWindow();
        QVERIFY(showWindow());
    }

    void cleanup() { destroyWindow(); }

    void theOpenDialogOffersModelsSecond() {
        QFileDialog dialog;
        configureSceneDialog(dialog);
        // value(1) yields an empty string when there are fewer than two filters, so a missing
        // second filter fails the comparison instead of reading out of range.
        QCOMPARE(dialog.nameFilters().value(1), QStringLiteral("Models (*.obj *.ply)"));
    }

    void aModelOpensRendersAndReloads() {
        const QString path = folder.filePath(QStringLiteral("square.obj"));
        writeFile(path, TWO_TRIANGLES);
        QVERIFY(window->openSceneFile(path));
        QCOMPARE(window->statusText(), QStringLiteral("square.obj: 2 polygons, 1 material"));
        QVERIFY(window->statusArea().problem().isEmpty());
        // The two faces plus one more shape make three, so opening a model adds a floor beside its
        // polygons.
        QCOMPARE(scene->shapes.size(), std::size_t(3)); // the floor and the two triangles
        // An OBJ file holds no lights, yet two are expected, so the lights come from opening the
        // model, not from the file.
        QCOMPARE(lightCount(*scene), 2u);

        // The spy must exist before the key press, or a frame that ends quickly would not be
        // counted.
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'n');
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);

        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        // Nothing is called to reload: rewriting the open file is what must trigger sceneReloaded.
        writeFile(path, THREE_TRIANGLES);
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
        QCOMPARE(scene->shapes.size(), std::size_t(4));
        // The spy from the first frame still counts, so reaching 2 means exactly one further frame
        // after the reload.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 60000); // rendered again, as scenes are
    }

    void aDroppedModelOpens() {
        // The upper-case .PLY suffix checks that the model type is recognised whatever the case of
        // the extension.
        const QString path = folder.filePath(QStringLiteral("Painted.PLY"));
        writeFile(path, COLOURED_PLY);
        QVERIFY(dropFiles(*window, {path}).both());
        QCOMPARE(window->statusText(), QStringLiteral("Painted.PLY: 1 polygon, 1 material"));
        QCOMPARE(materialAt(*scene, 1).colour, (Vector3{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}));
    }

    void theOpenSceneSavesAsTextThatReadsBackTheSame() {
        const QString model = folder.filePath(QStringLiteral("square.obj"));
        writeFile(model, TWO_TRIANGLES);
        QVERIFY(window->openSceneFile(model));
        const QString saved = folder.filePath(QStringLiteral("square.txt"));
        int chooserCalls = 0;
        window->setSceneSaveChooser([&](QWidget*) {
            ++chooserCalls;
            return std::optional<QString>(saved);
        });
        // Triggering the menu action goes through the same path as the user's menu; the chooser
        // stub stands in for the save dialog and is expected to be asked once.
        window->menuAction(SAVE_SCENE_COMMAND)->trigger();
        QCOMPARE(chooserCalls, 1);
        QCOMPARE(window->statusText(), QStringLiteral("Saved square.txt"));
        Scene reread;
        // encodeName gives the path in the local 8-bit file-name encoding that the loader's
        // std::string expects.
        const LoadReport report = loadSceneFile(QFile::encodeName(saved).toStdString(), reread);
        QVERIFY(report.clean());
        // firstDifference yields an empty string when the two scenes match, and otherwise its text
        // appears in the failure message.
        QCOMPARE(QString::fromStdString(
                     test::firstDifference(test::sceneBits(reread), test::sceneBits(*scene))),
                 QString());

        // A folder that does not exist: nothing written, and the reason shown.
        const QString nowhere = folder.filePath(QStringLiteral("missing/scene.txt"));
        window->setSceneSaveChooser([&](QWidget*) { return std::optional<QString>(nowhere); });
        // runCommand is the second way into the same command, so both the menu action and the
        // command path are checked.
        window->runCommand(SAVE_SCENE_COMMAND);
        QVERIFY(window->statusText().startsWith(QStringLiteral("Cannot save scene.txt: ")));
        QVERIFY(!QFile::exists(nowhere));
    }

    void aBrokenModelSaysWhereAndLeavesNothing() {
        const QString good = folder.filePath(QStringLiteral("square.obj"));
        writeFile(good, TWO_TRIANGLES);
        QVERIFY(window->openSceneFile(good));
        const QString bad = folder.filePath(QStringLiteral("bad.obj"));
        writeFile(bad, "v 0 0 0\nv 1 0 0\nf 1 2 9\n");
        // openSceneFile still returns true for a file with errors; the failure is reported through
        // the status area instead.
        QVERIFY(window->openSceneFile(bad));
        const QString message =
            QStringLiteral("bad.obj:3: error: face index 9 out of range (the file has 2 vertices)");
        QCOMPARE(window->statusArea().problem(), message);
        // The scene is empty afterwards, not the earlier square, so a failed load clears the scene
        // rather than keeping the old one.
        QCOMPARE(scene->shapes.size(), std::size_t(0));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because Q_OBJECT is declared in this source file.
QTEST_MAIN(ModelOpenTest)
#include "model_open_test.moc"
