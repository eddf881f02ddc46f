// Places in the scene text editor: a line and index as a character position, and
// where on screen a character is, for clicks and tooltips.
#pragma once

#include <QPoint>
#include <QRect>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/scene_text_editor.h"

namespace rt::test {

// The character position of (line, index in line), both from 0.
inline int positionOf(const QTextDocument& document, int line, int index) {
    return document.findBlockByNumber(line).position() + index;
}

// The middle of the character at `position`, in viewport coordinates.
inline QPoint middleOf(const SceneTextEditor& editor, int position) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    const QRect left = editor.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect right = editor.cursorRect(cursor);
    return {(left.left() + right.left()) / 2, left.center().y()};
}

} // namespace rt::test
