// MainWindow: the one top-level window with its menu bar, canvas and status bar;
// runs the commands of menus and keys, and starts, stops and shows the renders.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include "app/main_menu.h"
#include "app/scene_reloader.h"
#include "app/status_bar.h"
#include "render/offscreen_image.h"
#include "render/parallel_frame.h"
#include "render/render_mode.h"
#include "render/render_thread.h"
#include "scene/scene.h"
#include "shading/render_options.h"

namespace rt {

class Canvas;
class CameraNavigator;
class SceneEditing;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Asks the user for a file (a scene to open, a picture to save); nothing when cancelled.
    using FileChooser = std::function<std::optional<QString>(QWidget* owner)>;
    using SceneFileChooser = FileChooser;

    static constexpr int REPAINT_INTERVAL_MS = 33; // about 30 pictures a second

    // The scene and the options outlive the window; the render workers read them.
    MainWindow(Scene& scene, RenderOptions& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // A menu command by identifier; unknown identifiers are ignored.
    void runCommand(int identifier);
    // Loads the scene file as Open does and watches it; refused while busy, and
    // refused with a message, the open scene kept, when the file cannot be read.
    bool openSceneFile(const QString& path);
    // Stops and joins a running render: the last step before the window goes.
    void shutdown();
    // How many worker threads draw a frame (at least one); takes effect at the next render.
    void setWorkerCount(int workers);
    int workerCount() const { return workerCount_; }

    QAction* menuAction(int identifier) const;
    // Set from the start of a render until its last worker has ended or it was stopped.
    bool busy() const { return busy_; }
    RenderMode renderMode() const { return renderMode_; }
    Canvas& canvas() const { return *canvas_; }
    const OffscreenImage& offscreenImage() const { return offscreenImage_; }
    // The size in device pixels that a render started now would fill.
    PictureSize clientSizeInPixels() const;
    // The message of the moment; the load problem has a place of its own.
    QString statusText() const;
    const StatusBar& statusArea() const { return status_; }
    const QString& scenePath() const { return reloader_.path(); }
    const SceneReloader& sceneReloader() const { return reloader_; }
    // Where Save Picture As suggests the picture go, after the scene and the mode.
    QString suggestedPicturePath() const;
    void setSceneFileChooser(FileChooser chooser) { chooseSceneFile_ = std::move(chooser); }
    void setPictureFileChooser(FileChooser chooser) { choosePictureFile_ = std::move(chooser); }
    void setSceneSaveChooser(FileChooser chooser) { chooseSceneSaveFile_ = std::move(chooser); }
    CameraNavigator& navigator() const { return *navigator_; }
    SceneEditing& sceneEditing() const { return *editing_; }
    // Asks for a scene file to write, as Save Scene As does.
    std::optional<QString> chooseSceneSavePath() { return chooseSceneSaveFile_(this); }

    // The camera navigator's frames, drawn only while no frame is: a quick frame
    // of the current mode in blocks of `block` (without anti-aliasing or soft
    // shadows, shown when it ends), and the full frame as a render command draws it.
    void drawQuickFrame(int block);
    void drawFullFrame() { beginRender(renderMode_); }
    // Stops the running frame, if there is one, and waits for it.
    void stopFrame() { stopRender(); }
    // A scene read from the edited text, shown as after a camera move: the running
    // frame stopped, a quick frame, then the full frame once the edits rest.
    void showEditedScene(Scene&& scene);
    // The single-key commands are the picture's: they act while the canvas (or the
    // window itself) has the keyboard, never while another widget has it.
    bool pictureHasFocus() const;
    void showStatus(const QString& text);

signals:
    void renderStarted();
    // The end-of-frame hook has run on this window's thread.
    void frameEnded();
    // The open scene file was read again after its content changed on disk.
    void sceneReloaded();
    // Emitted by the render thread as its last act; queued to endOfFrame here.
    void renderThreadFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What the last frame's render thread left for the status bar.
    struct FrameReport {
        FrameStatistics statistics;
        double seconds = 0.0;
    };

    void endOfFrame();
    void loadScene();
    void loadSceneFile(const QString& path);
    void reloadScene();
    void keepSceneOfUnreadableFile(const QString& reason);
    void addWindowShortcuts();
    void saveScene();
    void savePicture();
    void beginRender(RenderMode mode);
    bool makeOffscreenImage(PictureSize client);
    void startRender();
    void startFrame(const RenderOptions& options, int block);
    void stopRender();
    void showRenderProgress();
    void showFrameReport();
    void toggleOption(int identifier, std::atomic<bool>& flag);
    void showOptionMarks();
    void updateRenderMenus();

    Scene& scene_;
    RenderOptions& options_;
    std::atomic<bool> busy_{false};               // cleared by the render thread at the frame's end
    RenderMode renderMode_ = RenderMode::Preview; // written only while not busy
    int workerCount_;
    bool renderedSinceOpen_ = false; // a reload renders again only after a render
    PictureSize fittedSize_;         // of the last frame started; what Save writes
    QString sizeNote_;               // why the last frame is smaller than the window, if it is
    std::atomic<int> rowsDone_{0};   // of the running frame, for the status bar
    QElapsedTimer renderClock_;
    mutable std::mutex frameReportMutex_;
    FrameReport frameReport_;
    OffscreenImage offscreenImage_;
    Canvas* canvas_;
    MenuActions menuActions_;
    RenderOptions quickOptions_; // the options of quick frames, set as each starts
    CameraNavigator* navigator_;
    SceneEditing* editing_ = nullptr;
    QTimer repaintTimer_;
    FileChooser chooseSceneFile_;
    FileChooser choosePictureFile_;
    FileChooser chooseSceneSaveFile_;
    StatusBar status_;
    SceneReloader reloader_;
    RenderThread renderThread_; // last: joined before the members it reads go
};

} // namespace rt
