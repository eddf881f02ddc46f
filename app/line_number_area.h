// LineNumberArea: the strip left of a plain text editor that shows its line
// numbers; the editor measures and paints it, this widget only takes the events.
#pragma once

#include <QWidget>

namespace rt {

class SceneTextEditor;

class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(SceneTextEditor& editor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SceneTextEditor& editor_;
};

} // namespace rt
