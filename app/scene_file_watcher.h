// SceneFileWatcher: tells when the open scene file has been saved again, whether
// the editor rewrote it in place or wrote a new file and renamed it over the old.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace rt {

class SceneFileWatcher : public QObject {
    Q_OBJECT
public:
    // Changes closer together than this are taken as one save.
    static constexpr int SETTLE_MS = 50;

    explicit SceneFileWatcher(QObject* parent = nullptr);

    // Watches `path` and its folder from now on; an empty path watches nothing.
    void watch(const QString& path);
    const QString& path() const { return path_; }

signals:
    // The file has changed since the last watch() or changed(); emitted on the
    // owner's thread, once per burst of writes.
    void changed();

private:
    struct Signature {
        qint64 inode = -1;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool operator==(const Signature&) const = default;
    };
    static Signature signatureOf(const QString& path);
    void settle();

    QFileSystemWatcher watcher_;
    QTimer settleTimer_;
    QString path_;
    Signature seen_;
    bool fileWritten_ = false; // the file itself, not only its folder, reported a change
};

} // namespace rt
