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

    // Colours only the blocks numbered first..last, now and as they change; the
    // others lose their colours when they change. For a long text, of which the
    // window shows a page: colouring all of it takes seconds.
    void colourOnly(int first, int last);
    // Colours every block as it changes (the default), from now on.
    void colourAll() { onlySome_ = false; }
    bool coloursAll() const { return !onlySome_; }
    bool isColoured(const QTextBlock& block) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    // Colours the word that starts at `start` and returns where it ends.
    qsizetype highlightWord(const QString& text, qsizetype start);

    std::array<QTextCharFormat, 5> formats_;
    bool onlySome_ = false; // colourOnly is in force
    int first_ = 0;
    int last_ = -1;
};

} // namespace rt
