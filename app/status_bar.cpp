// The message is an ordinary widget of the bar, so a status tip or another
// temporary message covers it only for a moment; the problem is a permanent one.
#include "app/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>

#include "app/elided_label.h"

namespace rt {

namespace {

QLabel* warningMark(QWidget* parent) {
    auto* mark = new QLabel(parent);
    QStyle* style = parent->style();
    const int side = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, parent);
    mark->setPixmap(style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, parent)
                        .pixmap(QSize(side, side), parent->devicePixelRatioF()));
    mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return mark;
}

} // namespace

StatusBar::StatusBar(QStatusBar& bar)
    : bar_(bar), message_(new ElidedLabel(&bar)), problemArea_(new QWidget(&bar)),
      problemText_(new ElidedLabel(problemArea_)) {
    auto* layout = new QHBoxLayout(problemArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(warningMark(problemArea_));
    layout->addWidget(problemText_, 1);
    // Each takes the width of its whole text while there is room; when the two do
    // not fit side by side, both give up width alike.
    bar.addWidget(message_);
    bar.addPermanentWidget(problemArea_);
    problemArea_->hide();
}

void StatusBar::showMessage(const QString& text) {
    bar_.clearMessage();
    message_->setFullText(text);
}

QString StatusBar::message() const {
    const QString temporary = bar_.currentMessage();
    return temporary.isEmpty() ? message_->fullText() : temporary;
}

void StatusBar::showProblem(const QString& text) {
    problemText_->setFullText(text);
    problemArea_->setToolTip(text);
    problemArea_->show();
}

void StatusBar::clearProblem() {
    problemText_->setFullText(QString());
    problemArea_->setToolTip(QString());
    problemArea_->hide();
}

const QString& StatusBar::problem() const {
    return problemText_->fullText();
}

bool StatusBar::problemVisible() const {
    return problemArea_->isVisible();
}

QString StatusBar::problemShown() const {
    return problemText_->text();
}

} // namespace rt
