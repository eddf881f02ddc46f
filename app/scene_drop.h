// What a drop on the window offers: the scene file to open among the dropped
// items, or why none of them is one.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace rt {

// The local files and folders among dropped items, in their order.
QStringList droppedLocalItems(const QMimeData* data);

struct DropChoice {
    QString path;    // the item to open, or the one refused
    QString refusal; // empty when `path` is a scene file
};

// The first item named as a scene file ("*.txt", any letter case) that is no
// folder; without one, the first item with its reason ("is a folder", "not a
// scene file (*.txt)"). Whether the file can be read is left to opening it.
DropChoice chooseDroppedScene(const QStringList& items);

} // namespace rt
