// SceneReloader: watches the open scene file and asks for a reload only when its
// content differs from what was loaded last, and only while live reload is on.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "app/scene_file_watcher.h"

namespace rt {

class SceneReloader : public QObject {
    Q_OBJECT
public:
    explicit SceneReloader(QObject* parent = nullptr);

    // A load of `path` has just read content of this digest; watch it from now on.
    void loaded(const QString& path, const QByteArray& digest);
    const QString& path() const { return watcher_.path(); }
    // The window has just written content of this digest to the watched file
    // itself: the change the watcher is about to see is not an outside one.
    void wrote(const QByteArray& digest) { loadedDigest_ = digest; }

    // Off, changes are not even looked at; on again, a change made meanwhile reloads.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

signals:
    // The file's content is new: read it again. What it holds now counts as loaded.
    void reloadWanted();
    // The file changed into something that cannot be read; the scene is kept.
    void unreadable(const QString& reason);
    // A change on disk has been dealt with: reloaded, found to hold what was loaded,
    // found unreadable, or let go while live reload is off.
    void changeHandled();

private:
    void changeSeen();
    void look();

    SceneFileWatcher watcher_;
    QByteArray loadedDigest_; // empty: nothing readable loaded, any readable content is new
    bool enabled_ = true;
};

} // namespace rt
