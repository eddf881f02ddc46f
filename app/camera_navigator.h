// CameraNavigator: turns the canvas's mouse events and the window's navigation
// keys into rigid camera motions, and paces quick frames while the camera moves
// or the scene is edited.
#pragma once

#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>

#include "render/frame_loop.h"
#include "render/quick_frame_pace.h"
#include "scene/scene.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace rt {

class MainWindow;

class CameraNavigator : public QObject {
    Q_OBJECT
public:
    static constexpr int REST_MS = 150; // a pause this long brings the full frame
    static constexpr double KEY_TURN = 0.0872664625997164788; // five degrees per arrow press
    static constexpr double KEY_DOLLY = 0.1;                  // of the distance per Page Up
    static constexpr double WHEEL_DOLLY = 0.1;                // of the distance per wheel notch

    // The scene outlives the navigator; the window draws the frames it asks for.
    CameraNavigator(MainWindow& window, Scene& scene);

    // The canvas's mouse events, as its event filter.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Arrows, Page Up, Page Down and Home; true when the key was one of them.
    bool keyPressed(const QKeyEvent& event);
    bool keyReleased(const QKeyEvent& event);

    // Back to the camera of the file as last loaded, bit for bit.
    void resetCamera();
    // Writes the camera into the scene file's Camera record; says how in the status bar.
    void saveCamera();

    // A new file was loaded: its camera is the one Home goes back to.
    void sceneOpened();
    // The file was read again: the view stays unless the file's camera changed.
    void sceneReloaded();
    // A scene read from edited text: swapped in and shown as a camera move is, a
    // quick frame at once (or when the running quick one ends, only the newest of
    // those that came meanwhile) and the full frame once edits rest. The view stays
    // unless the edit changed the camera.
    void showEditedScene(Scene&& scene);

    // Where the camera is heading: the scene's camera once the frame drawing has ended.
    const Camera& camera() const { return target_; }
    const Camera& homeCamera() const { return home_; }
    // From the first motion until the full frame after it starts.
    bool moving() const { return moving_; }
    int lastBlock() const { return block_; }
    double quickFramesPerSecond() const { return framesPerSecond_; }
    // The fitted picture a frame started now draws, in device pixels.
    PictureSize pictureSize() const;

signals:
    // A quick frame has been drawn and shown, in blocks of `block` x `block`.
    void quickFrameShown(int block);
    // The full frame after a motion has started.
    void fullFrameStarted();
    // A motion stopped a frame that was still being drawn, to show itself at once.
    void runningFrameStopped();
    // The left button went down and up on the picture without moving: a click, at
    // this position in device pixels.
    void pictureClicked(QPointF devicePosition);

private:
    enum class DragKind { Orbit, Pan };
    struct Drag {
        DragKind kind;
        QPointF start;  // in device pixels
        Camera camera;  // at the start of the drag
        Vector3 centre; // the orbit's pivot or the pan's anchor
        PictureSize size;
        bool moved = false; // the pointer left the press position: no click
    };

    void frameEnded();
    void mousePressed(const QMouseEvent& event);
    void mouseMoved(const QMouseEvent& event);
    void mouseReleased(const QMouseEvent& event);
    void wheelTurned(const QWheelEvent& event);
    void moveTo(const Camera& camera);
    void showTarget();
    void requestFullFrame();
    void startFullFrame();
    void showQuickFrameStatus();
    QPointF devicePosition(QPointF logical) const;

    MainWindow& window_;
    Scene& scene_;
    Camera home_;
    Camera target_;
    std::optional<Drag> drag_;
    std::optional<Scene> editedScene_; // waits for the quick frame drawing to end
    bool pending_ = false;             // target_ not yet in the scene: a quick frame is drawing
    bool quickDrawing_ = false;        // a quick frame of ours is on the workers
    bool fullFrameWanted_ = false;
    bool moving_ = false;
    int block_ = QuickFramePace::FIRST_BLOCK;
    QuickFramePace pace_;
    QTimer restTimer_;
    QElapsedTimer quickClock_;      // since the quick frame on the workers started
    QElapsedTimer sinceQuickFrame_; // since the last quick frame was shown
    double framesPerSecond_ = 0.0;
};

} // namespace rt
