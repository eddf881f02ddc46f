// SceneHighlighter: one pass over each line, with no state carried between
// lines: a comment is a line whose first non-blank character is '#'.
#include "app/scene_highlighter.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

namespace rt {

namespace {

// Only '0' to '9' count here, unlike QChar::isDigit, which also accepts the decimal digits of
// other scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Letters that start a record on their own; 'A' needs 'I' or 'M' after it.
bool startsRecord(QChar c) {
    return QStringView(u"SBEDLPC").contains(c);
}

bool startsNumber(const QString& text, qsizetype i) {
    // Past the end this gives a null QChar, which is no digit, sign, dot or letter, so the checks
    // below stop at the line's end without their own bounds tests.
    const auto at = [&](qsizetype k) { return k < text.size() ? text[k] : QChar(); };
    qsizetype k = i;
    if (at(k) == u'+' || at(k) == u'-') {
        ++k;
    }
    // A sign or a dot alone does not start a number: "-.5" and "7" do, while "-x" and ".," do not.
    return isAsciiDigit(at(k)) || (at(k) == u'.' && isAsciiDigit(at(k + 1)));
}

// The end of the number starting at `i`: [+-] digits [. digits] [(e|E) [+-] digits].
qsizetype numberEnd(const QString& text, qsizetype i) {
    const auto at = [&](qsizetype k) { return k < text.size() ? text[k] : QChar(); };
    if (at(i) == u'+' || at(i) == u'-') {
        ++i;
    }
    while (isAsciiDigit(at(i))) {
        ++i;
    }
    if (at(i) == u'.') {
        ++i;
        while (isAsciiDigit(at(i))) {
            ++i;
        }
    }
    // The exponent is taken only when digits follow it. For "1.5e-3" the scan passes "1.5", sees
    // 'e', skips '-' and ends after '3', returning 6. For "2e" it returns 1, and the 'e' is left
    // to the word handling.
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype k = i + 1;
        if (at(k) == u'+' || at(k) == u'-') {
            ++k;
        }
        if (isAsciiDigit(at(k))) {
            i = k;
            while (isAsciiDigit(at(i))) {
                ++i;
            }
        }
    }
    return i;
}

// Marks a block coloured while only some are: it moves with its block.
class ColouredMark : public QTextBlockUserData {};

QTextCharFormat coloured(QColor colour, bool bold = false, bool italic = false) {
    QTextCharFormat format;
    format.setForeground(colour);
    if (bold) {
        format.setFontWeight(QFont::Bold);
    }
    format.setFontItalic(italic);
    return format;
}

} // namespace

SceneHighlighter::SceneHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    formats_[static_cast<std::size_t>(Part::RecordLetter)] = coloured({20, 60, 170}, true);
    formats_[static_cast<std::size_t>(Part::Filler)] = coloured({70, 100, 170});
    formats_[static_cast<std::size_t>(Part::Number)] = coloured({0, 120, 60});
    formats_[static_cast<std::size_t>(Part::Bracket)] = coloured({140, 60, 140});
    formats_[static_cast<std::size_t>(Part::Comment)] = coloured({120, 120, 120}, false, true);
}

qsizetype SceneHighlighter::highlightWord(const QString& text, qsizetype start) {
    qsizetype end = start;
    while (end < text.size() && isAsciiLetter(text[end])) {
        ++end;
    }
    qsizetype letters = 0;
    // The caller starts here only at a letter inside the text. "Sphere" gets 'S' in the record
    // colour and "phere" as filler, "AIR" gets "AI" and "R", and a word starting with any other
    // letter stays uncoloured.
    if (startsRecord(text[start])) {
        letters = 1;
    } else if (text[start] == u'A' && end - start >= 2 &&
               (text[start + 1] == u'I' || text[start + 1] == u'M')) {
        letters = 2;
    }
    if (letters > 0) {
        setFormat(static_cast<int>(start), static_cast<int>(letters), formatOf(Part::RecordLetter));
        // For a lone letter such as "S" this range is empty.
        setFormat(static_cast<int>(start + letters), static_cast<int>(end - start - letters),
                  formatOf(Part::Filler));
    }
    return end;
}

void SceneHighlighter::colourOnly(int first, int last) {
    onlySome_ = true;
    first_ = first;
    last_ = last;
    if (document() == nullptr) {
        return;
    }
    // The first block number is clamped to 0, and a range like 0..-1 visits no block, so it only
    // sets the range for later changes.
    for (QTextBlock block = document()->findBlockByNumber(std::max(first, 0));
         block.isValid() && block.blockNumber() <= last; block = block.next()) {
        // Blocks that already carry the mark are skipped, so showing the same page again costs
        // nothing.
        if (block.userData() == nullptr) {
            rehighlightBlock(block); // its state stays, so the next block is left alone
        }
    }
}

bool SceneHighlighter::isColoured(const QTextBlock& block) const {
    return !onlySome_ || block.userData() != nullptr;
}

void SceneHighlighter::highlightBlock(const QString& text) {
    if (onlySome_) {
        const int number = currentBlock().blockNumber();
        if (number < first_ || number > last_) {
            // No format is set, so the block is left uncoloured until it comes back inside the
            // range.
            setCurrentBlockUserData(nullptr);
            return;
        }
        if (currentBlockUserData() == nullptr) {
            // The block's document takes ownership of this mark.
            setCurrentBlockUserData(new ColouredMark);
        }
    }
    // The index of the first non-blank character, which is text.size() for an empty or all-blank
    // line.
    const qsizetype first = [&] {
        qsizetype i = 0;
        while (i < text.size() && text[i].isSpace()) {
            ++i;
        }
        return i;
    }();
    // The comment colour runs from '#' to the line's end, and the leading blanks stay plain.
    if (first < text.size() && text[first] == u'#') {
        setFormat(static_cast<int>(first), static_cast<int>(text.size() - first),
                  formatOf(Part::Comment));
        return;
    }
    qsizetype i = first;
    while (i < text.size()) {
        const QChar c = text[i];
        // Numbers are tried before letters, so "-2.5" is one number and not a skipped sign. Digits
        // right after a word, as in "S1", also become a number.
        if (startsNumber(text, i)) {
            const qsizetype end = numberEnd(text, i);
            setFormat(static_cast<int>(i), static_cast<int>(end - i), formatOf(Part::Number));
            i = end;
        } else if (isAsciiLetter(c)) {
            i = highlightWord(text, i);
        } else {
            // Spaces, and signs that start no number, are stepped over without colour.
            if (c == u'(' || c == u')' || c == u',') {
                setFormat(static_cast<int>(i), 1, formatOf(Part::Bracket));
            }
            ++i;
        }
    }
}

} // namespace rt
