// BufferOffsets: between the editor's character positions (UTF-16, one block per
// line) and the loader's places (bytes of the UTF-8 text, lines and columns).
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class QTextDocument;

namespace rt {

// The UTF-8 length of a piece of text, without encoding it.
std::int64_t utf8Length(QStringView text);

class BufferOffsets {
public:
    // Measures every line of `document` as it stands now; `crlf`: each line end is
    // two bytes in the text the loader reads.
    void measure(const QTextDocument& document, bool crlf);
    // The same from the document's raw text (QTextDocument::toRawText()), on any thread.
    void measure(QStringView rawText, bool crlf);

    std::int64_t byteOffsetOf(const QTextDocument& document, int position) const;
    // The position of the character at `byteOffset` (the end of the text when past it).
    int positionOf(const QTextDocument& document, std::int64_t byteOffset) const;
    // The loader's line and column (from 1, the column in bytes), at most the line's
    // end; -1 for a line the document does not have.
    static int positionOf(const QTextDocument& document, std::uint64_t line, std::uint64_t column);

private:
    std::vector<std::int64_t> lineStarts_; // the byte offset of each line's first character
};

} // namespace rt
