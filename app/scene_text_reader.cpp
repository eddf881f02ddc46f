// SceneTextReader: the worker and the reader share a small state under a mutex;
// an abandoned reader is a null owner there, so a late result has nowhere to go.
#include "app/scene_text_reader.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string_view>

#include <QThreadPool>

namespace rt {

namespace {

// The readings' own threads: at the program's end their destruction waits for an
// abandoned reading still running, so none outlives the program's statics.
QThreadPool& readingPool() {
    static QThreadPool pool;
    return pool;
}

// Orders the making of a reading's task before the task runs, in a way that
// ThreadSanitizer sees: the pool hands a task to an idle thread by means it cannot.
std::mutex& taskHandOff() {
    static std::mutex handOff;
    return handOff;
}

} // namespace

QByteArray sceneTextBytes(QString rawText, bool crlf) {
    rawText.replace(QChar::ParagraphSeparator, u'\n');
    rawText.replace(QChar::LineSeparator, u'\n');
    if (crlf) {
        rawText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    return rawText.toUtf8();
}

SceneTextResult readSnapshot(std::uint64_t ticket, const QString& rawText, bool crlf) {
    SceneTextResult result;
    result.ticket = ticket;
    result.offsets.measure(rawText, crlf);
    const QByteArray bytes = sceneTextBytes(rawText, crlf);
    result.scene = std::make_shared<Scene>();
    result.reading = std::make_shared<const SceneTextReading>(
        readSceneText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      *result.scene));
    return result;
}

struct SceneTextReader::Shared {
    struct Snapshot {
        std::uint64_t ticket;
        QString rawText;
        bool crlf;
    };
    std::mutex mutex;
    SceneTextReader* owner = nullptr; // null once abandoned
    std::optional<Snapshot> waiting;
    // Finished readings not yet announced. They pass through here rather than in
    // the posted event, so that the lock orders the worker's writes before the reads.
    std::deque<std::shared_ptr<const SceneTextResult>> results;
    bool running = false;
    std::function<void(std::uint64_t)> beforeReading;
};

SceneTextReader::SceneTextReader(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    connect(this, &SceneTextReader::resultsWaiting, this, &SceneTextReader::deliverResults,
            Qt::QueuedConnection);
}

SceneTextReader::~SceneTextReader() {
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->waiting.reset();
    shared_->results.clear();
}

void SceneTextReader::deliverResults() {
    std::deque<std::shared_ptr<const SceneTextResult>> results;
    {
        const std::lock_guard lock(shared_->mutex);
        results.swap(shared_->results);
    }
    for (const std::shared_ptr<const SceneTextResult>& result : results) {
        emit finished(*result);
    }
}

void SceneTextReader::read(std::uint64_t ticket, QString rawText, bool crlf) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->waiting = Shared::Snapshot{ticket, std::move(rawText), crlf};
        if (!shared_->running) {
            shared_->running = true;
            const std::lock_guard handOff(taskHandOff());
            readingPool().start([shared = shared_] {
                { const std::lock_guard taken(taskHandOff()); }
                work(shared);
            });
        }
    }
    emit queued(ticket);
}

bool SceneTextReader::busy() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->running;
}

void SceneTextReader::setBeforeReading(std::function<void(std::uint64_t)> hook) {
    const std::lock_guard lock(shared_->mutex);
    shared_->beforeReading = std::move(hook);
}

bool SceneTextReader::waitForAllReadings(int timeoutMs) {
    return readingPool().waitForDone(timeoutMs);
}

void SceneTextReader::work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    while (shared->owner != nullptr && shared->waiting) {
        Shared::Snapshot snapshot = std::move(*shared->waiting);
        shared->waiting.reset();
        const std::function<void(std::uint64_t)> hook = shared->beforeReading;
        lock.unlock();
        if (hook) {
            hook(snapshot.ticket);
        }
        auto result = std::make_shared<SceneTextResult>(
            readSnapshot(snapshot.ticket, snapshot.rawText, snapshot.crlf));
        snapshot.rawText.clear(); // released here, not where the result is shown
        lock.lock();
        if (SceneTextReader* owner = shared->owner) {
            // Announced under the lock: the owner cannot be abandoned meanwhile, and
            // once it is, ~QObject drops the events still waiting for it.
            shared->results.push_back(std::move(result));
            emit owner->resultsWaiting(QPrivateSignal());
        }
    }
    shared->running = false;
}

} // namespace rt
