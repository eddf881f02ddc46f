// SceneTextDock: the dock beside the picture holding the scene's text: read
// again after each pause in typing, with an Insert menu of records and a bar
// for changes made to the file outside.
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDockWidget>
#include <QString>
#include <QTimer>

#include "app/scene_text_reader.h"
#include "scene/camera.h"
#include "scene/record_fields.h"
#include "scene/scene.h"
#include "scene/scene_loader.h"

class QLabel;
class QMenu;
class QToolButton;

namespace rt {

class DiskChangeBar;
class SceneHighlighter;
class SceneTextEditor;

class SceneTextDock : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int PAUSE_MS = 150; // typing pause before the buffer is read
    static constexpr qint64 READ_ONLY_BYTES =
        10'000'000; // larger texts open read-only, with a note
    // Larger texts are coloured only where the editor shows them.
    static constexpr qint64 COLOUR_ALL_BYTES = 1'000'000;

    explicit SceneTextDock(
        QWidget* parent = nullptr); // objectName "sceneTextDock", title "Scene Text"

    // Shows a scene's text as the unmodified buffer (undo history cleared). `fromModel`: the
    // importer's text of a model file (the dock says so; Save Scene As is the way to keep it).
    // Its marks and fields follow with readingShown, from a reading on the worker.
    void showSceneText(const QString& path, const QByteArray& text, bool fromModel);
    QByteArray text() const; // the buffer as UTF-8 bytes, with the file's line ends
    bool hasUnsavedEdits() const;
    void markSaved(); // the window has just written text() to the file
    // The file changed on disk: with no unsaved edits the buffer follows (undoably),
    // with unsaved edits a bar offers "Reload from disk" / "Keep mine"; nothing is lost.
    void fileChangedOutside(const QByteArray& diskText);
    // Puts the cursor at the start of the record and scrolls to it (no signal loop back).
    void selectRecord(const RecordPlace& record);
    // The marks of the last reading (also set by the dock itself after each pause).
    SceneTextEditor& editor() { return *editor_; }
    // The "Insert" menu's templates are placed in front of this camera.
    void setTemplateCamera(const Camera& camera) { templateCamera_ = camera; }

    // The path given to showSceneText.
    const QString& path() const { return path_; }
    bool fromModel() const { return fromModel_; }
    // The text is too large (or its bytes could not be kept exactly) to edit here.
    bool isReadOnly() const { return readOnly_; }
    // The note above the text ("Read-only: ..."), empty when there is none.
    QString note() const;
    DiskChangeBar& diskChangeBar() { return *diskChangeBar_; }
    QMenu& insertMenu() { return *insertMenu_; }
    SceneHighlighter& highlighter() { return *highlighter_; }
    // Inserts the template of `kind` at the cursor, on a line of its own.
    void insertTemplate(RecordKind kind);
    // Reads the buffer at once on this thread, shows the reading and emits bufferRead;
    // a reading still running on the worker is dropped when it ends.
    void readBufferNow();
    // Reads the buffer away from this thread, as the end of a typing pause does.
    SceneTextReader& reader() { return reader_; }
    // A pause in typing is being waited for, after which the buffer is read.
    bool readingDue() const { return pause_.isActive(); }
    // The last reading of the buffer (null before the first).
    std::shared_ptr<const SceneTextReading> lastReading() const { return reading_; }

signals:
    // After a typing pause: the buffer read into a scene of its own (from memory, never the file).
    void bufferRead(std::shared_ptr<Scene> scene, std::shared_ptr<const SceneTextReading> reading);
    // The text cursor entered / left an object's record (nothing: not in an object's record).
    void objectRecordSelected(std::optional<std::size_t> objectIndex);
    // The bar's "Reload from disk" was chosen: the buffer now holds the disk text.
    void reloadedFromDisk();
    // hasUnsavedEdits() changed.
    void unsavedEditsChanged(bool unsaved);
    // A reading of the text as it stands is shown: its marks, fields and records
    // (after each pause, and after a text is shown or follows the file).
    void readingShown();

private:
    // Has the buffer read on the worker for its marks, fields and records; the
    // scene is announced if asked.
    void readBuffer(bool announce);
    // Shows a reading that came back, if the buffer still holds its snapshot.
    void readingFinished(const SceneTextResult& result);
    void showReading(SceneTextResult result, bool announce);
    // Replaces the whole buffer as one edit the user can undo; the result is unmodified.
    void replaceBufferUndoably(const QByteArray& text);
    bool fitsEditing(const QByteArray& text) const;
    // The editor's text as UTF-8 with the file's line ends.
    QByteArray bufferBytes() const;
    void setNote(const QString& note);
    void hideDiskChangeBar();
    void reloadFromDisk();
    void keepMine();
    void textChanged();
    void cursorMoved();
    void updateUnsaved();
    // Has the blocks on show (and a margin around them) coloured, for a long text.
    void colourShownBlocks();

    SceneTextEditor* editor_;
    SceneHighlighter* highlighter_;
    DiskChangeBar* diskChangeBar_;
    QLabel* note_;
    QToolButton* insertButton_;
    QMenu* insertMenu_;
    QTimer pause_;
    QTimer colourShown_; // the view moved: colour what it shows, once events settle

    QString path_;
    bool fromModel_ = false;
    bool readOnly_ = false;
    bool showing_ = false;     // the text is being put in, not typed
    bool diskDiffers_ = false; // "Keep mine": the file no longer holds the saved text
    QByteArray pendingDiskText_;
    QByteArray readOnlyText_; // the text shown read-only, as given   // what the file holds while
                              // the bar is shown
    bool unsaved_ = false;    // as last announced
    bool selectingRecord_ = false; // the cursor moves for selectRecord
    std::optional<std::size_t> selectedObject_;
    std::shared_ptr<const SceneTextReading> reading_;
    Camera templateCamera_;
    SceneTextReader reader_;
    std::uint64_t edits_ = 0;        // changes of the buffer's text so far
    std::uint64_t tickets_ = 0;      // readings asked for so far
    std::uint64_t wantedTicket_ = 0; // the one reading whose result may be shown
    std::uint64_t wantedEdits_ = 0;  // edits_ when its snapshot was taken
    bool wantedAnnounced_ = false;   // its scene is emitted with bufferRead
};

} // namespace rt
