// StatusBar: the window's status bar in two places: the message of the moment
// (progress, a frame's summary, a command's result) and the load problem, which
// stays through renders, reloads and menu hovering until a load without one.
#pragma once

#include <QString>

class QLabel;
class QStatusBar;
class QWidget;

namespace rt {

class ElidedLabel;

class StatusBar {
public:
    // Fills `bar`, which keeps owning the widgets.
    explicit StatusBar(QStatusBar& bar);

    // Replaces the message, and a temporary one the bar shows over it.
    void showMessage(const QString& text);
    // The temporary message while one shows (a status tip), else the message.
    QString message() const;

    // A warning mark and the text, cut to the room there is; the whole text as tooltip.
    void showProblem(const QString& text);
    void clearProblem();
    // Empty when the last load had no problem.
    const QString& problem() const;
    bool problemVisible() const;
    // What is on screen of the problem: the text cut with an ellipsis when it does not fit.
    QString problemShown() const;

private:
    QStatusBar& bar_;
    ElidedLabel* message_;
    QWidget* problemArea_;
    ElidedLabel* problemText_;
};

} // namespace rt
