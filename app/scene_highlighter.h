// SceneHighlighter: colours a scene's text line by line: record letters, the
// filler words after them, numbers, vectors' brackets and commas, comments.
#pragma once

#include <array>

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace rt {

class SceneHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum class Part { RecordLetter, Filler, Number, Bracket, Comment };

    explicit SceneHighlighter(QTextDocument* document);

    const QTextCharFormat& formatOf(Part part) const {
        return formats_[static_cast<std::size_t>(part)];
    }

protected:
    void highlightBlock(const QString& text) override;

private:
    // Colours the word that starts at `start` and returns where it ends.
    qsizetype highlightWord(const QString& text, qsizetype start);

    std::array<QTextCharFormat, 5> formats_;
};

} // namespace rt
