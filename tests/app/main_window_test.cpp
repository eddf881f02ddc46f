// The main window while no render runs: its start-up state, the menu tree, the
// option switches and radio groups, the keys that do nothing, and opening a scene.
#include <optional>

#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/canvas.h"
#include "app/scene_dialog.h"
#include "app_test_support.h"

using namespace rt;
using namespace rt::test;

namespace {

// One expected menu entry: its text, the identifier kept in the action's data, its check mark and
// whether it is enabled.
struct ExpectedItem {
    const char* text; // nullptr: the separator in place of the column break
    int identifier;
    bool checked;
    bool enabled;
};

// One drop-down of the menu bar, with its entries in order.
struct ExpectedMenu {
    const char* title;
    std::vector<ExpectedItem> items;
};

// The menu tree at start-up, in menu bar order. Stop Rendering is disabled while idle. Live
// Reload, all five options, Hard shadows and anti-aliasing Off start checked.
const std::vector<ExpectedMenu> START_UP_MENUS = {
    {"File",
     {{"Open - o", 100, false, true},
      {"Save Picture As... - s", 120, false, true},
      {"Save Scene - ctrl+s", 150, false, true},
      {"Save Scene As...", 140, false, true},
      {"Live Reload", 130, true, true},
      {nullptr, 0, false, true},
      {"Quit - q", 110, false, true}}},
    {"Render",
     {{"Render - r", 201, false, true},
      {"Preview - p", 200, false, true},
      {"Normals - n", 202, false, true},
      {"Depth - d", 203, false, true},
      {"Stop Rendering - esc", 204, false, false}}},
    {"Shadows", {{"Off", 401, false, true}, {"Hard", 402, true, true}, {"Soft", 403, false, true}}},
    {"Options",
     {{"Specular", 300, true, true},
      {"Ambient", 301, true, true},
      {"Reflection", 302, true, true},
      {"Transmission", 303, true, true},
      {"Attenuation", 304, true, true}}},
    {"Anti-Aliasing",
     {{"Off", 501, true, true}, {"Uniform", 502, false, true}, {"Jittered", 503, false, true}}},
    {"Camera",
     {{"Reset Camera - home", 600, false, true}, {"Save Camera to Scene - c", 601, false, true}}},
    {"View", {{"Scene Text - e", 700, false, true}}},
};

} // namespace

class MainWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    int chooserCalls = 0;
    int pictureChooserCalls = 0;
    // What the fake scene chooser answers; empty stands for Cancel.
    std::optional<QString> chosenFile;

    // itemMarkedUnlikeItsFlag gives the identifier of an item whose check mark differs from its
    // option flag. The message shows that number, or 0 when none differs.
    void verifyMarksMirrorFlags() {
        const std::optional<int> wrong = itemMarkedUnlikeItsFlag(*window, *options);
        QVERIFY2(!wrong, qPrintable(QString::number(wrong.value_or(0))));
    }

private slots:
    void init() {
        createWindow();
        chooserCalls = 0;
        chosenFile.reset();
        // Takes the place of the file dialog, so no real dialog opens during the tests.
        window->setSceneFileChooser([this](QWidget* owner) {
            ++chooserCalls;
            // The dialog belongs to the main window.
            if (owner != window.get()) {
                return std::optional<QString>();
            }
            // Answers with chosenFile only when the dialog is owned by the main window; any other
            // owner gets Cancel.
            return chosenFile;
        });
        pictureChooserCalls = 0;
        // Always cancels; it only counts calls, so tests can see that no key asked for a picture
        // file.
        window->setPictureFileChooser([this](QWidget*) {
            ++pictureChooserCalls;
            return std::optional<QString>();
        });
        // Shown only after both choosers are set, so nothing shown can reach a real dialog.
        QVERIFY(showWindow());
    }

    void cleanup() { destroyWindow(); }

    void startsAsATitledWindowOfItsSizeWithAGreyCanvas() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Ray Tracer by Quillmar"));
        QCOMPARE(window->size(), QSize(400, 445));
        QCOMPARE(window->centralWidget(), &window->canvas());
        // Grabs what the canvas draws. The two corners and the centre must all be grey 128 before
        // anything is rendered.
        const QImage shown = window->canvas().grab().toImage();
        QVERIFY(shown.width() > 300 && shown.height() > 300);
        for (const QPoint p : {QPoint(0, 0), QPoint(shown.width() / 2, shown.height() / 2),
                               QPoint(shown.width() - 1, shown.height() - 1)}) {
            QCOMPARE(shown.pixel(p), QColor(128, 128, 128).rgb());
        }
        QVERIFY(!pictureOf(*window).exists());
    }

    void startsWithTheMenuTreeInOrder() {
        const QList<QAction*> dropDowns = window->menuBar()->actions();
        // Counts are compared first, so the indexing below stays in range.
        QCOMPARE(dropDowns.size(), qsizetype(START_UP_MENUS.size()));
        for (std::size_t m = 0; m < START_UP_MENUS.size(); ++m) {
            const ExpectedMenu& expected = START_UP_MENUS[m];
            QMenu* menu = dropDowns[qsizetype(m)]->menu();
            QVERIFY(menu != nullptr);
            QCOMPARE(dropDowns[qsizetype(m)]->text(), QString::fromLatin1(expected.title));
            const QList<QAction*> items = menu->actions();
            QCOMPARE(items.size(), qsizetype(expected.items.size()));
            for (std::size_t i = 0; i < expected.items.size(); ++i) {
                const ExpectedItem& item = expected.items[i];
                QAction* action = items[qsizetype(i)];
                if (item.text == nullptr) {
                    QVERIFY(action->isSeparator());
                    continue;
                }
                QCOMPARE(action->text(), QString::fromLatin1(item.text));
                QCOMPARE(action->data().toInt(), item.identifier);
                // Looking the identifier up must give back this same action.
                QCOMPARE(window->menuAction(item.identifier), action);
                QCOMPARE(action->isChecked(), item.checked);
                QCOMPARE(action->isEnabled(), item.enabled);
                // Keys go through the window's key events only, never twice.
                QVERIFY(action->shortcut().isEmpty());
            }
        }
        verifyMarksMirrorFlags();
    }

    void optionItemsFlipTheirFlagAndMark_data() {
        QTest::addColumn<int>("identifier");
        QTest::newRow("Specular") << 300;
        QTest::newRow("Ambient") << 301;
        QTest::newRow("Reflection") << 302;
        QTest::newRow("Transmission") << 303;
        QTest::newRow("Attenuation") << 304;
    }

    void optionItemsFlipTheirFlagAndMark() {
        QFETCH(int, identifier);
        // Found by matching the identifier among the option items.
        std::atomic<bool>* flag = nullptr;
        for (const auto& [item, itemFlag] : optionItems(*options)) {
            if (item == identifier) {
                flag = itemFlag;
            }
        }
        // The menu trigger turns the flag off and runCommand turns it back on, so both ways flip
        // the flag.
        window->menuAction(identifier)->trigger();
        QCOMPARE(flag->load(), false);
        verifyMarksMirrorFlags();
        window->runCommand(identifier);
        QCOMPARE(flag->load(), true);
        verifyMarksMirrorFlags();
        // Only the chosen option moved.
        int set = 0;
        for (const auto& [item, itemFlag] : optionItems(*options)) {
            set += itemFlag->load() ? 1 : 0;
        }
        // At start 7 flags are set: the five options, Hard and anti-aliasing Off. The chosen
        // option went off and on again, so the count is still 7.
        QCOMPARE(set, 7);
    }

    void radioGroupsKeepExactlyOneMember_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QList<int>>("checkedAfter");
        // Hard is already chosen, so choosing it again keeps it checked; anti-aliasing Off (501)
        // stays in every shadow row.
        QTest::newRow("Hard again changes nothing") << 402 << QList<int>{402, 501};
        QTest::newRow("Shadows Off") << 401 << QList<int>{401, 501};
        QTest::newRow("Shadows Soft") << 403 << QList<int>{403, 501};
        QTest::newRow("Anti-aliasing Off again changes nothing") << 501 << QList<int>{402, 501};
        QTest::newRow("Jittered clears Off") << 503 << QList<int>{402, 503};
        QTest::newRow("Uniform clears Off") << 502 << QList<int>{402, 502};
    }

    void radioGroupsKeepExactlyOneMember() {
        QFETCH(int, chosen);
        QFETCH(QList<int>, checkedAfter);
        // Through the menu, where Qt would flip a checked item off on its own.
        window->menuAction(chosen)->trigger();
        for (const auto& [identifier, flag] : optionItems(*options)) {
            // Shadows (401 to 403) and anti-aliasing (501 to 503) are the items from 400 up; the
            // five options are left out.
            if (identifier >= 400) {
                QCOMPARE(flag->load(), checkedAfter.contains(identifier));
            }
        }
        verifyMarksMirrorFlags();
    }

    void jitteredAndBackToOff() {
        // Jittered sets its own flag and clears Off.
        window->runCommand(ANTI_ALIAS_JITTERED_COMMAND);
        QVERIFY(options->antiAliasJittered && !options->antiAliasOff);
        // Off clears both other members of its group.
        window->runCommand(ANTI_ALIAS_OFF_COMMAND);
        QVERIFY(options->antiAliasOff && !options->antiAliasJittered && !options->antiAliasUniform);
        verifyMarksMirrorFlags();
    }

    void otherKeysDoNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // Each row is a key, its modifiers and the text the key event carries.
        QTest::newRow("a") << int(Qt::Key_A) << 0 << "a";
        QTest::newRow("w") << int(Qt::Key_W) << 0 << "w";
        QTest::newRow("x") << int(Qt::Key_X) << 0 << "x";
        QTest::newRow("1") << int(Qt::Key_1) << 0 << "1";
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << " ";
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "\r";
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << "";
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "";
        QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << "";
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier) << "\x12";
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << "o";
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << "n";
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << "\x10";
    }

    void otherKeysDoNothing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QSignalSpy started(window.get(), &MainWindow::renderStarted);
        // A key that quit would end the loop with 0 before the script's own exit.
        const int exitCode = runWithScript(*window, [&] {
            // Sent to the window directly, as a real key press would arrive.
            QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
            QApplication::sendEvent(window.get(), &press);
            QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
        });
        // 7 means the loop ended by the script's own timer, not by a key.
        QCOMPARE(exitCode, 7);
        QCOMPARE(started.count(), 0);
        QCOMPARE(chooserCalls, 0);
        QCOMPARE(pictureChooserCalls, 0);
        QVERIFY(!window->busy());
        QVERIFY(!pictureOf(*window).exists());
        QVERIFY(menusShowBusy(*window, false));
        verifyMarksMirrorFlags();
    }

    void escapeWhileIdleDoesNothing() {
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        // Both the key and the command are tried, with no render running.
        window->runCommand(STOP_COMMAND);
        QVERIFY(!window->busy());
        QVERIFY(menusShowBusy(*window, false));
        QVERIFY(!pictureOf(*window).exists());
        QCOMPARE(ended.count(), 0);
    }

    void openKeysAndItemAskForAFile_data() {
        QTest::addColumn<int>("way"); // 0: o, 1: O, 2: the menu item
        QTest::newRow("o") << 0;
        QTest::newRow("O") << 1;
        QTest::newRow("Open - o") << 2;
    }

    void openKeysAndItemAskForAFile() {
        QFETCH(int, way);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("two lights.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One camera, two identical lights and one sphere.
        file.write("Camera(0,0,0) (2,0,0) (0,1,0) (0,0,1)\n"
                   "Light(1,2,3) (1,1,1) 0\nLight(1,2,3) (1,1,1) 0\n"
                   "Sphere(0,0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\n");
        file.close();
        // Three spheres are added beforehand, so one shape after the load shows the scene was
        // replaced, not added to.
        addFacingSphere(*scene);
        addFacingSphere(*scene);
        addFacingSphere(*scene);
        chosenFile = path;
        if (way == 2) {
            window->menuAction(OPEN_COMMAND)->trigger();
        } else {
            QTest::keyClick(window.get(), way == 0 ? 'o' : 'O');
        }
        QCOMPARE(chooserCalls, 1);
        QCOMPARE(scene->shapes.size(), std::size_t(1));
        QCOMPARE(scene->lights.size(), std::size_t(2));
        QCOMPARE(scene->camera.aspectRatio, 2.0);
        // One object is counted without a plural, two lights with one.
        QCOMPARE(window->statusText(), QStringLiteral("two lights.txt: 1 object, 2 lights"));
        // Nothing is rendered or redrawn after a load.
        QVERIFY(!pictureOf(*window).exists());
        QVERIFY(!window->busy());
    }

    void cancellingTheDialogLeavesTheScene() {
        addFacingSphere(*scene);
        addLight(*scene, Light{{1, 1, 1}, {1, 1, 1}, 0});
        // The fake chooser answers with nothing, as Cancel would; the one sphere and one light
        // must stay.
        chosenFile.reset();
        QTest::keyClick(window.get(), 'o');
        QCOMPARE(chooserCalls, 1);
        QCOMPARE(scene->shapes.size(), std::size_t(1));
        QCOMPARE(scene->lights.size(), std::size_t(1));
    }

    // Loaded as far as it reads; the status bar says where and what, and no
    // message box stands in the way.
    void aMalformedFileLoadsAsFarAsItReadsAndSaysWhere() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("broken.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three sphere records; the second breaks at the 'x' in column 16.
        file.write("Sphere(0,0,-5) 1 (1,0,0) 0 1 (1,1,1) 1 1\nSphere(0,0,-5) x\n"
                   "Sphere(0,0,-9) 1 (1,0,0) 0 1 (1,1,1) 1 1\n");
        file.close();
        chosenFile = path;
        QTest::keyClick(window.get(), 'o');
        // Two objects are expected, and the status counts two as well.
        QCOMPARE(scene->shapes.size(), std::size_t(2));
        QCOMPARE(window->statusText(), QStringLiteral("broken.txt: 2 objects, 0 lights"));
        QCOMPARE(window->statusArea().problem(),
                 QStringLiteral("broken.txt:2:16: expected a number; the scene holds what was "
                                "read before it"));
        QVERIFY(window->statusArea().problemVisible());
        // No message box or other window came up.
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            QVERIFY(shown == window.get() || !shown->isVisible());
        }
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void sceneDialogOffersSceneFilesThatExist() {
        QFileDialog dialog;
        // Sets up a fresh dialog the way the scene chooser does, so its filters, mode and suffix
        // can be checked without showing it.
        configureSceneDialog(dialog);
        QCOMPARE(dialog.nameFilters(), (QStringList{QStringLiteral("Vostrel Scene Files (*.txt)"),
                                                    QStringLiteral("Models (*.obj *.ply)")}));
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("txt"));
    }

    // The real dialog, answered by the user: a name typed without ".txt" finds
    // the scene file, and Cancel gives nothing.
    void sceneDialogAnswers() {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("room.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString seenFilter;
        // Zero delay, so this runs once the modal dialog's own event loop is going; the dialog is
        // then the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            seenFilter = dialog->selectedNameFilter();
            dialog->setDirectory(folder.path());
            // Selects "room" without a suffix; the default suffix "txt" makes it room.txt, which
            // exists.
            dialog->selectFile(QStringLiteral("room"));
            static_cast<QDialog*>(dialog)->accept(); // public there, with the checks
        });
        const std::optional<QString> chosen = chooseSceneFile(window.get());
        QCOMPARE(seenFilter, QStringLiteral("Vostrel Scene Files (*.txt)"));
        QVERIFY(chosen.has_value());
        // Canonical paths are compared, so two spellings of the same file still match.
        QCOMPARE(QFileInfo(*chosen).canonicalFilePath(),
                 QFileInfo(file.fileName()).canonicalFilePath());

        // The second dialog is rejected, so the chooser must give back nothing.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            dialog->reject();
        });
        QVERIFY(!chooseSceneFile(window.get()).has_value());
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
