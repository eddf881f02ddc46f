// ElidedLabel: one line of text cut with an ellipsis to the width it is given,
// elided again on every resize, with the whole text as its tooltip when cut.
#pragma once

#include <QLabel>
#include <QString>

namespace rt {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    // Wants the whole text, but takes any width down to an ellipsis.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
};

} // namespace rt
