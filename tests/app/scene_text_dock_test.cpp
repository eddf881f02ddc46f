// The scene text dock: problems marked after a pause in typing and cleared when
// undone, fields named under the mouse, templates inserted from its menu, the
// text kept byte for byte, edits that survive a change on disk, huge texts.
#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include "app/disk_change_bar.h"
#include "app/scene_highlighter.h"
#include "app/scene_text_dock.h"
#include "app/scene_text_editor.h"
#include "editor_positions.h"
#include "scene/record_templates.h"
#include "scene/scene_writer.h"

using namespace rt;
using rt::test::middleOf;

Q_DECLARE_METATYPE(std::optional<std::size_t>)
Q_DECLARE_METATYPE(rt::RecordKind)

namespace {

// Holds each reading on the worker until let go, and notes which snapshots ran.
struct ReadingGate {
    QSemaphore entered;
    QSemaphore proceed;
    std::mutex mutex;
    std::vector<std::uint64_t> tickets;

    void hold(SceneTextReader& reader) {
        reader.setBeforeReading([this](std::uint64_t ticket) {
            {
                const std::lock_guard lock(mutex);
                tickets.push_back(ticket);
            }
            entered.release();
            proceed.acquire();
        });
    }
    std::vector<std::uint64_t> ticketsRun() {
        const std::lock_guard lock(mutex);
        return tickets;
    }
};

const QByteArray CAMERA = "Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)\n";
const QByteArray SPHERE = "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n";
const QByteArray LIGHT = "Light(-3,5,6) (0.8,0.8,0.8) 0.5\n";
const QByteArray BOX = "Box(-4,-0.2,-6) (8,0,0) (0,0.2,0) (0,0,8) (0.6,0.6,0.55) 0 1 (1,1,1) 3 1\n";
const QByteArray POLYGON =
    "Polygon 3 (-6,0,-9) (6,0,-9) (0,5,-9.5) (0.5,0.7,0.5) 0 1 (1,1,1) 1 1\n";

// What a part of a scene holds, as text that tells equal doubles apart.
template <typename Write> std::string written(Write write) {
    std::string text;
    SceneWriter writer([&](std::string_view piece) {
        text += piece;
        return true;
    });
    write(writer);
    writer.finish();
    return text;
}

std::string objectText(const Scene& scene, std::uint32_t i) {
    return written([&](SceneWriter& w) {
        const Shape shape = shapeAt(scene, i);
        w.object(shape, materialAt(scene, i));
    });
}

// Every number of a record's text, as the loader reads it, in order.
std::vector<double> numbersIn(const std::string& text) {
    Scene scene;
    const SceneTextReading reading = readSceneText(text, scene);
    std::vector<double> numbers;
    for (const FieldSpan& field : reading.fields) {
        const std::string number = text.substr(std::size_t(field.startOffset),
                                               std::size_t(field.endOffset - field.startOffset));
        double value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        numbers.push_back(value);
    }
    return numbers;
}

// Puts the text cursor on (line, index in line), both from 0.
void putCursor(SceneTextEditor& editor, int line, int index) {
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(test::positionOf(*editor.document(), line, index));
    editor.setTextCursor(cursor);
}

} // namespace

class SceneTextDockTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneTextDock> dock;

    SceneTextEditor& editor() { return dock->editor(); }

    // Waits for the reading that ends the typing pause.
    bool waitForReading() {
        QSignalSpy read(dock.get(), &SceneTextDock::bufferRead);
        return read.wait(10000);
    }

    // Shows a text and waits for its reading, which runs away from this thread.
    bool showAndRead(const QByteArray& text) {
        QSignalSpy shown(dock.get(), &SceneTextDock::readingShown);
        dock->showSceneText("scene.txt", text, false);
        return shown.wait(10000);
    }

private slots:
    void init() {
        dock = std::make_unique<SceneTextDock>();
        dock->resize(700, 400);
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock.get()));
    }

    void cleanup() { dock.reset(); }

    void aLetterTypedIntoANumberIsMarkedUntilUndone_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line"); // where the letter goes, from 0
        QTest::addColumn<int>("index");
        QTest::newRow("a sphere's radius") << CAMERA + SPHERE << 1 << 15;
        QTest::newRow("a vector's component") << CAMERA + SPHERE << 1 << 9;
        QTest::newRow("a material's permittivity") << CAMERA + LIGHT + BOX << 2 << 71;
        QTest::newRow("a polygon's vertex, CR LF line ends")
            << QByteArray(CAMERA + POLYGON).replace("\n", "\r\n") << 1 << 30;
    }

    void aLetterTypedIntoANumberIsMarkedUntilUndone() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(int, index);
        dock->showSceneText("scene.txt", text, false);
        QVERIFY(editor().marks().empty());
        editor().setFocus();
        putCursor(editor(), line, index);

        QSignalSpy read(dock.get(), &SceneTextDock::bufferRead);
        QTest::keyClick(&editor(), Qt::Key_Q);
        QVERIFY(read.wait(10000));
        QCOMPARE(read.count(), 1);
        const std::vector<TextMark> marks = editor().marks();
        QCOMPARE(marks.size(), std::size_t(1));
        QCOMPARE(marks[0].kind, TextMark::Kind::Problem);
        QCOMPARE(marks[0].line, std::uint64_t(line + 1));
        QCOMPARE(marks[0].column, std::uint64_t(index + 1));
        const QTextCursor underlined = editor().extraSelections().at(0).cursor;
        QVERIFY(underlined.selectedText().startsWith(u'q'));
        QCOMPARE(underlined.blockNumber(), line);
        QVERIFY(dock->hasUnsavedEdits());

        QTest::keyClick(&editor(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(waitForReading());
        QVERIFY(editor().marks().empty());
        QVERIFY(editor().extraSelections().isEmpty());
        QCOMPARE(dock->text(), text);
        QVERIFY(!dock->hasUnsavedEdits());
    }

    void aLowerCaseRecordLetterIsMarked() {
        dock->showSceneText("scene.txt", CAMERA + SPHERE, false);
        editor().setFocus();
        putCursor(editor(), 1, 0);
        QTest::keyClick(&editor(), Qt::Key_Delete);
        QTest::keyClicks(&editor(), "s");
        QVERIFY(waitForReading());
        const std::vector<TextMark> marks = editor().marks();
        QCOMPARE(marks.size(), std::size_t(1));
        QCOMPARE(marks[0].line, std::uint64_t(2));
        QCOMPARE(marks[0].column, std::uint64_t(1));
        QVERIFY(marks[0].message.contains("'sphere'"));
        const QTextCursor underlined = editor().extraSelections().at(0).cursor;
        QCOMPARE(underlined.selectedText(), QString("sphere"));
        QCOMPARE(dock->lastReading()->report.records.size(), std::size_t(1)); // the camera only
    }

    void hoveringANumberNamesItsField_data() {
        QTest::addColumn<QString>("line");   // how the line starts
        QTest::addColumn<QString>("needle"); // first found on the line
        QTest::addColumn<int>("into");       // characters into the needle
        QTest::addColumn<QString>("field");
        QTest::newRow("a sphere's radius") << "Sphere(1.3"
                                           << ") 0.8 " << 4 << "Sphere 2: radius";
        QTest::newRow("a polygon's vertex") << "Polygon 3"
                                            << "-9.5" << 0 << "Polygon 1, vertex 3: z";
        QTest::newRow("the camera's up vector") << "Camera("
                                                << "0.75" << 3 << "Camera: up vector, y";
        QTest::newRow("a material's permittivity") << "Box("
                                                   << " 3 " << 1 << "Box 1, material: permittivity";
    }

    // Through the tooltip's own path: the character under the mouse, then its text.
    void hoveringANumberNamesItsField() {
        QFETCH(QString, line);
        QFETCH(QString, needle);
        QFETCH(int, into);
        QFETCH(QString, field);
        const QByteArray secondSphere =
            "Sphere(1.3,0.8,-3) 0.8 (0.1,0.1,0.1) 1 300 (1,1,1) 10000 1\n";
        QVERIFY(showAndRead(CAMERA + SPHERE + secondSphere + LIGHT + BOX + POLYGON));
        QTextBlock block = editor().document()->begin();
        while (block.isValid() && !block.text().startsWith(line)) {
            block = block.next();
        }
        QVERIFY(block.isValid());
        const qsizetype at = block.text().indexOf(needle);
        QVERIFY(at >= 0);
        const int position = block.position() + int(at) + into;

        const QPoint point = middleOf(editor(), position);
        const int under = editor().characterAt(point);
        QCOMPARE(under, position);
        QCOMPARE(editor().toolTipAt(under), field);
        QHelpEvent help(QEvent::ToolTip, point, editor().viewport()->mapToGlobal(point));
        QApplication::sendEvent(editor().viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), field);
        // The blank before a number names nothing.
        const int blank = block.position() + int(block.text().indexOf(u' '));
        QCOMPARE(editor().toolTipAt(blank), QString());
    }

    void eachTemplateReadsBackAsItShows_data() {
        QTest::addColumn<RecordKind>("kind");
        for (const RecordKind kind :
             {RecordKind::Sphere, RecordKind::Box, RecordKind::Ellipsoid, RecordKind::Octahedron,
              RecordKind::Polygon, RecordKind::Light, RecordKind::Camera, RecordKind::Ambient,
              RecordKind::Air}) {
            QTest::newRow(recordKindName(kind)) << kind;
        }
    }

    // Each template from the Insert menu goes in at the cursor on a line of its own
    // and reads back, without a warning or a hint, as the record it shows: the
    // numbers in its text are the very numbers of what it adds to the scene.
    void eachTemplateReadsBackAsItShows() {
        QFETCH(RecordKind, kind);
        const QByteArray base = CAMERA + SPHERE;
        dock->showSceneText("scene.txt", base, false);
        dock->setTemplateCamera(makeCamera({4, 1, 0}, {0, 0, -1}, {0, 0.75, 0}, {2, 0, 0}));
        putCursor(editor(), 0, int(CAMERA.size()) - 1); // the end of the camera's line
        QAction* insert = nullptr;
        for (QAction* action : dock->insertMenu().actions()) {
            if (action->text() == recordKindName(kind)) {
                insert = action;
            }
        }
        QVERIFY(insert);
        insert->trigger();

        const QByteArray text = dock->text();
        QVERIFY(text.startsWith(CAMERA) && text.endsWith(SPHERE));
        const std::string record = text.mid(CAMERA.size(), text.size() - base.size()).toStdString();
        QVERIFY(record.size() > 1 && record.back() == '\n' &&
                record.find('\n') == record.size() - 1);

        QSignalSpy read(dock.get(), &SceneTextDock::bufferRead);
        dock->readBufferNow();
        QCOMPARE(read.count(), 1);
        const auto scene = read.at(0).at(0).value<std::shared_ptr<Scene>>();
        const auto reading = read.at(0).at(1).value<std::shared_ptr<const SceneTextReading>>();
        QVERIFY(reading->report.clean());
        QVERIFY(reading->hints.empty());
        QCOMPARE(reading->report.records.size(), std::size_t(3));
        QCOMPARE(reading->report.records[1].kind, kind);
        QCOMPARE(reading->report.records[1].line, std::uint64_t(2));

        // What the record adds, as the buffer's scene holds it, written out again.
        std::string added;
        if (kind == RecordKind::Light) {
            QCOMPARE(lightCount(*scene), 1u);
            added = written([&](SceneWriter& w) { w.light(lightAt(*scene, 0)); });
        } else if (kind == RecordKind::Camera) {
            added = written([&](SceneWriter& w) { w.camera(scene->camera); });
        } else if (kind == RecordKind::Ambient) {
            added = written([&](SceneWriter& w) { w.ambient(scene->ambientColour); });
        } else if (kind == RecordKind::Air) {
            added = written([&](SceneWriter& w) { w.air(scene->air); });
        } else {
            QCOMPARE(objectCount(*scene), 2u);
            added = objectText(*scene, 0);
        }
        QCOMPARE(numbersIn(record), numbersIn(added));
    }

    void aTemplateGoesOnALineOfItsOwn_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("before"); // the template goes between these
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("at a line's start")
            << QByteArray("# a\n# b\n") << 1 << 0 << QByteArray("# a\n") << QByteArray("# b\n");
        QTest::newRow("at a line's end")
            << QByteArray("# a\n# b\n") << 0 << 3 << QByteArray("# a\n") << QByteArray("# b\n");
        QTest::newRow("inside a line")
            << QByteArray("# ab\n") << 0 << 3 << QByteArray("# a\n") << QByteArray("b\n");
        QTest::newRow("after a last line without a line end")
            << QByteArray("# a") << 0 << 3 << QByteArray("# a\n") << QByteArray();
        QTest::newRow("into an empty text")
            << QByteArray() << 0 << 0 << QByteArray() << QByteArray();
    }

    void aTemplateGoesOnALineOfItsOwn() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(int, index);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const Camera camera = defaultCamera();
        dock->showSceneText("scene.txt", text, false);
        dock->setTemplateCamera(camera);
        putCursor(editor(), line, index);
        dock->insertTemplate(RecordKind::Sphere);
        const QByteArray record =
            QByteArray::fromStdString(recordTemplate(RecordKind::Sphere, camera));
        QCOMPARE(dock->text(), before + record + after);
        // The cursor waits at the record's start, and one undo takes it all back.
        QCOMPARE(editor().textCursor().position(), int(before.size()));
        editor().undo();
        QCOMPARE(dock->text(), text);
    }

    void unsavedEditsSurviveAChangeOnDisk_data() {
        QTest::addColumn<bool>("reload");
        QTest::newRow("keep mine") << false;
        QTest::newRow("reload from disk") << true;
    }

    // Either choice loses nothing: "Keep mine" keeps the edits and leaves them
    // unsaved even when undone to what the file held before; "Reload from disk"
    // shows the file, and the edits are one undo away.
    void unsavedEditsSurviveAChangeOnDisk() {
        QFETCH(bool, reload);
        const QByteArray original = CAMERA + SPHERE;
        const QByteArray disk = CAMERA + LIGHT + SPHERE;
        dock->showSceneText("scene.txt", original, false);
        QVERIFY(dock->diskChangeBar().isHidden());
        editor().setFocus();
        putCursor(editor(), 2, 0);
        QTest::keyClicks(&editor(), "# mine");
        QTest::keyClick(&editor(), Qt::Key_Return);
        const QByteArray mine = original + "# mine\n";
        QCOMPARE(dock->text(), mine);
        QVERIFY(dock->hasUnsavedEdits());

        dock->fileChangedOutside(disk);
        QVERIFY(!dock->diskChangeBar().isHidden());
        QCOMPARE(dock->text(), mine);

        QSignalSpy reloaded(dock.get(), &SceneTextDock::reloadedFromDisk);
        if (reload) {
            QTest::mouseClick(&dock->diskChangeBar().reloadButton(), Qt::LeftButton);
            QCOMPARE(reloaded.count(), 1);
            QCOMPARE(dock->text(), disk);
            QVERIFY(!dock->hasUnsavedEdits());
            editor().undo();
            QCOMPARE(dock->text(), mine);
            QVERIFY(dock->hasUnsavedEdits());
        } else {
            QTest::mouseClick(&dock->diskChangeBar().keepButton(), Qt::LeftButton);
            QCOMPARE(reloaded.count(), 0);
            QCOMPARE(dock->text(), mine);
            QVERIFY(dock->hasUnsavedEdits());
            while (editor().document()->isUndoAvailable()) {
                editor().undo();
            }
            QCOMPARE(dock->text(), original);
            QVERIFY(dock->hasUnsavedEdits()); // the file holds neither
        }
        QVERIFY(dock->diskChangeBar().isHidden());
    }

    // Without unsaved edits the text follows the file, and the text it held is
    // one undo away.
    void withoutEditsTheTextFollowsTheFile() {
        dock->showSceneText("scene.txt", CAMERA + SPHERE, false);
        QSignalSpy unsaved(dock.get(), &SceneTextDock::unsavedEditsChanged);
        QSignalSpy shown(dock.get(), &SceneTextDock::readingShown);
        dock->fileChangedOutside(CAMERA + LIGHT);
        QVERIFY(shown.wait(10000));
        QCOMPARE(dock->text(), CAMERA + LIGHT);
        QVERIFY(dock->diskChangeBar().isHidden());
        QVERIFY(!dock->hasUnsavedEdits());
        QCOMPARE(unsaved.count(), 0);
        QCOMPARE(dock->lastReading()->report.records.size(), std::size_t(2));
        editor().undo();
        QCOMPARE(dock->text(), CAMERA + SPHERE);
    }

    void aSaveLeavesNoUnsavedEdits() {
        dock->showSceneText("scene.txt", CAMERA, false);
        QSignalSpy unsaved(dock.get(), &SceneTextDock::unsavedEditsChanged);
        editor().setFocus();
        QTest::keyClicks(&editor(), "#");
        QVERIFY(dock->hasUnsavedEdits());
        dock->markSaved();
        QVERIFY(!dock->hasUnsavedEdits());
        QCOMPARE(unsaved.count(), 2);
        QCOMPARE(unsaved.at(0).at(0).toBool(), true);
        QCOMPARE(unsaved.at(1).at(0).toBool(), false);
    }

    void theTextKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("editable");
        QTest::newRow("line feeds") << CAMERA + SPHERE << true;
        QTest::newRow("CR LF line ends") << QByteArray("# a\r\nAIr 1 1 (1,1,1)\r\n") << true;
        QTest::newRow("no line end at the end") << QByteArray("# a\nAIr 1 1 (1,1,1)") << true;
        QTest::newRow("UTF-8 and a no-break space")
            << QByteArray("# caf\xc3\xa9\xc2\xa0\xe2\x82\xac\n") << true;
        QTest::newRow("tabs and trailing blanks") << QByteArray("AIr\t1 1 (1,1,1)  \n\n") << true;
        QTest::newRow("mixed line ends") << QByteArray("# a\r\n# b\n") << false;
        QTest::newRow("a lone CR") << QByteArray("# a\r# b\n") << false;
        QTest::newRow("bytes that are not UTF-8") << QByteArray("# \xff\xfe\n") << false;
    }

    // What the user did not change is written back byte for byte; a text that
    // could not be is shown read-only rather than changed behind the user's back.
    void theTextKeepsEveryByte() {
        QFETCH(QByteArray, text);
        QFETCH(bool, editable);
        dock->showSceneText("before.txt", CAMERA, false);
        dock->showSceneText("scene.txt", text, false);
        QVERIFY(!editor().document()->isUndoAvailable()); // no way back to another file
        QCOMPARE(dock->isReadOnly(), !editable);
        QCOMPARE(editor().isReadOnly(), !editable);
        QCOMPARE(dock->note().startsWith("Read-only: "), !editable);
        QCOMPARE(dock->text(), text);
        if (!editable) {
            return;
        }
        editor().setFocus();
        editor().moveCursor(QTextCursor::End);
        QTest::keyClicks(&editor(), "x");
        QCOMPARE(dock->text(), text + "x");
    }

    void aHugeTextOpensReadOnly() {
        const QByteArray line = "# a comment line that fills the text up to the size limit\n";
        QByteArray huge;
        while (huge.size() <= SceneTextDock::READ_ONLY_BYTES) {
            huge += line;
        }
        dock->showSceneText("huge.txt", huge, false);
        QVERIFY(dock->isReadOnly());
        QVERIFY(editor().isReadOnly());
        QCOMPARE(dock->note(), QString("Read-only: this scene is too large to edit here (%1 MB)")
                                   .arg(double(huge.size()) / 1e6, 0, 'f', 1));
        QVERIFY(!dock->note().isEmpty() && dock->findChild<QLabel*>("sceneTextNote")->isVisible());
        QVERIFY(!dock->hasUnsavedEdits());

        QSignalSpy read(dock.get(), &SceneTextDock::bufferRead);
        const int characters = editor().document()->characterCount();
        editor().setFocus();
        QTest::keyClicks(&editor(), "S");
        QCOMPARE(editor().document()->characterCount(), characters);
        dock->insertTemplate(RecordKind::Sphere);
        QCOMPARE(editor().document()->characterCount(), characters);
        QCOMPARE(dock->text(), huge);
        QCOMPARE(read.count(), 0);
        QVERIFY(!dock->hasUnsavedEdits());

        // A scene of an ordinary size afterwards is editable again.
        dock->showSceneText("scene.txt", CAMERA, false);
        QVERIFY(!dock->isReadOnly());
        QVERIFY(dock->note().isEmpty());
    }

    // A scene large enough that reading it takes a while, as one typed by hand never is.
    static QByteArray largeScene() {
        QByteArray text = CAMERA;
        while (text.size() < 1'000'000) {
            text += SPHERE;
        }
        return text;
    }

    // Readings run on the worker: a keystroke is taken while one runs, only the
    // newest snapshot waits meanwhile, and a reading of a text the buffer has
    // moved on from is neither shown nor announced.
    void typingIsTakenWhileAReadingRuns() {
        const QByteArray large = largeScene();
        ReadingGate gate;
        gate.hold(dock->reader());
        QSignalSpy queued(&dock->reader(), &SceneTextReader::queued);
        QSignalSpy shown(dock.get(), &SceneTextDock::readingShown);
        QSignalSpy read(dock.get(), &SceneTextDock::bufferRead);
        dock->showSceneText("large.txt", large, false);
        QVERIFY(gate.entered.tryAcquire(1, 30000)); // the opening's reading runs, held

        editor().setFocus();
        editor().moveCursor(QTextCursor::End);
        QSignalSpy changed(editor().document(), &QTextDocument::contentsChanged);
        QTest::keyClick(&editor(), Qt::Key_NumberSign);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dock->text(), large + "#");
        QVERIFY(dock->reader().busy());
        QVERIFY(!dock->lastReading());

        QVERIFY(queued.wait(10000)); // the pause ends: this snapshot waits
        editor().insertPlainText(" x\n" + LIGHT);
        QVERIFY(queued.wait(10000)); // and gives way to the newer one
        QCOMPARE(queued.count(), 3);
        const std::uint64_t newest = queued.at(2).at(0).value<std::uint64_t>();

        gate.proceed.release(10);
        QVERIFY(read.wait(30000));
        QVERIFY(SceneTextReader::waitForAllReadings(30000));
        QCoreApplication::processEvents();
        QCOMPARE(read.count(), 1);
        QCOMPARE(shown.count(), 1);
        const std::vector<std::uint64_t> ran = gate.ticketsRun();
        QCOMPARE(ran.size(), std::size_t(2));
        QCOMPARE(ran[1], newest);
        const auto reading = read.at(0).at(1).value<std::shared_ptr<const SceneTextReading>>();
        QCOMPARE(reading, dock->lastReading());
        const std::size_t spheres = std::size_t(large.count(SPHERE));
        // The camera, the spheres, the typed comment and the light.
        QCOMPARE(reading->report.records.size(), spheres + 3);
        QCOMPARE(reading->report.records.back().kind, RecordKind::Light);
    }

    // The dock goes while its reading still runs: it does not wait for it, and the
    // reading's end touches nothing of it.
    void aReadingOutlivesItsDock() {
        ReadingGate gate;
        gate.hold(dock->reader());
        dock->showSceneText("large.txt", largeScene(), false);
        QVERIFY(gate.entered.tryAcquire(1, 30000));
        dock.reset(); // waiting for the reading here would never end: it is held
        gate.proceed.release();
        QVERIFY(SceneTextReader::waitForAllReadings(30000));
        QCoreApplication::processEvents(); // a result posted to the dock would land here
    }

    void onlyTheShownPartOfALongTextIsColoured_data() {
        QTest::addColumn<bool>("editable");
        QTest::newRow("an editable text") << true;
        QTest::newRow("a text too large to edit") << false;
    }

    // A long text is coloured where the editor shows it, and wherever it is
    // scrolled to; a short one whole.
    void onlyTheShownPartOfALongTextIsColoured() {
        QFETCH(bool, editable);
        QByteArray text = CAMERA;
        const qint64 size =
            editable ? SceneTextDock::COLOUR_ALL_BYTES + 1 : SceneTextDock::READ_ONLY_BYTES + 1;
        while (text.size() < size) {
            text += SPHERE;
        }
        dock->showSceneText("long.txt", text, false);
        QCOMPARE(dock->isReadOnly(), !editable);
        const QTextDocument& document = *editor().document();
        const auto coloured = [&](int line) {
            const QTextBlock block = document.findBlockByNumber(line);
            return dock->highlighter().isColoured(block) && !block.layout()->formats().isEmpty();
        };
        QVERIFY(coloured(0));
        QVERIFY(coloured(1));
        const int last = document.blockCount() - 2; // the last sphere's line
        QVERIFY(!coloured(last));
        QVERIFY(!coloured(last / 2));

        editor().moveCursor(QTextCursor::End);
        QTRY_VERIFY(coloured(last));
        QVERIFY(!dock->readingDue()); // colours are no edit: nothing to read again
        QVERIFY(!dock->hasUnsavedEdits());
        QVERIFY(!coloured(last / 2));
        QVERIFY(coloured(0)); // what was coloured stays so

        dock->showSceneText("short.txt", CAMERA + SPHERE + LIGHT, false);
        QVERIFY(coloured(0) && coloured(2));
    }

    void aModelsTextSaysWhereItCameFrom() {
        dock->showSceneText("teapot.obj", CAMERA + POLYGON, true);
        QVERIFY(dock->fromModel());
        QVERIFY(!dock->isReadOnly());
        QVERIFY(!dock->note().isEmpty());
        QVERIFY(!dock->hasUnsavedEdits());
    }

    // Moving the text cursor into an object's record names the object; a light or
    // the camera names none; selecting a record from outside moves the cursor
    // there without telling back.
    void theCursorSelectsObjectRecords() {
        QVERIFY(showAndRead(CAMERA + SPHERE + LIGHT + BOX));
        QSignalSpy selected(dock.get(), &SceneTextDock::objectRecordSelected);
        putCursor(editor(), 3, 5);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).value<std::optional<std::size_t>>(),
                 std::optional<std::size_t>(1));
        putCursor(editor(), 3, 9); // the same record
        QCOMPARE(selected.count(), 1);
        putCursor(editor(), 2, 3);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(1).at(0).value<std::optional<std::size_t>>(),
                 std::optional<std::size_t>());

        const std::vector<RecordPlace>& records = dock->lastReading()->report.records;
        QCOMPARE(records.size(), std::size_t(4));
        dock->selectRecord(records[1]); // the sphere
        QCOMPARE(editor().textCursor().blockNumber(), 1);
        QCOMPARE(editor().textCursor().positionInBlock(), 0);
        QCOMPARE(selected.count(), 2);
        // The cursor staying in the record tells nothing either.
        putCursor(editor(), 1, 4);
        QCOMPARE(selected.count(), 2);

        // Another text: the record selected is gone.
        dock->showSceneText("other.txt", CAMERA, false);
        QCOMPARE(selected.count(), 3);
        QCOMPARE(selected.at(2).at(0).value<std::optional<std::size_t>>(),
                 std::optional<std::size_t>());
    }
};

QTEST_MAIN(SceneTextDockTest)
#include "scene_text_dock_test.moc"
