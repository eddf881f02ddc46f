// SceneTextEditor: Qt's plain text editor with a line-number strip, and the
// loader's marks as extra selections, which move with the text as it is edited.
#include "app/scene_text_editor.h"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QToolTip>

#include "app/line_number_area.h"

namespace rt {

namespace {

// Padding on each side of the line numbers: lineNumberAreaWidth adds it twice, and
// paintLineNumbers right-aligns each number this far from the strip's right edge.
constexpr int LINE_NUMBER_MARGIN = 6;

QColor markColour(TextMark::Kind kind) {
    switch (kind) {
    case TextMark::Kind::Problem:
        return {220, 0, 0};
    case TextMark::Kind::Warning:
        return {230, 140, 0};
    case TextMark::Kind::Hint:
        return {90, 140, 210};
    }
    // Reached only for a value outside the three enumerators, which is then drawn like a problem.
    return {220, 0, 0};
}

// Characters that stand together in a token the loader reads: numbers, words.
bool joinsToken(QChar c) {
    // A mark on the start of "-0.5e3" or "sphere_2" underlines the whole token; a mark on a
    // character such as "(" underlines that one character alone.
    return c.isLetterOrNumber() || c == u'.' || c == u'+' || c == u'-' || c == u'_';
}

// The last non-blank character at or before `position`, or -1.
int lastNonBlankUpTo(const QTextDocument& document, int position) {
    // Walks backwards across line ends, since block ends read as ParagraphSeparator, so a mark
    // past a blank line lands on the last non-blank character of an earlier line.
    for (int p = position; p >= 0; --p) {
        const QChar c = document.characterAt(p);
        if (!c.isSpace() && c != QChar::ParagraphSeparator && !c.isNull()) {
            return p;
        }
    }
    return -1;
}

} // namespace

SceneTextEditor::SceneTextEditor(QWidget* parent)
    : QPlainTextEdit(parent), lineNumbers_(new LineNumberArea(*this)) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Without wrapping, each block is one screen line, so the strip's numbers stay level with the
    // text lines they count.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { updateLineNumberAreaWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &SceneTextEditor::updateLineNumberArea);
    // Any edit makes the measured byte offsets stale, so byteOffsetOf and positionOfByteOffset
    // answer -1 until measureOffsets or setOffsets runs again.
    connect(document(), &QTextDocument::contentsChange, this, [this] { offsetsCurrent_ = false; });
    updateLineNumberAreaWidth();
}

int SceneTextEditor::lineNumberAreaWidth() const {
    int digits = 1;
    // Counts decimal digits of the block count: 1234 becomes 123, 12, 1, giving 4 digits, so the
    // strip is 12 pixels plus four widths of "9".
    for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10) {
        ++digits;
    }
    return 2 * LINE_NUMBER_MARGIN + fontMetrics().horizontalAdvance(u'9') * digits;
}

void SceneTextEditor::updateLineNumberAreaWidth() {
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void SceneTextEditor::updateLineNumberArea(const QRect& rect, int dy) {
    // A scroll moves the strip's pixels by the same dy; any other update repaints only the strip's
    // band level with the changed rect.
    if (dy != 0) {
        lineNumbers_->scroll(0, dy);
    } else {
        lineNumbers_->update(0, rect.y(), lineNumbers_->width(), rect.height());
    }
    // A repaint of the whole viewport may follow a change in line count, so the width is worked
    // out again.
    if (rect.contains(viewport()->rect())) {
        updateLineNumberAreaWidth();
    }
}

void SceneTextEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The strip fills the left viewport margin that updateLineNumberAreaWidth reserves, over the
    // full contents height.
    lineNumbers_->setGeometry(QRect(area.left(), area.top(), lineNumberAreaWidth(), area.height()));
}

void SceneTextEditor::paintLineNumbers(QPaintEvent& event) {
    QPainter painter(lineNumbers_);
    painter.fillRect(event.rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // Starts at the first visible block in viewport coordinates; each pass moves top to the
    // previous bottom, stopping once past the area to paint.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = lineNumbers_->width() - LINE_NUMBER_MARGIN;
    while (block.isValid() && top <= event.rect().bottom()) {
        if (block.isVisible() && bottom >= event.rect().top()) {
            // blockNumber counts from 0, so the number shown counts from 1, as TextMark lines do.
            painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

QTextCursor SceneTextEditor::markCursor(const TextMark& mark) const {
    const QTextDocument& text = *document();
    int start = BufferOffsets::positionOf(text, mark.line, mark.column);
    if (start < 0) {
        start = text.characterCount() - 1; // a line after the last: the text's end
    }
    const QTextBlock block = text.findBlock(start);
    // block.length() includes the block's terminator, so lineEnd is the position of the line end
    // itself.
    const int lineEnd = block.position() + block.length() - 1;
    // Leading blanks are skipped so the underline starts on the token the mark points at.
    while (start < lineEnd && text.characterAt(start).isSpace()) {
        ++start;
    }
    QTextCursor cursor(document());
    // For "radius 2   " with a column past the end, start reaches lineEnd and the "2" is
    // underlined; with no non-blank character before, the cursor stays empty and nothing shows.
    if (start >= lineEnd) {
        // Past the line's last character: that character, or the last one before.
        const int last = lastNonBlankUpTo(text, start - 1);
        if (last >= 0) {
            cursor.setPosition(last);
            cursor.setPosition(last + 1, QTextCursor::KeepAnchor);
        }
        return cursor;
    }
    int end = start + 1;
    if (joinsToken(text.characterAt(start))) {
        while (end < lineEnd && joinsToken(text.characterAt(end))) {
            ++end;
        }
    }
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

void SceneTextEditor::setMarks(const std::vector<TextMark>& marks) {
    // Kept in the same order as the selections built below, so toolTipAt can pair the i-th
    // selection with marks_[i].
    marks_ = marks;
    QList<QTextEdit::ExtraSelection> selections;
    for (const TextMark& mark : marks_) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = markCursor(mark);
        selection.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        selection.format.setUnderlineColor(markColour(mark.kind));
        selections.append(selection);
    }
    // The selections hold document cursors, which the document moves as text is inserted or
    // removed, so the underlines follow the edited text.
    setExtraSelections(selections);
}

void SceneTextEditor::measureOffsets() {
    offsets_.measure(*document(), crlf_);
    offsetsCurrent_ = true;
}

void SceneTextEditor::setOffsets(BufferOffsets offsets) {
    offsets_ = std::move(offsets);
    offsetsCurrent_ = true;
}

std::int64_t SceneTextEditor::byteOffsetOf(int position) const {
    return offsetsCurrent_ ? offsets_.byteOffsetOf(*document(), position) : -1;
}

int SceneTextEditor::positionOfByteOffset(std::int64_t offset) const {
    return offsetsCurrent_ ? offsets_.positionOf(*document(), offset) : -1;
}

void SceneTextEditor::setReading(std::shared_ptr<const SceneTextReading> reading) {
    reading_ = std::move(reading);
}

QString SceneTextEditor::fieldNameAt(int position) const {
    const std::int64_t offset = byteOffsetOf(position);
    // With no reading yet, or with the text edited since it was measured, no field is named.
    if (!reading_ || offset < 0) {
        return {};
    }
    const FieldSpan* field = fieldAt(reading_->fields, offset);
    return field != nullptr ? QString::fromStdString(describeField(*field)) : QString();
}

QString SceneTextEditor::toolTipAt(int position) const {
    QStringList lines;
    const QList<QTextEdit::ExtraSelection> selections = extraSelections();
    for (qsizetype i = 0; i < selections.size(); ++i) {
        const QTextCursor& cursor = selections[i].cursor;
        // The range is half-open, so a character is inside a mark from its first character up to
        // but not including the end; the size check keeps i within marks_.
        if (cursor.selectionStart() <= position && position < cursor.selectionEnd() &&
            static_cast<std::size_t>(i) < marks_.size()) {
            lines.append(marks_[static_cast<std::size_t>(i)].message);
        }
    }
    if (const QString field = fieldNameAt(position); !field.isEmpty()) {
        lines.append(field);
    }
    return lines.join(u'\n');
}

int SceneTextEditor::characterAt(QPoint viewportPoint) const {
    const QTextCursor near = cursorForPosition(viewportPoint);
    // The cursor stands between characters: take the one whose box holds the point.
    for (const int position : {near.position(), near.position() - 1}) {
        // characterCount() includes the document's final paragraph separator, which is never a
        // character to point at.
        if (position < 0 || position >= document()->characterCount() - 1) {
            continue;
        }
        QTextCursor before(document());
        before.setPosition(position);
        const QRect left = cursorRect(before);
        if (before.atBlockEnd()) {
            continue; // the line end is no character to point at
        }
        before.setPosition(position + 1);
        const QRect right = cursorRect(before);
        // The point must lie from the character's left edge up to the next character's left edge,
        // within its line's height.
        if (left.left() <= viewportPoint.x() && viewportPoint.x() < right.left() &&
            left.top() <= viewportPoint.y() && viewportPoint.y() <= left.bottom()) {
            return position;
        }
    }
    return -1;
}

void SceneTextEditor::keyPressEvent(QKeyEvent* event) {
    // Shift+Return would put a line separator inside the line, which the file
    // keeps as a line end while the editor counts one line: a line end it is.
    const bool lineEnd = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (lineEnd && (event->modifiers() & Qt::ShiftModifier) && !isReadOnly()) {
        // insertBlock starts a real paragraph, which the file writes as an ordinary line end.
        textCursor().insertBlock();
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // A read-only text ignores typed letters, which would then reach the window
    // as its one-key commands: here letters are text, even when they cannot be typed.
    const bool typed =
        !event->text().isEmpty() && event->text().front().isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (isReadOnly() && typed) {
        // Accepting keeps the key from travelling to parent widgets.
        event->accept();
    }
}

bool SceneTextEditor::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int position = characterAt(help->pos());
        const QString text = position >= 0 ? toolTipAt(position) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            // Hiding and ignoring leaves no empty tooltip on show; the event still counts as
            // handled, since true is returned.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

} // namespace rt
