// The scene text editor on its own: where its marks fall and what they span,
// byte offsets against editor positions, the character under the mouse, and
// the highlighter's colour for each part of a record.
#include <optional>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "app/scene_highlighter.h"
#include "app/scene_text_editor.h"
#include "editor_positions.h"

using namespace rt;
using rt::test::middleOf;
using rt::test::positionOf;

// Registering the optional part as a metatype lets the highlighter rows hold it as a test column
// and read it back with QFETCH.
Q_DECLARE_METATYPE(std::optional<rt::SceneHighlighter::Part>)

namespace {

// A window that counts the key presses its children pass on, but for the
// modifier keys themselves.
class KeyCounter : public QWidget {
public:
    // Rises only for key presses that reach this window. A child editor that takes a key keeps it,
    // so the count shows what the editor passed on.
    int keys = 0;

protected:
    // Modifier presses are skipped because a click with Shift or Control may also send a press of
    // that modifier key. Skipping them means each row counts at most its one key.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
            key != Qt::Key_Meta) {
            ++keys;
        }
    }
};

} // namespace

class SceneTextEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Marks take a line and a byte column, both from 1. The expected start is a block from 0 and a
    // QChar index. For "Sphere(1,x,3)", column 10 is index 9, the x. A blank under the column
    // moves the mark to the next token: "Box  q" column 4 gives q at index 5. A column past the
    // line's end falls back to its last character: column 11 of a ten-character line gives index
    // 9.
    void aMarkSpansTheTokenAtItsPlace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("underlined");
        QTest::addColumn<int>("startLine"); // from 0
        QTest::addColumn<int>("startIndex");
        QTest::newRow("a letter in a vector") << "Sphere(1,x,3)" << 1 << 10 << "x" << 0 << 9;
        QTest::newRow("a number run into a letter")
            << "Sphere(0,0,-5) 1.5q (1" << 1 << 16 << "1.5q" << 0 << 15;
        QTest::newRow("a lower-case word on the second line") << "# a\nsphere(0,0,0) 1\n"
                                                              << 2 << 1 << "sphere" << 1 << 0;
        QTest::newRow("blanks before the token") << "Box  q" << 1 << 4 << "q" << 0 << 5;
        QTest::newRow("past the line's end: its last character")
            << "Sphere(0,0" << 1 << 11 << "0" << 0 << 9;
        QTest::newRow("an empty last line: the last character before it")
            << "Light(1,2,3)\n\n"
            << 3 << 1 << ")" << 0 << 11;
        // The escaped character takes two bytes but one QChar. Byte column 6 is index 4: quote 1,
        // character 2 and 3, quote 4, blank 5, x 6.
        QTest::newRow("columns count bytes of UTF-8")
            << QString::fromUtf8("\"\xc3\xa9\" x yz") << 1 << 6 << "x" << 0 << 4;
    }

    void aMarkSpansTheTokenAtItsPlace() {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, underlined);
        QFETCH(int, startLine);
        QFETCH(int, startIndex);
        SceneTextEditor editor;
        editor.setPlainText(text);
        editor.setMarks({{std::uint64_t(line), std::uint64_t(column), "expected a number",
                          TextMark::Kind::Problem}});

        const QList<QTextEdit::ExtraSelection> selections = editor.extraSelections();
        // Each mark gives one extra selection, whose cursor selects the whole token.
        QCOMPARE(selections.size(), 1);
        const QTextCursor& cursor = selections[0].cursor;
        QCOMPARE(cursor.selectedText(), underlined);
        QCOMPARE(cursor.selectionStart(), positionOf(*editor.document(), startLine, startIndex));
        QCOMPARE(selections[0].format.underlineStyle(), QTextCharFormat::WaveUnderline);
        // The tooltip covers the mark's first character but not its selectionEnd. The span is
        // start-inclusive and end-exclusive.
        QCOMPARE(editor.toolTipAt(cursor.selectionStart()), QString("expected a number"));
        QCOMPARE(editor.toolTipAt(cursor.selectionEnd()), QString());
    }

    // A hint is told apart from a problem by a milder colour; marks move with the
    // text typed before them, and an empty list clears them.
    void hintsLookMilderAndMarksFollowTheText() {
        SceneTextEditor editor;
        editor.setPlainText("Spher(0,0,q");
        // Two marks of different kinds on one line, to compare their underline colours.
        editor.setMarks({{1, 1, "the first number of a sphere follows 6 characters after S",
                          TextMark::Kind::Hint},
                         {1, 11, "expected a number", TextMark::Kind::Problem}});
        QList<QTextEdit::ExtraSelection> selections = editor.extraSelections();
        QCOMPARE(selections.size(), 2);
        QVERIFY(selections[0].format.underlineColor() != selections[1].format.underlineColor());

        // A separate cursor inserts a newline at the start, pushing every line down by one. The
        // marks must move with the text rather than stay at their old positions.
        QTextCursor typing(editor.document());
        typing.insertText("\n");
        selections = editor.extraSelections();
        // The problem mark still selects q, now on the second block.
        QCOMPARE(selections[1].cursor.selectedText(), QString("q"));
        QCOMPARE(editor.toolTipAt(selections[1].cursor.selectionStart()),
                 QString("expected a number"));

        // An empty list leaves no selections behind.
        editor.setMarks({});
        QVERIFY(editor.extraSelections().isEmpty());
    }

    void byteOffsetsCountUtf8AndLineEnds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<int>("position");
        QTest::addColumn<qint64>("byteOffset");
        // Positions and bytes of this text: position 2 follows a two-byte character, giving byte
        // 3. Position 4 starts the second line at byte 7, or 8 with CR LF. Position 9 follows a
        // surrogate pair of four bytes: 14 bytes, or 16 with two CR LF ends.
        const QString text = QString::fromUtf8("#\xc3\xa9\xe2\x82\xac\nab\n\xf0\x9f\x99\x82z");
        QTest::newRow("the start") << text << false << 0 << qint64(0);
        QTest::newRow("after a two-byte character") << text << false << 2 << qint64(3);
        QTest::newRow("the second line") << text << false << 4 << qint64(7);
        QTest::newRow("the second line, CR LF") << text << true << 4 << qint64(8);
        QTest::newRow("after a surrogate pair") << text << false << 9 << qint64(14);
        QTest::newRow("after a surrogate pair, CR LF") << text << true << 9 << qint64(16);
    }

    void byteOffsetsCountUtf8AndLineEnds() {
        QFETCH(QString, text);
        QFETCH(bool, crlf);
        QFETCH(int, position);
        QFETCH(qint64, byteOffset);
        SceneTextEditor editor;
        editor.setPlainText(text);
        // The line-end choice is set before measuring, since it changes how many bytes each line
        // end adds.
        editor.setCrlfLineEnds(crlf);
        editor.measureOffsets();
        QCOMPARE(editor.byteOffsetOf(position), byteOffset);
        // The lookup must also work backward, from the byte offset to the same editor position.
        QCOMPARE(editor.positionOfByteOffset(byteOffset), position);
        // Measured from the raw text, as the worker reading a snapshot does.
        BufferOffsets fromRawText;
        // toRawText separates blocks with paragraph separators, not newlines. Measuring it must
        // still count each one as a line end of one byte, or two with CR LF.
        fromRawText.measure(editor.document()->toRawText(), crlf);
        editor.setOffsets(fromRawText);
        QCOMPARE(editor.byteOffsetOf(position), byteOffset);
        QCOMPARE(editor.positionOfByteOffset(byteOffset), position);

        // After any edit the measured offsets no longer match the text. Lookups then return -1
        // instead of a wrong byte.
        editor.insertPlainText("x"); // the measured offsets are stale from now on
        QCOMPARE(editor.byteOffsetOf(position), qint64(-1));
    }

    void theCharacterUnderThePoint() {
        SceneTextEditor editor;
        editor.resize(400, 200);
        editor.setPlainText("Sphere(1,2,3) 4\nL");
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Positions 0, 7 and 14 lie on the first line. Position 16 is the L on the second line,
        // since position 15 is the line end.
        for (const int position : {0, 7, 14, 16}) {
            QCOMPARE(editor.characterAt(middleOf(editor, position)), position);
        }
        // Right of a line's last character there is none.
        const QPoint pastTheEnd = middleOf(editor, 16) + QPoint(40, 0);
        QCOMPARE(editor.characterAt(pastTheEnd), -1);
    }

    void lettersNeverLeaveTheEditor_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("reachesTheWindow");
        // Letters stay in the editor even when it is read-only. Escape and Ctrl+S are left for the
        // window's commands.
        QTest::newRow("a letter") << false << int(Qt::Key_Q) << int(Qt::NoModifier) << false;
        QTest::newRow("a letter, read-only")
            << true << int(Qt::Key_Q) << int(Qt::NoModifier) << false;
        QTest::newRow("a capital, read-only")
            << true << int(Qt::Key_R) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Escape, read-only")
            << true << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Escape") << false << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+S, read-only")
            << true << int(Qt::Key_S) << int(Qt::ControlModifier) << true;
    }

    // The window's one-key commands act on the keys its children leave alone.
    void lettersNeverLeaveTheEditor() {
        QFETCH(bool, readOnly);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, reachesTheWindow);
        KeyCounter window;
        // The window is the editor's parent, so it receives the keys the editor ignores and
        // deletes the editor with itself.
        auto* editor = new SceneTextEditor(&window);
        editor->setPlainText("# a");
        editor->setReadOnly(readOnly);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window.keys, reachesTheWindow ? 1 : 0);
    }

    // Shift+Return ends the line as Return does: the loader's next line is the
    // editor's next line, so a mark there falls on the token it names.
    void shiftReturnEndsTheLine() {
        SceneTextEditor editor;
        editor.setPlainText("# a");
        editor.moveCursor(QTextCursor::End);
        // By default Qt's plain-text editor answers Shift+Return with a line separator inside the
        // same block. The checks below require a real new block, so that mark lines match block
        // numbers.
        QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&editor, "x");
        QCOMPARE(editor.document()->blockCount(), 2);
        QVERIFY(!editor.document()->toRawText().contains(QChar::LineSeparator));
        editor.setMarks({{2, 1, "expected a number", TextMark::Kind::Problem}});
        QCOMPARE(editor.extraSelections().size(), 1);
        QCOMPARE(editor.extraSelections()[0].cursor.selectedText(), QString("x"));
    }

    void theHighlighterColoursEachPart_data() {
        using Part = SceneHighlighter::Part;
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<Part>>("part");
        // Indices in this line: S 0, the filler e 3, bracket 6, comma 8, minus 9, point 11,
        // exponent e 15 and the final 1 at 19.
        const QString sphere = "Sphere(1,-2.5,3e2) 1";
        QTest::newRow("a record letter") << sphere << 0 << std::optional(Part::RecordLetter);
        QTest::newRow("a filler word") << sphere << 3 << std::optional(Part::Filler);
        QTest::newRow("a bracket") << sphere << 6 << std::optional(Part::Bracket);
        QTest::newRow("a comma") << sphere << 8 << std::optional(Part::Bracket);
        QTest::newRow("a negative number's sign") << sphere << 9 << std::optional(Part::Number);
        QTest::newRow("a number's point") << sphere << 11 << std::optional(Part::Number);
        QTest::newRow("an exponent") << sphere << 15 << std::optional(Part::Number);
        QTest::newRow("a number after blanks") << sphere << 19 << std::optional(Part::Number);
        QTest::newRow("the air's second letter")
            << "AIr 1 1" << 1 << std::optional(Part::RecordLetter);
        QTest::newRow("the air's filler") << "AIr 1 1" << 2 << std::optional(Part::Filler);
        QTest::newRow("the ambient's second letter")
            << "AMbient(0.1" << 1 << std::optional(Part::RecordLetter);
        QTest::newRow("a comment after blanks")
            << "  # Sphere(1" << 2 << std::optional(Part::Comment);
        // Index 11 is the 1 after the bracket. Inside a comment it takes the comment's colour, not
        // a number's.
        QTest::newRow("a number inside a comment")
            << "  # Sphere(1" << 11 << std::optional(Part::Comment);
        QTest::newRow("a lower-case word starts nothing")
            << "sphere(1" << 0 << std::optional<Part>();
        QTest::newRow("'A' without 'I' or 'M' starts nothing")
            << "Ax 1" << 0 << std::optional<Part>();
    }

    void theHighlighterColoursEachPart() {
        using Part = SceneHighlighter::Part;
        QFETCH(QString, line);
        QFETCH(int, index);
        QFETCH(std::optional<Part>, part);
        QTextDocument document;
        SceneHighlighter highlighter(&document);
        document.setPlainText(line);
        // Rehighlighting puts the formats in place before they are read from the layout.
        highlighter.rehighlight();

        std::optional<QTextCharFormat> found;
        // The highlighter's results are kept as format ranges on the block's layout. When ranges
        // overlap the index, the last one found wins.
        for (const QTextLayout::FormatRange& range : document.begin().layout()->formats()) {
            if (range.start <= index && index < range.start + range.length) {
                found = range.format;
            }
        }
        if (!part) {
            // A part-less character may have no range at all, or one that sets no text colour.
            QVERIFY(!found || !found->hasProperty(QTextFormat::ForegroundBrush));
            return;
        }
        QVERIFY(found);
        // A coloured part must carry the very format the highlighter hands out for that part.
        QCOMPARE(*found, highlighter.formatOf(*part));
    }
};

QTEST_MAIN(SceneTextEditorTest)
#include "scene_text_editor_test.moc"
