// Watching the scene file and its folder: a file renamed over the old one, or
// removed and written anew, is a new file, found again through the folder.
#include "app/scene_file_watcher.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

namespace rt {

SceneFileWatcher::SceneFileWatcher(QObject* parent) : QObject(parent) {
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(SETTLE_MS);
    connect(&settleTimer_, &QTimer::timeout, this, &SceneFileWatcher::settle);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        fileWritten_ = true;
        settleTimer_.start();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { settleTimer_.start(); });
}

void SceneFileWatcher::watch(const QString& path) {
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    if (!watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.directories());
    }
    settleTimer_.stop();
    fileWritten_ = false;
    path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (path_.isEmpty()) {
        return;
    }
    watcher_.addPath(QFileInfo(path_).absolutePath());
    if (QFileInfo::exists(path_)) {
        watcher_.addPath(path_);
    }
    seen_ = signatureOf(path_);
}

SceneFileWatcher::Signature SceneFileWatcher::signatureOf(const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    return {static_cast<qint64>(status.st_ino), static_cast<qint64>(status.st_size),
            static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// Other files of the folder change too: only a write to the file, or a file that
// is no longer the one seen, counts as a save.
void SceneFileWatcher::settle() {
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) {
        watcher_.addPath(path_); // renamed into place: a new file to watch
    }
    const Signature now = signatureOf(path_);
    const bool saved = fileWritten_ || now != seen_;
    fileWritten_ = false;
    seen_ = now;
    if (saved && now.inode >= 0) {
        emit changed();
    }
}

} // namespace rt
