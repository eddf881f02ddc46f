// The picture and the scene as files: saving the fitted picture as PNG or PPM,
// or its linear colours as PFM or OpenEXR, through the save dialog, failed saves that keep the old
// file, the command line and scenes dropped on the window.
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

#include "app/canvas.h"
#include "app/command_line.h"
#include "app/picture_dialog.h"
#include "app_test_support.h"
#include "scene_files.h"

using namespace rt;
using namespace rt::test;

// The stub chooser returns pictureFile, and pictureChooserCalls counts how often a save asked for
// a file name.
class PictureFileTest : public QObject, WindowFixture {
    Q_OBJECT

    std::optional<QString> pictureFile;
    int pictureChooserCalls = 0;
    QTemporaryDir folder;

    // Adds a sphere, presses the mode key and waits for one finished frame, so the tests that
    // follow have a picture to save.
    void renderFacingSphere(char key) {
        addFacingSphere(*scene);
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), key);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    }

private slots:
    void init() {
        createWindow();
        // Qt Test reuses one object for every test function, so the counter and the chosen file
        // are reset here.
        pictureChooserCalls = 0;
        pictureFile.reset();
        window->setSceneFileChooser([](QWidget*) { return std::optional<QString>(); });
        // The stub returns the chosen file only when the owner passed is the main window; any
        // other owner gets nullopt, and nothing is saved.
        window->setPictureFileChooser([this](QWidget* owner) {
            ++pictureChooserCalls;
            return owner == window.get() ? pictureFile : std::nullopt;
        });
        QVERIFY(showWindow());
    }

    void cleanup() { destroyWindow(); }

    void savesTheFittedPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("PNG by s") << "sphere.png" << true;
        QTest::newRow("PPM by the menu") << "sphere.ppm" << false;
        QTest::newRow("upper-case PNG") << "SPHERE.PNG" << true;
    }

    void savesTheFittedPicture() {
        QFETCH(QString, name);
        QFETCH(bool, byKey);
        renderFacingSphere('n');
        pictureFile = folder.filePath(name);
        if (byKey) {
            QTest::keyClick(window.get(), 's');
        } else {
            window->menuAction(SAVE_PICTURE_COMMAND)->trigger();
        }
        QCOMPARE(pictureChooserCalls, 1);
        const QImage saved(*pictureFile);
        QVERIFY(!saved.isNull());
        const QSize client = window->canvas().size();
        // The saved picture is square, sized to the shorter side of the canvas; for a 160 x 120
        // canvas that gives side = 120.
        const int side = std::min(client.width(), client.height());
        QCOMPARE(saved.size(), QSize(side, side)); // the picture, not the black margin
        const Picture picture = pictureOf(*window);
        // The saved file must match the window picture's top-left side x side pixels exactly.
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const std::uint32_t pixel = picture.at(x, y);
                QCOMPARE(saved.pixel(x, y), qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel)));
            }
        }
        QCOMPARE(window->statusText(), QStringLiteral("Saved %1 (%2x%2)").arg(name).arg(side));
        // No temporary file is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // Removing the file keeps the next row's directory listing down to its own file.
        QFile::remove(*pictureFile);
    }

    // The colours before packing: packed again they give the window's pixels, but
    // where rounding to a float crossed a step of the 8-bit scale.
    void savesTheLinearColours() {
        renderFacingSphere('r');
        pictureFile = folder.filePath(QStringLiteral("sphere.pfm"));
        QTest::keyClick(window.get(), 's');
        const QByteArray pfm = readFile(*pictureFile);
        const QSize client = window->canvas().size();
        const int side = std::min(client.width(), client.height());
        // In a PFM header, "PF" marks three channels, followed by width and height; the negative
        // scale -1.0 marks little-endian floats.
        const QByteArray header = QStringLiteral("PF\n%1 %1\n-1.0\n").arg(side).toLatin1();
        QVERIFY(pfm.startsWith(header));
        // The size is side x side pixels times 3 channels times 4 bytes per float; at side 120
        // that is 172800 bytes after the header.
        QCOMPARE(pfm.size(), header.size() + side * side * 3 * 4);
        const Picture picture = pictureOf(*window);
        int offByOne = 0;
        for (int y = 0; y < side; ++y) {
            // PFM stores rows from bottom to top, so window row y is file row side-1-y, each 12
            // bytes per pixel wide.
            const char* row = pfm.constData() + header.size() + (side - 1 - y) * side * 12;
            for (int x = 0; x < side; ++x) {
                const std::uint32_t pixel = picture.at(x, y);
                const int expected[3] = {redOf(pixel), greenOf(pixel), blueOf(pixel)};
                for (int c = 0; c < 3; ++c) {
                    float colour = 0;
                    std::memcpy(&colour, row + (x * 3 + c) * 4, 4); // little-endian machines
                    const int packed = static_cast<int>(packChannel(colour));
                    // Each packed channel may differ from the window's value by at most one step.
                    QVERIFY2(std::abs(packed - expected[c]) <= 1, qPrintable(QString::number(x)));
                    offByOne += packed != expected[c];
                }
            }
        }
        // At most 0.5% of the channel values may differ by one; at side 120 that is 43200 / 200 =
        // 216.
        QVERIFY2(offByOne <= side * side * 3 / 200, qPrintable(QString::number(offByOne)));

        pictureFile = folder.filePath(QStringLiteral("sphere.exr"));
        QTest::keyClick(window.get(), 's');
        // For OpenEXR only the leading four bytes and the status text are checked, not the pixels.
        QVERIFY(readFile(*pictureFile).startsWith(QByteArray("\x76\x2f\x31\x01", 4)));
        QCOMPARE(window->statusText(), QStringLiteral("Saved sphere.exr (%1x%1)").arg(side));
    }

    // Each failure says why in the status bar and leaves the file there as it was.
    void aFailedSaveKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rendered");
        QTest::addColumn<QString>("reason");
        // The reason strings are matched as substrings of the status text, after the "Cannot save
        // <name>: " prefix.
        QTest::newRow("no picture yet") << "old.png" << false << "there is no picture yet";
        QTest::newRow("unknown format")
            << "old.jpg" << true << "must end in .png, .ppm, .pfm or .exr";
        QTest::newRow("a folder") << "folder.png" << true << "is a directory";
        QTest::newRow("no such folder") << "missing/old.png" << true << "cannot create a file";
    }

    void aFailedSaveKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(bool, rendered);
        QFETCH(QString, reason);
        // The directory is made for every row, so the "a folder" row finds folder.png already
        // there as a directory; mkpath also succeeds when it already exists.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("folder.png")));
        const QString path = folder.filePath(name);
        // Only the rows whose path can hold an ordinary file get an old file to protect.
        const bool existed =
            !name.startsWith(QStringLiteral("missing/")) && name != QStringLiteral("folder.png");
        if (existed) {
            writeFile(path, "the old picture");
        }
        if (rendered) {
            renderFacingSphere('d');
        }
        pictureFile = path;
        QTest::keyClick(window.get(), 's');
        // The chooser is asked even when there is no picture yet, so the check for a picture comes
        // after the file is chosen.
        QCOMPARE(pictureChooserCalls, 1);
        // fileName drops "missing/", so the message names only the file itself.
        QVERIFY2(window->statusText().startsWith(
                     QStringLiteral("Cannot save %1: ").arg(QFileInfo(name).fileName())),
                 qPrintable(window->statusText()));
        QVERIFY2(window->statusText().contains(reason), qPrintable(window->statusText()));
        if (existed) {
            QCOMPARE(readFile(path), QByteArray("the old picture"));
        }
        // The filter matches file names that contain ".old", so no leftover copy of the old file
        // may remain after a failed save.
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::Hidden | QDir::Files)
                     .filter(QStringLiteral(".old")),
                 QStringList());
    }

    void saveIsRefusedWhileRendering() {
        makeLitWallScene(*scene, SLOW_BALLAST);
        QTest::keyClick(window.get(), 'r');
        // While a frame is drawn, the menu entry, both save keys and runCommand must all stop
        // before reaching the chooser.
        QVERIFY(!window->menuAction(SAVE_PICTURE_COMMAND)->isEnabled());
        QTest::keyClick(window.get(), 's');
        QTest::keyClick(window.get(), 'S');
        window->runCommand(SAVE_PICTURE_COMMAND);
        QCOMPARE(pictureChooserCalls, 0);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->menuAction(SAVE_PICTURE_COMMAND)->isEnabled());
        pictureFile = folder.filePath(QStringLiteral("stopped.ppm"));
        // After Escape the upper-case key also saves, and it writes the part of the frame drawn
        // before the stop.
        QTest::keyClick(window.get(), 'S');
        QCOMPARE(pictureChooserCalls, 1);
        QVERIFY(QFile::exists(*pictureFile)); // the part drawn before the stop
    }

    void pictureDialogOffersEveryFormat() {
        QFileDialog dialog;
        configurePictureDialog(dialog);
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("png"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Save Picture As"));
        const std::pair<QString, QString> formats[] = {
            {QStringLiteral("PNG Pictures (*.png)"), QStringLiteral("png")},
            {QStringLiteral("PPM Pictures (*.ppm)"), QStringLiteral("ppm")},
            {QStringLiteral("PFM Pictures (*.pfm)"), QStringLiteral("pfm")},
            {QStringLiteral("OpenEXR Pictures (*.exr)"), QStringLiteral("exr")},
        };
        QStringList filters;
        for (const auto& [filter, suffix] : formats) {
            filters.append(filter);
        }
        QCOMPARE(dialog.nameFilters(), filters);
        // The suffix follows each filter the user picks, back to PNG too.
        for (const auto& [filter, suffix] : {formats[3], formats[1], formats[2], formats[0]}) {
            dialog.selectNameFilter(filter);
            // selectNameFilter does not emit filterSelected by itself, so the signal is emitted
            // here to stand for the user's choice.
            emit dialog.filterSelected(filter);
            QCOMPARE(dialog.defaultSuffix(), suffix);
        }
    }

    void commandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        // Zero in this column means the option is absent; a given zero makes the command line
        // invalid instead.
        QTest::addColumn<int>("threads"); // 0: not given
        QTest::addColumn<QString>("scene");
        QTest::newRow("nothing") << QStringList{} << true << 0 << "";
        QTest::newRow("a scene") << QStringList{"glass.txt"} << true << 0 << "glass.txt";
        QTest::newRow("threads and a scene")
            << QStringList{"--threads", "1", "a b.txt"} << true << 1 << "a b.txt";
        QTest::newRow("threads=") << QStringList{"--threads=3"} << true << 3 << "";
        QTest::newRow("zero threads") << QStringList{"--threads", "0"} << false << 0 << "";
        QTest::newRow("threads not a number") << QStringList{"--threads", "x"} << false << 0 << "";
        QTest::newRow("two scenes") << QStringList{"a.txt", "b.txt"} << false << 0 << "";
        QTest::newRow("unknown option") << QStringList{"--fast"} << false << 0 << "";
    }

    void commandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(int, threads);
        QFETCH(QString, scene);
        // The parser expects the program name first, as in argv.
        arguments.prepend(QStringLiteral("raytracer"));
        const std::optional<AppCommandLine> line = parseAppCommandLine(arguments);
        QCOMPARE(line.has_value(), valid);
        if (line) {
            // value_or(0) maps an absent thread count to the 0 used in the data rows.
            QCOMPARE(line->threads.value_or(0), threads);
            QCOMPARE(line->scene, scene);
        }
    }

    // A dropped scene file opens as Open would; not while rendering.
    void droppingASceneFileOpensIt() {
        const QString path = folder.filePath(QStringLiteral("dropped.txt"));
        writeFile(path, "Light(1,2,3) (1,1,1) 0\nSphere(0,0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\n");
        // entered reports whether the window accepted the drag, so a refused drop changes nothing.
        const auto drop = [&] { return dropFiles(*window, {path}).entered; };
        makeLitWallScene(*scene, SLOW_BALLAST);
        QTest::keyClick(window.get(), 'r');
        QVERIFY(!drop());
        // The refused drop left the scene alone: it still has the wall plus its ballast shapes.
        QCOMPARE(scene->shapes.size(), std::size_t(1 + SLOW_BALLAST));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(drop());
        QCOMPARE(scene->shapes.size(), std::size_t(1));
        QCOMPARE(window->statusText(), QStringLiteral("dropped.txt: 1 object, 1 light"));
        // Comparing QFileInfo objects makes the check independent of how the two path strings are
        // spelled.
        QCOMPARE(QFileInfo(window->scenePath()), QFileInfo(path));
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around each
// one.
QTEST_MAIN(PictureFileTest)
#include "picture_file_test.moc"
