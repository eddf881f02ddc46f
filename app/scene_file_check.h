// A look at a scene file before the open scene is given up for it: can it be
// read, and what is the digest of its bytes, to tell a real change from a touch.
#pragma once

#include <QByteArray>
#include <QString>

namespace rt {

struct SceneFileCheck {
    bool readable = false;
    QString reason;    // why not, when it cannot be read: "is a folder", "Permission denied"
    QByteArray digest; // of the whole content, when readable
};

// Reads the file through once.
SceneFileCheck checkSceneFile(const QString& path);

// The digest checkSceneFile gives for a file holding exactly `text`.
QByteArray sceneTextDigest(const QByteArray& text);

} // namespace rt
