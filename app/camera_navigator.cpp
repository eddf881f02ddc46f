// The navigator's gestures (left-drag orbit, right, middle or Shift+left pan, the
// wheel's dolly, the keys) and its frames: a move waits for no frame, quick frames
// follow the camera, the full frame comes once it rests.
#include "app/camera_navigator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "app/camera_saving.h"
#include "app/canvas.h"
#include "app/main_window.h"
#include "app/model_opening.h"
#include "render/picture_limits.h"
#include "scene/camera_motion.h"
#include "scene/camera_pivot.h"

namespace rt {

namespace {

// Dragging across the picture's width turns the view half a turn.
constexpr double TURN_PER_WIDTH = std::numbers::pi;

std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool sameCamera(const Camera& a, const Camera& b) {
    return std::memcmp(&a, &b, sizeof(Camera)) == 0;
}

// Three digits, and rounding dust shown as 0.
QString pointText(Vector3 p) {
    const auto number = [](double v) { return std::abs(v) < 1e-9 ? 0.0 : v; };
    return QStringLiteral("(%1, %2, %3)")
        .arg(number(p.x), 0, 'g', 3)
        .arg(number(p.y), 0, 'g', 3)
        .arg(number(p.z), 0, 'g', 3);
}

bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
        return true;
    default:
        return false;
    }
}

} // namespace

CameraNavigator::CameraNavigator(MainWindow& window, Scene& scene)
    : QObject(&window), window_(window), scene_(scene), home_(scene.camera), target_(scene.camera) {
    restTimer_.setSingleShot(true);
    restTimer_.setInterval(REST_MS);
    connect(&restTimer_, &QTimer::timeout, this, &CameraNavigator::requestFullFrame);
    connect(&window_, &MainWindow::frameEnded, this, &CameraNavigator::frameEnded);
}

bool CameraNavigator::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressed(static_cast<const QMouseEvent&>(*event));
        return true;
    case QEvent::MouseMove:
        mouseMoved(static_cast<const QMouseEvent&>(*event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleased(static_cast<const QMouseEvent&>(*event));
        return true;
    case QEvent::Wheel:
        wheelTurned(static_cast<const QWheelEvent&>(*event));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool CameraNavigator::keyPressed(const QKeyEvent& event) {
    const int key = event.key();
    if (!isNavigationKey(key)) {
        return false;
    }
    if (key == Qt::Key_Home) {
        moveTo(home_);
        return true;
    }
    const PictureSize size = pictureSize();
    const double x = size.width / 2.0;
    const double y = size.height / 2.0;
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        // Page Down undoes Page Up: away by the share that brings the distance back.
        const double fraction = key == Qt::Key_PageUp ? KEY_DOLLY : -KEY_DOLLY / (1.0 - KEY_DOLLY);
        moveTo(dollyCamera(target_, dollyTarget(scene_, target_, size.width, size.height, x, y),
                           fraction));
        return true;
    }
    const double yaw = key == Qt::Key_Left ? KEY_TURN : key == Qt::Key_Right ? -KEY_TURN : 0.0;
    const double pitch = key == Qt::Key_Up ? KEY_TURN : key == Qt::Key_Down ? -KEY_TURN : 0.0;
    const Vector3 pivot = orbitPivot(scene_, target_, size.width, size.height, x, y);
    moveTo(orbitCamera(target_, pivot, yaw, pitch));
    return true;
}

bool CameraNavigator::keyReleased(const QKeyEvent& event) {
    if (!isNavigationKey(event.key())) {
        return false;
    }
    if (!event.isAutoRepeat()) {
        restTimer_.stop();
        requestFullFrame();
    }
    return true;
}

void CameraNavigator::resetCamera() {
    if (!moving_ && sameCamera(target_, home_)) {
        return; // nothing moved: the picture shown is already the file's
    }
    moveTo(home_);
    restTimer_.stop();
    requestFullFrame();
}

void CameraNavigator::saveCamera() {
    const QString path = window_.scenePath();
    if (path.isEmpty()) {
        window_.showStatus(QStringLiteral("No scene file is open to save the camera to"));
        return;
    }
    const QString name = QFileInfo(path).fileName();
    if (isModelPath(path)) {
        // A model file holds no camera record: rewriting it would destroy the model.
        window_.showStatus(QStringLiteral("%1 is a model, not a scene file: save the scene with "
                                          "File > Save Scene As..., then open that")
                               .arg(name));
        return;
    }
    std::string error;
    if (!saveCameraToSceneFile(fileSystemPath(path), target_, error)) {
        window_.showStatus(QStringLiteral("Cannot save the camera to %1: %2")
                               .arg(name, QString::fromStdString(error)));
        return;
    }
    home_ = target_; // the file's camera now
    window_.showStatus(QStringLiteral("Saved the camera to %1").arg(name));
}

void CameraNavigator::sceneOpened() {
    drag_.reset();
    restTimer_.stop();
    editedScene_.reset();
    pending_ = quickDrawing_ = fullFrameWanted_ = moving_ = false;
    home_ = target_ = scene_.camera;
}

void CameraNavigator::sceneReloaded() {
    const bool fileCameraKept = sameCamera(scene_.camera, home_);
    restTimer_.stop();
    editedScene_.reset();
    pending_ = quickDrawing_ = fullFrameWanted_ = moving_ = false;
    if (fileCameraKept) {
        scene_.camera = target_; // not busy: the reload stopped any frame
    } else {
        drag_.reset();
        home_ = target_ = scene_.camera;
    }
}

void CameraNavigator::showEditedScene(Scene&& scene) {
    if (!sameCamera(scene.camera, home_)) {
        drag_.reset(); // the text moved the camera: its view is the one to show
        home_ = target_ = scene.camera;
    }
    if (!scene.accelerator.built) {
        buildAccelerator(scene);
    }
    editedScene_ = std::move(scene); // a newer text replaces one still waiting
    moveTo(target_);
}

// The end of any frame; only ours matter, and only once the workers are idle
// (the end of a frame that a move stopped may arrive after the next has started).
void CameraNavigator::frameEnded() {
    if (!quickDrawing_ || window_.busy()) {
        return;
    }
    quickDrawing_ = false;
    pace_.frameTimed(pictureSize(), block_, static_cast<double>(quickClock_.nsecsElapsed()) * 1e-9);
    if (sinceQuickFrame_.isValid()) {
        const double seconds = static_cast<double>(sinceQuickFrame_.nsecsElapsed()) * 1e-9;
        const double rate = seconds > 0.0 ? 1.0 / seconds : 0.0;
        framesPerSecond_ = framesPerSecond_ > 0.0 ? 0.7 * framesPerSecond_ + 0.3 * rate : rate;
    }
    sinceQuickFrame_.start();
    window_.canvas().update();
    showQuickFrameStatus();
    emit quickFrameShown(block_);
    if (pending_) {
        showTarget();
    } else if (fullFrameWanted_) {
        startFullFrame();
    }
}

void CameraNavigator::mousePressed(const QMouseEvent& event) {
    if (drag_) {
        return;
    }
    const Qt::MouseButton button = event.button();
    const bool shifted = event.modifiers() & Qt::ShiftModifier;
    DragKind kind;
    if (button == Qt::LeftButton && !shifted) {
        kind = DragKind::Orbit;
    } else if (button == Qt::LeftButton || button == Qt::RightButton ||
               button == Qt::MiddleButton) {
        kind = DragKind::Pan;
    } else {
        return;
    }
    const PictureSize size = pictureSize();
    const QPointF at = devicePosition(event.position());
    const Vector3 centre = orbitPivot(scene_, target_, size.width, size.height, at.x(), at.y());
    drag_ = Drag{kind, at, target_, centre, size};
    window_.canvas().setFocus(Qt::MouseFocusReason);
}

void CameraNavigator::mouseReleased(const QMouseEvent& event) {
    if (!drag_ || event.buttons() != Qt::NoButton) {
        return;
    }
    const bool click =
        !drag_->moved && drag_->kind == DragKind::Orbit && event.button() == Qt::LeftButton;
    const QPointF at = drag_->start;
    drag_.reset(); // the rest timer brings the full frame
    if (click) {
        emit pictureClicked(at);
    }
}

void CameraNavigator::mouseMoved(const QMouseEvent& event) {
    if (!drag_ || drag_->size.width <= 0 || drag_->size.height <= 0) {
        return;
    }
    const QPointF shift = devicePosition(event.position()) - drag_->start;
    if (shift.isNull()) {
        return; // no motion: still a click
    }
    drag_->moved = true;
    const Drag& d = *drag_;
    if (d.kind == DragKind::Orbit) {
        const double perPixel = TURN_PER_WIDTH / static_cast<double>(d.size.width);
        moveTo(orbitCamera(d.camera, d.centre, -shift.x() * perPixel, shift.y() * perPixel));
    } else {
        moveTo(panCamera(d.camera, panShift(d.camera, d.size.width, d.size.height, shift.x(),
                                            shift.y(), d.centre)));
    }
}

void CameraNavigator::wheelTurned(const QWheelEvent& event) {
    const double notches = event.angleDelta().y() / 120.0;
    if (notches == 0.0) {
        return;
    }
    // A tenth of the distance per notch toward the target, and back out by the
    // same steps: a notch out undoes a notch in.
    const double fraction = 1.0 - std::pow(1.0 - WHEEL_DOLLY, std::min(notches, 20.0));
    const PictureSize size = pictureSize();
    const QPointF at = devicePosition(event.position());
    moveTo(dollyCamera(
        target_, dollyTarget(scene_, target_, size.width, size.height, at.x(), at.y()), fraction));
}

// The camera heads for `camera`: the running frame, unless it is a quick one of
// ours (which ends within its budget), is stopped, and a quick frame shows the view.
void CameraNavigator::moveTo(const Camera& camera) {
    target_ = camera;
    moving_ = true;
    fullFrameWanted_ = false;
    restTimer_.start();
    if (quickDrawing_) {
        pending_ = true;
        return;
    }
    showTarget();
}

void CameraNavigator::showTarget() {
    pending_ = false;
    if (window_.busy()) {
        window_.stopFrame();
        emit runningFrameStopped();
    }
    // No frame is drawing: the scene may change.
    if (editedScene_) {
        scene_ = std::move(*editedScene_);
        editedScene_.reset();
    }
    scene_.camera = target_;
    if (!moving_) {
        return;
    }
    if (!sinceQuickFrame_.isValid()) {
        framesPerSecond_ = 0.0;
    }
    block_ = pace_.nextBlock(pictureSize());
    quickDrawing_ = true;
    quickClock_.start();
    window_.drawQuickFrame(block_);
}

void CameraNavigator::requestFullFrame() {
    if (!moving_) {
        return;
    }
    fullFrameWanted_ = true;
    if (!quickDrawing_ && !pending_) {
        startFullFrame();
    }
}

void CameraNavigator::startFullFrame() {
    fullFrameWanted_ = false;
    moving_ = false;
    sinceQuickFrame_.invalidate();
    window_.stopFrame();
    window_.drawFullFrame();
    emit fullFrameStarted();
}

void CameraNavigator::showQuickFrameStatus() {
    const PictureSize size = pictureSize();
    const Vector3 lookedAt =
        dollyTarget(scene_, target_, size.width, size.height, size.width / 2.0, size.height / 2.0);
    QString text = QStringLiteral("Eye %1, looking at %2")
                       .arg(pointText(eyePoint(target_)), pointText(lookedAt));
    if (framesPerSecond_ > 0.0) {
        text += QStringLiteral("; %1 frames/s").arg(qRound(framesPerSecond_));
    }
    text += QStringLiteral(", k = %1").arg(block_);
    window_.showStatus(text);
}

PictureSize CameraNavigator::pictureSize() const {
    const PictureSize client = largestPictureWithin(window_.clientSizeInPixels());
    return fitPicture(client.width, client.height, target_.aspectRatio);
}

QPointF CameraNavigator::devicePosition(QPointF logical) const {
    return logical * window_.canvas().devicePixelRatioF();
}

} // namespace rt
