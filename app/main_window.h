// MainWindow: the one top-level window with its menu bar and canvas; runs the
// commands of menus and keys, and starts, stops and shows the renders.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QMainWindow>
#include <QTimer>

#include "app/main_menu.h"
#include "render/offscreen_image.h"
#include "render/render_mode.h"
#include "render/render_thread.h"
#include "scene/scene.h"
#include "shading/random.h"
#include "shading/render_options.h"

namespace rt {

class Canvas;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Asks the user for a scene file; nothing when cancelled.
    using SceneFileChooser = std::function<std::optional<QString>(QWidget* owner)>;

    static constexpr int REPAINT_INTERVAL_MS = 33; // about 30 pictures a second

    // The scene and the options outlive the window; the render thread reads them.
    MainWindow(Scene& scene, RenderOptions& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // A menu command by identifier; unknown identifiers are ignored.
    void runCommand(int identifier);
    // Stops and joins a running render: the last step before the window goes.
    void shutdown();

    QAction* menuAction(int identifier) const;
    // Set from the start of a render until its thread has ended or it was stopped.
    bool busy() const { return busy_; }
    RenderMode renderMode() const { return renderMode_; }
    Canvas& canvas() const { return *canvas_; }
    const OffscreenImage& offscreenImage() const { return offscreenImage_; }
    void setSceneFileChooser(SceneFileChooser chooser) { chooseSceneFile_ = std::move(chooser); }

signals:
    void renderStarted();
    // The end-of-frame hook has run on this window's thread.
    void frameEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void endOfFrame();
    void loadScene();
    void beginRender(RenderMode mode);
    void startRender();
    void stopRender();
    void toggleOption(int identifier, std::atomic<bool>& flag);
    void showOptionMarks();
    void updateRenderMenus();
    std::atomic<bool>* optionFlag(int identifier);

    Scene& scene_;
    RenderOptions& options_;
    std::atomic<bool> busy_{false};               // cleared by the render thread at the frame's end
    RenderMode renderMode_ = RenderMode::Preview; // written only while not busy
    Random random_;                               // used by the render thread only
    OffscreenImage offscreenImage_;
    Canvas* canvas_;
    MenuActions menuActions_;
    QTimer repaintTimer_;
    SceneFileChooser chooseSceneFile_;
    RenderThread renderThread_; // last: joined before the members it reads go
};

} // namespace rt
