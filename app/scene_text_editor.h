// SceneTextEditor: the scene's text with line numbers in a monospace font, its
// problems and hints underlined where the loader found them, and tooltips.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QPlainTextEdit>
#include <QString>

#include "app/buffer_offsets.h"
#include "scene/record_fields.h"

namespace rt {

class LineNumberArea;

// Something to show at a place of the text, as the loader counts places.
struct TextMark {
    enum class Kind { Problem, Warning, Hint };
    std::uint64_t line = 0;   // from 1
    std::uint64_t column = 0; // from 1, in bytes of the UTF-8 text
    QString message;
    Kind kind = Kind::Problem;
};

class SceneTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SceneTextEditor(QWidget* parent = nullptr);

    // Each line end counts two bytes (CR LF) in the text the loader reads.
    void setCrlfLineEnds(bool crlf) { crlf_ = crlf; }
    bool crlfLineEnds() const { return crlf_; }

    // Underlines each mark (a wavy line under the token at its place, or under the
    // line's last character when the place is past it); an empty list clears them.
    void setMarks(const std::vector<TextMark>& marks);
    const std::vector<TextMark>& marks() const { return marks_; }

    // Takes the text as it stands now as the one the loader's byte offsets count.
    void measureOffsets();
    // The same with offsets measured elsewhere, of the text as it stands now.
    void setOffsets(BufferOffsets offsets);
    // Whether the text has not changed since measureOffsets.
    bool offsetsCurrent() const { return offsetsCurrent_; }
    // Between editor positions and byte offsets of the measured text; -1 when stale.
    std::int64_t byteOffsetOf(int position) const;
    int positionOfByteOffset(std::int64_t offset) const;

    // The reading of the measured text, whose fields the tooltips name.
    void setReading(std::shared_ptr<const SceneTextReading> reading);
    // "Sphere 2: radius" over a number the loader read, while the text is as read;
    // empty elsewhere.
    QString fieldNameAt(int position) const;
    // What the tooltip says over the character at `position`: the messages of the
    // marks there, then the number's field.
    QString toolTipAt(int position) const;
    // The character under a point of the viewport, or -1 when none is.
    int characterAt(QPoint viewportPoint) const;

    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateLineNumberAreaWidth();
    void updateLineNumberArea(const QRect& rect, int dy);
    QTextCursor markCursor(const TextMark& mark) const;

    LineNumberArea* lineNumbers_;
    std::vector<TextMark> marks_; // one per extra selection, in the same order
    BufferOffsets offsets_;
    std::shared_ptr<const SceneTextReading> reading_;
    bool crlf_ = false;
    bool offsetsCurrent_ = false;
};

} // namespace rt
