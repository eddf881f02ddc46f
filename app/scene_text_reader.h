// SceneTextReader: reads snapshots of the scene text with the loader away from
// the window's thread, one at a time, and hands the results back to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "app/buffer_offsets.h"
#include "scene/record_fields.h"
#include "scene/scene.h"

namespace rt {

// The editor's text as the loader reads it: UTF-8, one '\n' (or CR LF) per line end.
// `rawText` is QTextDocument::toRawText(): blocks end in paragraph separators.
QByteArray sceneTextBytes(QString rawText, bool crlf);

// One reading of a snapshot of the text.
struct SceneTextResult {
    std::uint64_t ticket = 0; // as given to read()
    std::shared_ptr<Scene> scene;
    std::shared_ptr<const SceneTextReading> reading;
    BufferOffsets offsets; // the line starts of the snapshot, as the editor counts them
};

// Reads `rawText` (see sceneTextBytes) into a scene of its own, on the calling thread.
SceneTextResult readSnapshot(std::uint64_t ticket, const QString& rawText, bool crlf);

class SceneTextReader : public QObject {
    Q_OBJECT
public:
    explicit SceneTextReader(QObject* parent = nullptr);
    // Abandons a reading under way (its result is dropped), without waiting for it.
    ~SceneTextReader() override;

    // Reads the snapshot on a worker thread. While a reading runs only the newest
    // snapshot waits: one still waiting is dropped.
    void read(std::uint64_t ticket, QString rawText, bool crlf);
    // A reading runs or waits.
    bool busy() const;

    // For tests: called on the worker thread before each reading, with its ticket.
    void setBeforeReading(std::function<void(std::uint64_t)> hook);
    // Waits until no reading of any reader (abandoned ones too) runs any more.
    static bool waitForAllReadings(int timeoutMs);

signals:
    // A snapshot was handed to read(): it runs, or waits for the reading under way.
    void queued(std::uint64_t ticket);
    // On this object's thread, for each reading that ran, in order.
    void finished(const SceneTextResult& result);
    // From the worker: results wait in the shared state.
    void resultsWaiting(QPrivateSignal);

private:
    struct Shared;
    static void work(const std::shared_ptr<Shared>& shared);
    // Takes the waiting results under the lock and announces each.
    void deliverResults();

    std::shared_ptr<Shared> shared_;
};

} // namespace rt
