// LineNumberArea: forwards its size and painting to the editor it belongs to,
// which knows where each line stands.
#include "app/line_number_area.h"

#include "app/scene_text_editor.h"

namespace rt {

LineNumberArea::LineNumberArea(SceneTextEditor& editor) : QWidget(&editor), editor_(editor) {}

QSize LineNumberArea::sizeHint() const {
    return {editor_.lineNumberAreaWidth(), 0};
}

void LineNumberArea::paintEvent(QPaintEvent* event) {
    editor_.paintLineNumbers(*event);
}

} // namespace rt
