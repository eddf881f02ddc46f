// A touch, a save of the same bytes or an editor's rename of an unchanged copy
// leaves the digest as it was: no reload, so a running render goes on.
#include "app/scene_reloader.h"

#include "app/scene_file_check.h"

namespace rt {

SceneReloader::SceneReloader(QObject* parent) : QObject(parent) {
    connect(&watcher_, &SceneFileWatcher::changed, this, &SceneReloader::changeSeen);
}

void SceneReloader::loaded(const QString& path, const QByteArray& digest) {
    loadedDigest_ = digest;
    watcher_.watch(path);
}

void SceneReloader::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled_) {
        look();
    }
}

void SceneReloader::changeSeen() {
    look();
    emit changeHandled();
}

void SceneReloader::look() {
    if (!enabled_ || watcher_.path().isEmpty()) {
        return;
    }
    const SceneFileCheck check = checkSceneFile(watcher_.path());
    if (!check.readable) {
        if (!loadedDigest_.isNull()) {
            loadedDigest_.clear();
            emit unreadable(check.reason);
        }
        return;
    }
    if (check.digest == loadedDigest_) {
        return;
    }
    loadedDigest_ = check.digest;
    emit reloadWanted();
}

} // namespace rt
