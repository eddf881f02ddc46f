// Only names and kinds are looked at here: nothing is opened, so a refused drop
// costs nothing and leaves everything as it was.
#include "app/scene_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace rt {

namespace {

QString refusalOf(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return QStringLiteral("is a folder");
    }
    if (info.suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) != 0) {
        return QStringLiteral("not a scene file (*.txt)");
    }
    return {};
}

} // namespace

QStringList droppedLocalItems(const QMimeData* data) {
    QStringList items;
    if (data != nullptr && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                items.append(url.toLocalFile());
            }
        }
    }
    return items;
}

DropChoice chooseDroppedScene(const QStringList& items) {
    for (const QString& item : items) {
        if (refusalOf(item).isEmpty()) {
            return {item, {}};
        }
    }
    if (items.isEmpty()) {
        return {{}, QStringLiteral("nothing to open")};
    }
    return {items.front(), refusalOf(items.front())};
}

} // namespace rt
