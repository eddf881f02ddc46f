// SceneEditing: the scene text dock wired to the main window: the open file's text
// shown, edits read into the picture, clicks finding records, saving and prompts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QString>

#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/scene_loader.h"

class QWidget;

namespace rt {

class MainWindow;
class SceneReloader;
class SceneTextDock;
class StatusBar;
struct SceneTextReading;

class SceneEditing : public QObject {
    Q_OBJECT
public:
    enum class UnsavedEditsChoice { Save, Discard, Cancel };
    // Asks what to do with unsaved edits of the scene named `name`.
    using UnsavedEditsPrompt =
        std::function<UnsavedEditsChoice(QWidget* owner, const QString& name)>;

    // The window, its scene, status bar and reloader outlive this object.
    SceneEditing(MainWindow& window, Scene& scene, StatusBar& status, SceneReloader& reloader);

    SceneTextDock& dock() const { return *dock_; }
    void setUnsavedEditsPrompt(UnsavedEditsPrompt prompt) { prompt_ = std::move(prompt); }

    // View > Scene Text: shows or hides the dock.
    void toggleDock();
    // "e" on the picture: the dock shown and the editor given the keyboard.
    void editText();

    // `path` has just been read into the scene: a scene file with its load report,
    // or a model (no report), whose text is the importer's scene written out.
    void sceneLoaded(const QString& path, const LoadReport* report);
    // The open file changed on disk: with unsaved edits the dock keeps them and
    // offers the disk's text, and the window keeps its scene (false); else the
    // buffer follows the file and the window reads it again (true).
    bool takeOutsideChange();

    // Ctrl+S: the buffer written to the open scene file, or to a chosen .txt file
    // when a model or nothing is open; false when nothing was written.
    bool save();
    // Before the scene is given up (quit, another file): true to go on, after
    // saving or discarding unsaved edits as the user chose.
    bool settleUnsavedEdits();

private:
    void bufferRead(std::shared_ptr<Scene> scene, std::shared_ptr<const SceneTextReading> reading);
    void pictureClicked(QPointF devicePosition);
    void outlineObject(std::optional<std::size_t> objectIndex);
    void refreshOutline();
    void showModelText();
    void showDock();
    void showProblem(const QString& path, const LoadReport& report);

    MainWindow& window_;
    Scene& scene_;
    StatusBar& status_;
    SceneReloader& reloader_;
    SceneTextDock* dock_;
    UnsavedEditsPrompt prompt_;
    std::vector<RecordPlace> records_; // of the text the window's scene was read from
    QByteArray shownDigest_;           // of that text
    bool modelTextWanted_ = false;     // a model is open and the dock has not got its text yet
    int widened_ = 0;                  // what showing the dock added to the window's width
    std::optional<std::size_t> outlined_;
    Camera outlineCamera_;              // the view the outline was drawn for
    std::uint64_t sceneGeneration_ = 0; // counts the scenes swapped in
    std::uint64_t outlineGeneration_ = ~std::uint64_t{0};
};

// The question asked on quit or open with unsaved edits: Save, Discard or Cancel.
SceneEditing::UnsavedEditsChoice askAboutUnsavedEdits(QWidget* owner, const QString& name);

} // namespace rt
