// The dock's signals turned into the window's actions and back: a read buffer
// becomes the shown scene, a click selects a record, a selected record outlines
// its object, and Save writes the buffer's bytes as they are.
#include "app/scene_editing.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "app/camera_navigator.h"
#include "app/canvas.h"
#include "app/load_text.h"
#include "app/main_window.h"
#include "app/model_opening.h"
#include "app/scene_file_check.h"
#include "app/scene_reloader.h"
#include "app/scene_saving.h"
#include "app/scene_text_dock.h"
#include "app/scene_text_editor.h"
#include "app/status_bar.h"
#include "render/object_outline.h"
#include "scene/object_picking.h"
#include "scene/record_fields.h"
#include "scene/scene_writer.h"

namespace rt {

namespace {

// encodeName gives the path in the local 8-bit file name encoding, so non-ASCII names reach
// std::filesystem as the file system spells them.
std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Compares the whole Camera byte for byte; it is used only to tell whether the view changed since
// the outline was drawn. Any differing byte, padding included, counts as a change and costs at
// most one extra redraw.
bool sameCamera(const Camera& a, const Camera& b) {
    return std::memcmp(&a, &b, sizeof(Camera)) == 0;
}

// A missing or unreadable file gives empty bytes, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The dock is parented to the window and added to its right side, hidden. The unsaved-edits prompt
// starts as askAboutUnsavedEdits.
SceneEditing::SceneEditing(MainWindow& window, Scene& scene, StatusBar& status,
                           SceneReloader& reloader)
    : QObject(&window), window_(window), scene_(scene), status_(status), reloader_(reloader),
      dock_(new SceneTextDock(&window)), prompt_(askAboutUnsavedEdits) {
    window_.addDockWidget(Qt::RightDockWidgetArea, dock_);
    dock_->hide();
    connect(dock_, &SceneTextDock::bufferRead, this, &SceneEditing::bufferRead);
    connect(dock_, &SceneTextDock::objectRecordSelected, this, &SceneEditing::outlineObject);
    connect(&window_.navigator(), &CameraNavigator::pictureClicked, this,
            &SceneEditing::pictureClicked);
    // Showing the dock writes out a model's text if sceneLoaded put it off. Hiding it drops the
    // outline and gives the keyboard back to the canvas, where the single-key commands act.
    connect(dock_->toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
        if (shown && modelTextWanted_) {
            showModelText();
        }
        if (!shown) {
            window_.canvas().clearOverlay();
            window_.canvas().setFocus(Qt::OtherFocusReason);
        }
    });
    // A moving view leaves the outline behind; the frame at rest draws it anew.
    connect(&window_, &MainWindow::renderStarted, this, [this] {
        if (window_.navigator().moving()) {
            window_.canvas().clearOverlay();
        }
    });
    // Each ended frame lets the outline be drawn for the scene and camera now at rest.
    connect(&window_, &MainWindow::frameEnded, this, &SceneEditing::refreshOutline);
}

void SceneEditing::toggleDock() {
    if (dock_->isHidden()) {
        showDock();
    } else {
        dock_->hide();
        // Gives back only the width that showDock added, and only to a normal-size window.
        // widened_ is then zeroed, so hiding a dock that was shown without growing shrinks
        // nothing.
        if (widened_ > 0 && !window_.isMaximized() && !window_.isFullScreen()) {
            window_.resize(window_.width() - widened_, window_.height());
        }
        widened_ = 0;
    }
}

// The window grows by the dock's width, so the picture keeps its room.
void SceneEditing::showDock() {
    if (!dock_->isHidden()) {
        return;
    }
    // Decided before show(), since a floating dock or a maximized window takes no added room. For
    // example, a dock hint of 400 grows a 1200-wide window to 1600, and hiding returns it to 1200.
    const bool grow = window_.isVisible() && !window_.isMaximized() && !window_.isFullScreen() &&
                      !dock_->isFloating();
    dock_->show();
    if (grow) {
        widened_ = dock_->sizeHint().width();
        window_.resize(window_.width() + widened_, window_.height());
    }
}

void SceneEditing::editText() {
    showDock();
    dock_->raise();
    dock_->editor().setFocus(Qt::ShortcutFocusReason);
}

// Each load starts a new scene generation, so an outline of the old scene is never taken as
// current. A null report stands for a model: its text is written only once the dock shows, and is
// marked wanted until then.
void SceneEditing::sceneLoaded(const QString& path, const LoadReport* report) {
    ++sceneGeneration_;
    outlined_.reset();
    window_.canvas().clearOverlay();
    dock_->setTemplateCamera(scene_.camera);
    if (report == nullptr) {
        records_.clear();
        modelTextWanted_ = true;
        if (dock_->isVisible()) {
            showModelText();
        }
        return;
    }
    modelTextWanted_ = false;
    records_ = report->records;
    const QByteArray text = fileBytes(path);
    shownDigest_ = sceneTextDigest(text);
    // The file's text replaces the buffer when it differs, or when the buffer holds unsaved edits.
    // An identical buffer without edits is left alone.
    if (dock_->text() != text || dock_->hasUnsavedEdits()) {
        dock_->showSceneText(path, text, false);
    }
}

// Written out only when wanted: a model of a million polygons makes a long text.
void SceneEditing::showModelText() {
    // Cleared first, so a later show of the dock does not write the text again. The digest of the
    // shown text lets bufferRead skip redrawing what is already on show; a scene that cannot be
    // written shows as empty text.
    modelTextWanted_ = false;
    const std::optional<std::string> written = sceneText(scene_);
    const QByteArray text = written ? QByteArray::fromStdString(*written) : QByteArray();
    shownDigest_ = sceneTextDigest(text);
    dock_->showSceneText(window_.scenePath(), text, true);
}

// Hands the disk's bytes to the dock. Returns true only when the buffer had no unsaved edits
// before the dock took the change.
bool SceneEditing::takeOutsideChange() {
    const QByteArray disk = fileBytes(window_.scenePath());
    const bool keepBuffer = dock_->hasUnsavedEdits();
    dock_->fileChangedOutside(disk);
    return !keepBuffer;
}

bool SceneEditing::save() {
    const QString openPath = window_.scenePath();
    QString path = openPath;
    // With no file open, or a model open, there is no scene text file to write over, so the user
    // is asked for a name. Cancelling saves nothing and returns false.
    const bool elsewhere = openPath.isEmpty() || isModelPath(openPath);
    if (elsewhere) {
        // Never over a model: its text is a new scene file.
        const std::optional<QString> chosen = window_.chooseSceneSavePath();
        if (!chosen) {
            return false;
        }
        path = *chosen;
    }
    const QByteArray text = dock_->text();
    const QString name = QFileInfo(path).fileName();
    std::string error;
    if (!writeSceneText(std::string_view(text.constData(), std::size_t(text.size())),
                        fileSystemPath(path), error)) {
        status_.showMessage(
            QStringLiteral("Cannot save %1: %2").arg(name, QString::fromStdString(error)));
        return false;
    }
    // Our own write: the watcher sees content it has loaded, not an outside change.
    if (elsewhere) {
        // From here scenePath names this file, so later saves go straight to it without asking.
        reloader_.loaded(path, sceneTextDigest(text)); // the open scene file from now on
        dock_->showSceneText(path, text, false);
    } else {
        reloader_.wrote(sceneTextDigest(text));
        dock_->markSaved();
    }
    status_.showMessage(QStringLiteral("Saved %1").arg(name));
    return true;
}

// True when the caller may go on: there are no edits, they were discarded, or they were saved.
// False on Cancel, or when the save failed or was cancelled.
bool SceneEditing::settleUnsavedEdits() {
    if (!dock_->hasUnsavedEdits()) {
        return true;
    }
    const QString path = window_.scenePath();
    const QString name =
        path.isEmpty() ? QStringLiteral("The scene text") : QFileInfo(path).fileName();
    switch (prompt_(&window_, name)) {
    case UnsavedEditsChoice::Save:
        return save();
    case UnsavedEditsChoice::Discard:
        return true;
    case UnsavedEditsChoice::Cancel:
        break;
    }
    return false;
}

// The problem text and the records are updated on every read, even when nothing is redrawn, so
// clicks select records of the latest text. The scene is shown again only when the text's digest
// differs from the shown one and the read gave a scene.
void SceneEditing::bufferRead(std::shared_ptr<Scene> scene,
                              std::shared_ptr<const SceneTextReading> reading) {
    const QString path = window_.scenePath();
    showProblem(path.isEmpty() ? QStringLiteral("Scene Text") : path, reading->report);
    const QByteArray digest = sceneTextDigest(dock_->text());
    records_ = reading->report.records;
    if (digest == shownDigest_ || !scene) {
        return; // the text of the scene on show: nothing to draw again
    }
    shownDigest_ = digest;
    // A new generation makes refreshOutline draw any outline again for the new scene.
    ++sceneGeneration_;
    dock_->setTemplateCamera(scene->camera);
    window_.showEditedScene(std::move(*scene));
}

void SceneEditing::showProblem(const QString& path, const LoadReport& report) {
    if (const QString problem = loadProblemText(path, report); problem.isEmpty()) {
        status_.clearProblem();
    } else {
        status_.showProblem(problem);
    }
}

// Ignored while the dock is hidden or the view moves. A hit on an object with no record clears the
// outline rather than outlining something the text cannot select.
void SceneEditing::pictureClicked(QPointF devicePosition) {
    if (!dock_->isVisible() || window_.navigator().moving()) {
        return;
    }
    const PictureSize size = window_.navigator().pictureSize();
    const std::optional<std::size_t> object = objectUnderCursor(
        scene_, scene_.camera, size.width, size.height, devicePosition.x(), devicePosition.y());
    const RecordPlace* record = object ? objectRecord(records_, *object) : nullptr;
    if (record != nullptr) {
        dock_->selectRecord(*record);
    }
    outlineObject(record != nullptr ? object : std::nullopt);
}

void SceneEditing::outlineObject(std::optional<std::size_t> objectIndex) {
    outlined_ = objectIndex;
    // All ones forces refreshOutline to draw anew, even for the same scene and camera with an
    // overlay already shown.
    outlineGeneration_ = ~std::uint64_t{0};
    refreshOutline();
}

// Drawn for the scene and view on show, once they rest; the scene changes only
// between frames, on this thread, so reading it here races with no one.
void SceneEditing::refreshOutline() {
    Canvas& canvas = window_.canvas();
    // An index past the object count can be left from an earlier scene. That case, no selection
    // and a hidden dock all clear the overlay.
    if (!outlined_ || *outlined_ >= objectCount(scene_) || !dock_->isVisible()) {
        canvas.clearOverlay();
        return;
    }
    if (window_.navigator().moving() || window_.busy()) {
        return; // the frame at rest comes
    }
    // Skips the redraw when the overlay on show was drawn for this scene generation and this
    // camera.
    if (outlineGeneration_ == sceneGeneration_ && sameCamera(outlineCamera_, scene_.camera) &&
        canvas.hasOverlay()) {
        return;
    }
    const PictureSize size = window_.navigator().pictureSize();
    canvas.setOverlay(objectOutline(scene_, scene_.camera, size.width, size.height, *outlined_),
                      size.width, size.height);
    outlineGeneration_ = sceneGeneration_;
    outlineCamera_ = scene_.camera;
}

// Save is the default button, so Enter saves. Closing the box, or any result other than Save or
// Discard, counts as Cancel.
SceneEditing::UnsavedEditsChoice askAboutUnsavedEdits(QWidget* owner, const QString& name) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsaved Scene Text"),
                    QStringLiteral("%1 has edits that are not saved.").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setInformativeText(QStringLiteral("Save them first?"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SceneEditing::UnsavedEditsChoice::Save;
    case QMessageBox::Discard:
        return SceneEditing::UnsavedEditsChoice::Discard;
    default:
        return SceneEditing::UnsavedEditsChoice::Cancel;
    }
}

} // namespace rt
