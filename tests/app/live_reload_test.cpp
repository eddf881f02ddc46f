// Live reload: a scene file saved with new content, in place or by a rename over
// it, is read anew and rendered again in the last mode when a render had been run;
// a touch is not a change; File > Live Reload turns it off; a file that cannot be
// read keeps the scene; hundreds of saves during renders leave the window sound.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/canvas.h"
#include "app_test_support.h"

using namespace rt;
using namespace rt::test;

namespace {

constexpr int STRESS_SAVES = 300;

// A lit sphere and `ballast` spheres far to the side, which slow every pixel.
std::string sceneText(int spheres, int ballast) {
    std::string text = "Light(3,3,3) (1,1,1) 0\n";
    for (int i = 0; i < spheres; ++i) {
        text += "Sphere(" + std::to_string(i) + ",0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\n";
    }
    for (int i = 0; i < ballast; ++i) {
        text += "Sphere(" + std::to_string(1000 + i) + ",1000,0) 0.1 (1,1,1) 0 1 (1,1,1) 1 1\n";
    }
    return text;
}

void writeInPlace(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// As editors save: a new file beside the old one, renamed over it.
void writeByRename(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.parent_path() / ".scene.txt.new";
    writeInPlace(temporary, text);
    std::filesystem::rename(temporary, path);
}

} // namespace

class LiveReloadTest : public QObject, WindowFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    std::filesystem::path scenePath;

    void openScene(const std::string& text) {
        writeInPlace(scenePath, text);
        QVERIFY(window->openSceneFile(QString::fromStdString(scenePath.string())));
    }

private slots:
    void init() {
        createWindow();
        QVERIFY(showWindow());
        folder = std::make_unique<QTemporaryDir>();
        scenePath = std::filesystem::path(folder->path().toStdString()) / "scene.txt";
    }

    void cleanup() {
        destroyWindow();
        folder.reset();
    }

    void aSaveReloadsTheScene_data() {
        QTest::addColumn<bool>("byRename");
        QTest::addColumn<bool>("renderedBefore");
        QTest::newRow("in place, not rendered") << false << false;
        QTest::newRow("by rename, not rendered") << true << false;
        QTest::newRow("in place, rendered") << false << true;
        QTest::newRow("by rename, rendered") << true << true;
    }

    void aSaveReloadsTheScene() {
        QFETCH(bool, byRename);
        QFETCH(bool, renderedBefore);
        openScene(sceneText(1, 0));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        if (renderedBefore) {
            QTest::keyClick(window.get(), 'd');
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        }
        // Twice, so that a rename's new file is watched as well as the old one was.
        for (int save = 1; save <= 2; ++save) {
            (byRename ? writeByRename : writeInPlace)(scenePath, sceneText(1 + save, 0));
            QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), save, 20000);
            QCOMPARE(scene->shapes.size(), std::size_t(1 + save));
            QCOMPARE(window->statusText().startsWith(
                         QStringLiteral("scene.txt: %1 objects, 1 light").arg(1 + save)),
                     !renderedBefore);
            if (renderedBefore) {
                QCOMPARE(started.count(), 1 + save);
                QCOMPARE(window->renderMode(), RenderMode::Depth);
                QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1 + save, 60000);
            }
        }
        if (!renderedBefore) {
            QCOMPARE(started.count(), 0);
        }
        // Another file of the folder changing is no save of the scene.
        writeInPlace(scenePath.parent_path() / "other.txt", "x");
        QTest::qWait(3 * SceneFileWatcher::SETTLE_MS);
        QCOMPARE(reloaded.count(), 2);
    }

    // A file removed and written anew (as some tools save) is found through its
    // folder: the watch on the old file went with it.
    void aFileRemovedAndWrittenAgainIsReloaded() {
        openScene(sceneText(1, 0));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        std::filesystem::remove(scenePath);
        // Long enough for the removal to have been seen on its own; nothing to load then.
        QTest::qWait(4 * SceneFileWatcher::SETTLE_MS);
        QCOMPARE(reloaded.count(), 0);
        writeInPlace(scenePath, sceneText(2, 0));
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
        QCOMPARE(scene->shapes.size(), std::size_t(2));
        // And the new file is watched itself from now on.
        writeInPlace(scenePath, sceneText(3, 0));
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 2, 20000);
        QCOMPARE(scene->shapes.size(), std::size_t(3));
    }

    // A save in the middle of a render stops it, reloads and renders the new scene.
    void aSaveDuringARenderStartsItAgain() {
        openScene(sceneText(1, SLOW_BALLAST));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QTest::keyClick(window.get(), 'r');
        QVERIFY(window->busy());
        writeInPlace(scenePath, sceneText(3, 0));
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
        QCOMPARE(started.count(), 2);
        QCOMPARE(scene->shapes.size(), std::size_t(3));
        // The frame's end gives the menus back once its hook has been delivered.
        QTRY_VERIFY_WITH_TIMEOUT(!window->busy() && menusShowBusy(*window, false), 60000);
    }

    // Opening another scene, or the same one again, waits for a render before a
    // save renders again.
    void openingAgainForgetsTheLastRender() {
        openScene(sceneText(1, 0));
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'n');
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        openScene(sceneText(2, 0));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        writeInPlace(scenePath, sceneText(3, 0));
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
        QCOMPARE(started.count(), 0);
    }

    // A touch or a save of the very bytes that were loaded changes nothing: the
    // running render goes on and is not started again.
    void aSaveWithoutChangesLeavesTheRenderRunning_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("touched") << 0;
        QTest::newRow("same bytes in place") << 1;
        QTest::newRow("same bytes by rename") << 2;
    }

    void aSaveWithoutChangesLeavesTheRenderRunning() {
        QFETCH(int, way);
        const std::string text = sceneText(1, 200);
        openScene(text);
        QSignalSpy handled(&window->sceneReloader(), &SceneReloader::changeHandled);
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'r');
        if (way == 0) {
            std::filesystem::last_write_time(
                scenePath, std::filesystem::last_write_time(scenePath) + std::chrono::seconds(1));
        } else {
            (way == 1 ? writeInPlace : writeByRename)(scenePath, text);
        }
        QTRY_VERIFY_WITH_TIMEOUT(handled.count() > 0, 20000);
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(started.count(), 1);
        // The frame runs to its end, never stopped.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
        QVERIFY2(window->statusText().startsWith(QStringLiteral("Render: ")),
                 qPrintable(window->statusText()));
    }

    // File > Live Reload, on at the start: off, a save is let go; on again, a save
    // made meanwhile is read at once, and without one nothing is.
    void liveReloadCanBeTurnedOffAndOnAgain() {
        openScene(sceneText(1, 0));
        QAction* item = window->menuAction(LIVE_RELOAD_COMMAND);
        QVERIFY(item->isCheckable());
        QVERIFY(item->isChecked());
        QSignalSpy handled(&window->sceneReloader(), &SceneReloader::changeHandled);
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        item->trigger();
        QVERIFY(!item->isChecked());
        writeInPlace(scenePath, sceneText(2, 0));
        QTRY_VERIFY_WITH_TIMEOUT(handled.count() > 0, 20000);
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(scene->shapes.size(), std::size_t(1));
        item->trigger();
        QVERIFY(item->isChecked());
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(scene->shapes.size(), std::size_t(2));
        item->trigger();
        item->trigger();
        QVERIFY(item->isChecked());
        QCOMPARE(reloaded.count(), 1);
    }

    // A folder in place of the file cannot be read: the scene stays and the status
    // bar says why, until the file is back and is read again.
    void aFileReplacedByAFolderKeepsTheScene() {
        openScene(sceneText(2, 0));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        std::filesystem::remove(scenePath);
        std::filesystem::create_directory(scenePath);
        QTRY_VERIFY_WITH_TIMEOUT(window->statusArea().problemVisible(), 20000);
        QCOMPARE(window->statusArea().problem(),
                 QStringLiteral("scene.txt: cannot open: is a folder; the scene holds what was "
                                "loaded before"));
        QCOMPARE(scene->shapes.size(), std::size_t(2));
        QCOMPARE(reloaded.count(), 0);
        std::filesystem::remove(scenePath);
        writeInPlace(scenePath, sceneText(3, 0));
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
        QCOMPARE(scene->shapes.size(), std::size_t(3));
        QVERIFY(!window->statusArea().problemVisible());
    }

    // A file whose permissions were taken away keeps the scene; the status bar
    // says why. Live Reload turned off and on again looks at the file at once.
    void aFileThatCannotBeReadKeepsTheScene() {
        openScene(sceneText(2, 0));
        std::filesystem::permissions(scenePath, std::filesystem::perms::none);
        const int outcome = runAsUnprivilegedUser([&] {
            window->runCommand(LIVE_RELOAD_COMMAND);
            window->runCommand(LIVE_RELOAD_COMMAND);
            if (scene->shapes.size() != 2) {
                return 1;
            }
            return window->statusArea().problem() ==
                           QStringLiteral("scene.txt: cannot open: Permission denied; the scene "
                                          "holds what was loaded before")
                       ? 0
                       : 2;
        });
        if (outcome == NO_UNPRIVILEGED_USER) {
            QSKIP("running as root, and cannot become an ordinary user");
        }
        QCOMPARE(outcome, 0);
    }

    // Saves in quick succession during renders, in place, by rename and cut off half
    // way; each burst is reloaded, and the last complete save is what stays.
    void hundredsOfSavesDuringRenders() {
        // Five spheres: a content none of the saves below repeats, so the first reloads.
        openScene(sceneText(5, 200));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'r');
        for (int i = 0; i < STRESS_SAVES; ++i) {
            const std::string text = sceneText(1 + i % 4, 200);
            const int before = reloaded.count();
            switch (i % 3) {
            case 0:
                writeInPlace(scenePath, text);
                break;
            case 1:
                writeByRename(scenePath, text);
                break;
            default:
                writeInPlace(scenePath, text.substr(0, text.size() / 2)); // half-written
                break;
            }
            if (i % 5 == 0) {
                // Let this save be reloaded before the next one, mid-render.
                QTRY_VERIFY_WITH_TIMEOUT(reloaded.count() > before, 20000);
            }
            QCoreApplication::processEvents();
            QVERIFY(window->renderMode() == RenderMode::Render);
        }
        const int before = reloaded.count();
        writeByRename(scenePath, sceneText(2, 0));
        QTRY_VERIFY_WITH_TIMEOUT(reloaded.count() > before, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->busy(), 120000);
        QCOMPARE(scene->shapes.size(), std::size_t(2));
        QCOMPARE(scene->lights.size(), std::size_t(1));
        QTRY_VERIFY(menusShowBusy(*window, false));
        QVERIFY(ended.count() > 0);
    }
};

QTEST_MAIN(LiveReloadTest)
#include "live_reload_test.moc"
