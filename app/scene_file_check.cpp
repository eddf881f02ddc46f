// The file is opened and read as the loader will read it, so a file that passes
// here is one the loader can open, and its digest is of the bytes it will see.
#include "app/scene_file_check.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace rt {

SceneFileCheck checkSceneFile(const QString& path) {
    SceneFileCheck check;
    if (QFileInfo(path).isDir()) {
        check.reason = QStringLiteral("is a folder");
        return check;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.reason = file.errorString();
        return check;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        check.reason = file.errorString();
        return check;
    }
    check.readable = true;
    check.digest = hash.result();
    return check;
}

QByteArray sceneTextDigest(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

} // namespace rt
