// Items dropped on the window: scene files open; folders, other kinds of file
// and files that cannot be read are refused with a message, and the open scene,
// its picture and the watch on its file stay as they were.
#include <sys/stat.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/canvas.h"
#include "app_test_support.h"
#include "scene_files.h"

using namespace rt;
using namespace rt::test;

namespace {

const QByteArray ONE_SPHERE = "Light(1,2,3) (1,1,1) 0\nSphere(0,0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\n";
// The same light and a second sphere: a scene that opens from this has two shapes, while the scene
// opened in init has one.
const QByteArray TWO_SPHERES = ONE_SPHERE + "Sphere(2,0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\n";

// How the try at dropping an unreadable file went.
enum Outcome { Refused = 0, Opened = 1, SceneTouched = 2, WrongMessage = 3 };

} // namespace

// Each test function starts with a shown window that has ONE_SPHERE open and a finished normals
// picture.
class SceneDropTest : public QObject, WindowFixture {
    Q_OBJECT

    QTemporaryDir folder;
    // A refused drop must leave this scene open and still watched.
    QString openPath; // the scene open before each drop

private slots:
    void init() {
        createWindow();
        QVERIFY(showWindow());
        openPath = folder.filePath(QStringLiteral("open.txt"));
        writeFile(openPath, ONE_SPHERE);
        QVERIFY(window->openSceneFile(openPath));
        // The spy comes before the key, so the frame's end is not missed. Waiting for it leaves a
        // finished picture for refused drops to keep.
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), 'n');
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    }

    void cleanup() { destroyWindow(); }

    void dropCases_data() {
        // A name ending in "/" is made as a folder; "gone.txt" is never made.
        QTest::addColumn<QStringList>("items"); // made in the folder: "/" ends a folder's name
        QTest::addColumn<QString>("opened");    // empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("scene file") << QStringList{"two.txt"} << "two.txt"
                                    << "two.txt: 2 objects, 1 light";
        QTest::newRow("upper case name") << QStringList{"TWO.TXT"} << "TWO.TXT"
                                         << "TWO.TXT: 2 objects, 1 light";
        QTest::newRow("mixed case name") << QStringList{"Two.Txt"} << "Two.Txt"
                                         << "Two.Txt: 2 objects, 1 light";
        // When one item is of another kind, the scene file after it in the same drop still opens.
        QTest::newRow("another kind first") << QStringList{"photo.png", "two.txt"} << "two.txt"
                                            << "two.txt: 2 objects, 1 light";
        QTest::newRow("another kind")
            << QStringList{"photo.png"} << ""
            << "Cannot open photo.png: not a scene file (*.txt) or a model (*.obj, *.ply)";
        QTest::newRow("no suffix")
            << QStringList{"README"} << ""
            << "Cannot open README: not a scene file (*.txt) or a model (*.obj, *.ply)";
        QTest::newRow("folder") << QStringList{"scenes/"} << ""
                                << "Cannot open scenes: is a folder";
        QTest::newRow("folder named as a scene") << QStringList{"old.txt/"} << ""
                                                 << "Cannot open old.txt: is a folder";
        QTest::newRow("file gone") << QStringList{"gone.txt"} << ""
                                   << "Cannot open gone.txt: No such file or directory";
    }

    void dropCases() {
        QFETCH(QStringList, items);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        QStringList paths;
        for (const QString& item : items) {
            QString path = folder.filePath(item);
            // The slash is dropped, so the path names the folder itself.
            if (item.endsWith(QLatin1Char('/'))) {
                path.chop(1);
                QVERIFY(QDir().mkpath(path));
            } else if (item != QStringLiteral("gone.txt")) {
                writeFile(path, TWO_SPHERES);
            }
            paths.append(path);
        }
        const Picture before = pictureOf(*window);
        // The drop's result must match whether this row expects a scene to open.
        QCOMPARE(dropFiles(*window, paths).both(), !opened.isEmpty());
        QCOMPARE(window->statusText(), message);
        if (!opened.isEmpty()) {
            QCOMPARE(scene->shapes.size(), std::size_t(2));
            QCOMPARE(QFileInfo(window->scenePath()), QFileInfo(folder.filePath(opened)));
            return;
        }
        QCOMPARE(scene->shapes.size(), std::size_t(1));
        // A refused drop neither cleared nor redrew the picture.
        QCOMPARE(pictureOf(*window).pixels, before.pixels);
        // The open scene's file is still the one watched.
        QCOMPARE(QFileInfo(window->scenePath()), QFileInfo(openPath));
        QSignalSpy reloaded(window.get(), &MainWindow::sceneReloaded);
        // Writing two spheres to the old file must start a reload. This shows the watch still
        // follows that file after the refusal.
        writeFile(openPath, TWO_SPHERES);
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
        QCOMPARE(scene->shapes.size(), std::size_t(2));
    }

    void anUnreadableSceneFileIsRefused() {
        const QString path = folder.filePath(QStringLiteral("locked.txt"));
        writeFile(path, TWO_SPHERES);
        // Mode 0 takes every permission away from the file; the call must succeed.
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0), 0);
        // The drop is tried as an ordinary user, because root could read the file despite its
        // mode. The lambda reports the result as an Outcome value.
        const int outcome = runAsUnprivilegedUser([&] {
            if (dropFiles(*window, {path}).both()) {
                return Opened;
            }
            // An open that failed must still not swap the scene or its path.
            if (scene->shapes.size() != 1 ||
                QFileInfo(window->scenePath()) != QFileInfo(openPath)) {
                return SceneTouched;
            }
            return window->statusText() ==
                           QStringLiteral("Cannot open locked.txt: Permission denied")
                       ? Refused
                       : WrongMessage;
        });
        // This value means the test runs as root and no ordinary user could be taken, so the check
        // cannot be made.
        if (outcome == NO_UNPRIVILEGED_USER) {
            QSKIP("running as root, and cannot become an ordinary user");
        }
        QCOMPARE(outcome, int(Refused));
    }
};

QTEST_MAIN(SceneDropTest)
#include "scene_drop_test.moc"
