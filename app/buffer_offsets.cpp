// BufferOffsets: byte offsets counted line by line, so that a place in a long
// text is found by a binary search and a walk along one line only.
#include "app/buffer_offsets.h"

#include <algorithm>

#include <QTextBlock>
#include <QTextDocument>

namespace rt {

// Each UTF-16 unit is counted by the UTF-8 bytes its character takes: below 0x80 one, below 0x800
// two, a high surrogate followed by a low one four (the pair is consumed together), and anything
// else, a lone surrogate included, three. For example, "é€" is 0xE9 (2) plus 0x20AC (3), so 5
// bytes.
std::int64_t utf8Length(QStringView text) {
    std::int64_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

namespace {

// The index within `line` of the character that starts `bytes` bytes into it,
// or the line's length when the line is shorter.
int indexAtByte(QStringView line, std::int64_t bytes) {
    std::int64_t walked = 0;
    qsizetype i = 0;
    while (i < line.size() && walked < bytes) {
        // The walk stops at the first character that starts at or past `bytes`. A byte count that
        // falls inside a multi-byte character gives the index after it: in "é", byte 1 gives index
        // 1.
        const qsizetype width = QChar::isHighSurrogate(line[i].unicode()) ? 2 : 1;
        walked += utf8Length(line.mid(i, width));
        i += width;
    }
    return static_cast<int>(i);
}

} // namespace

void BufferOffsets::measure(const QTextDocument& document, bool crlf) {
    // Every line, the last included, adds its terminator, so each entry is the previous start plus
    // that line's text and line end.
    const std::int64_t lineEnd = crlf ? 2 : 1;
    lineStarts_.clear();
    lineStarts_.reserve(static_cast<std::size_t>(document.blockCount()));
    std::int64_t offset = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lineStarts_.push_back(offset);
        offset += utf8Length(block.text()) + lineEnd;
    }
}

// The raw text separates blocks with U+2029. An entry is pushed before each search, so text
// without a separator, an empty one included, still yields one start, 0, just as a document always
// has one block.
void BufferOffsets::measure(QStringView rawText, bool crlf) {
    const std::int64_t lineEnd = crlf ? 2 : 1;
    lineStarts_.clear();
    std::int64_t offset = 0;
    qsizetype start = 0;
    for (;;) {
        lineStarts_.push_back(offset);
        const qsizetype end = rawText.indexOf(QChar::ParagraphSeparator, start);
        if (end < 0) {
            break;
        }
        offset += utf8Length(rawText.sliced(start, end - start)) + lineEnd;
        start = end + 1;
    }
}

std::int64_t BufferOffsets::byteOffsetOf(const QTextDocument& document, int position) const {
    const QTextBlock block = document.findBlock(position);
    const auto line = static_cast<std::size_t>(block.blockNumber());
    // The table may have been measured before lines were added, so a line beyond it gives -1
    // rather than an out-of-range read.
    if (!block.isValid() || line >= lineStarts_.size()) {
        return -1;
    }
    const QString text = block.text();
    // The bytes before `position` on its line are added to the line's start. `position -
    // block.position()` is the UTF-16 index within the line.
    return lineStarts_[line] + utf8Length(QStringView(text).left(position - block.position()));
}

int BufferOffsets::positionOf(const QTextDocument& document, std::int64_t byteOffset) const {
    if (lineStarts_.empty()) {
        return 0;
    }
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), byteOffset);
    const auto line = static_cast<int>(std::distance(lineStarts_.begin(), after)) - 1;
    const QTextBlock block = document.findBlockByNumber(std::max(line, 0));
    // The document can have fewer blocks than were measured; the position is then the last one in
    // the document.
    if (!block.isValid()) {
        return document.characterCount() - 1;
    }
    const std::int64_t into = byteOffset - lineStarts_[static_cast<std::size_t>(line)];
    return block.position() + indexAtByte(block.text(), into);
}

int BufferOffsets::positionOf(const QTextDocument& document, std::uint64_t line,
                              std::uint64_t column) {
    // Lines and columns count from 1, so a zero cannot name a place.
    if (line == 0 || column == 0) {
        return -1;
    }
    const QTextBlock block = document.findBlockByNumber(static_cast<int>(line - 1));
    if (!block.isValid()) {
        return -1;
    }
    const QString text = block.text();
    // Column 1 is byte 0 of the line; a column past the line's end gives the line's end.
    const std::int64_t bytes = static_cast<std::int64_t>(column - 1);
    return block.position() + indexAtByte(text, bytes);
}

} // namespace rt
