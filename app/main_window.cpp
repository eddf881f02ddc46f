// The main window's commands and keys, the start and stop of renders, the
// check marks that mirror the option flags, the greyed items and the status bar.
#include "app/main_window.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <new>
#include <thread>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

#include "app/camera_navigator.h"
#include "app/canvas.h"
#include "app/commands.h"
#include "app/frame_status_text.h"
#include "app/load_text.h"
#include "app/model_opening.h"
#include "app/option_marks.h"
#include "app/picture_dialog.h"
#include "app/picture_saving.h"
#include "app/render_mode_name.h"
#include "app/scene_dialog.h"
#include "app/scene_drop.h"
#include "app/scene_editing.h"
#include "app/scene_file_check.h"
#include "app/scene_saving.h"
#include "app/scene_text_dock.h"
#include "render/picture_limits.h"
#include "render/readable_numbers.h"
#include "scene/scene_loader.h"

namespace rt {

namespace {

std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

int defaultWorkerCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

QString cannotOpenText(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open %1: %2").arg(QFileInfo(path).fileName(), reason);
}

} // namespace

MainWindow::MainWindow(Scene& scene, RenderOptions& options, QWidget* parent)
    : QMainWindow(parent), scene_(scene), options_(options), workerCount_(defaultWorkerCount()),
      canvas_(new Canvas(offscreenImage_, this)), chooseSceneFile_(rt::chooseSceneFile),
      choosePictureFile_(
          [this](QWidget* owner) { return rt::choosePictureFile(owner, suggestedPicturePath()); }),
      chooseSceneSaveFile_(rt::chooseSceneSaveFile), status_(*statusBar()) {
    navigator_ = new CameraNavigator(*this, scene_);
    canvas_->installEventFilter(navigator_);
    setWindowTitle(QStringLiteral("Ray Tracer by Quillmar"));
    setCentralWidget(canvas_);
    setFocusProxy(canvas_);
    canvas_->setFocus();
    setAcceptDrops(true);
    menuBar()->setNativeMenuBar(false); // the menus belong to the window, as its size counts them
    menuActions_ = buildMainMenu(*menuBar());
    for (const auto& [identifier, action] : menuActions_) {
        connect(action, &QAction::triggered, this, [this, identifier = identifier] {
            runCommand(identifier);
            showOptionMarks(); // Qt flips a checkable item on its own; the flag decides
        });
    }
    editing_ = new SceneEditing(*this, scene_, status_, reloader_);
    connect(&editing_->dock(), &SceneTextDock::reloadedFromDisk, this, &MainWindow::reloadScene);
    connect(editing_->dock().toggleViewAction(), &QAction::toggled, this,
            [this](bool shown) { menuAction(SCENE_TEXT_COMMAND)->setChecked(shown); });
    addWindowShortcuts();
    statusBar()->setSizeGripEnabled(false);
    showOptionMarks();
    updateRenderMenus();
    repaintTimer_.setInterval(REPAINT_INTERVAL_MS);
    connect(this, &MainWindow::renderThreadFinished, this, &MainWindow::endOfFrame,
            Qt::QueuedConnection);
    connect(&repaintTimer_, &QTimer::timeout, canvas_, qOverload<>(&QWidget::update));
    connect(&repaintTimer_, &QTimer::timeout, this, &MainWindow::showRenderProgress);
    connect(&reloader_, &SceneReloader::reloadWanted, this, &MainWindow::reloadScene);
    connect(&reloader_, &SceneReloader::unreadable, this, &MainWindow::keepSceneOfUnreadableFile);
    resize(400, 445);
}

MainWindow::~MainWindow() {
    shutdown();
    // The dock is hidden as the window goes, after the members the hooks read.
    disconnect(editing_->dock().toggleViewAction(), &QAction::toggled, nullptr, nullptr);
}

void MainWindow::runCommand(int identifier) {
    if (const auto mode = renderModeOf(identifier)) {
        beginRender(*mode);
    } else if (std::atomic<bool>* flag = lightingFlag(options_, identifier)) {
        toggleOption(identifier, *flag);
    } else if (identifier >= SHADOWS_OFF_COMMAND && identifier <= SHADOWS_SOFT_COMMAND) {
        selectShadowMode(options_, static_cast<ShadowMode>(identifier - SHADOWS_OFF_COMMAND));
        showOptionMarks();
    } else if (identifier >= ANTI_ALIAS_OFF_COMMAND && identifier <= ANTI_ALIAS_JITTERED_COMMAND) {
        selectAntiAliasMode(options_,
                            static_cast<AntiAliasMode>(identifier - ANTI_ALIAS_OFF_COMMAND));
        showOptionMarks();
    } else if (identifier == OPEN_COMMAND) {
        loadScene();
    } else if (identifier == SAVE_PICTURE_COMMAND) {
        savePicture();
    } else if (identifier == SAVE_SCENE_COMMAND) {
        saveScene();
    } else if (identifier == SAVE_SCENE_TEXT_COMMAND) {
        editing_->save();
    } else if (identifier == SCENE_TEXT_COMMAND) {
        editing_->toggleDock();
    } else if (identifier == QUIT_COMMAND) {
        if (editing_->settleUnsavedEdits()) {
            QCoreApplication::exit(0); // the shutdown after the loop stops a running render
        }
    } else if (identifier == STOP_COMMAND) {
        stopRender();
    } else if (identifier == RESET_CAMERA_COMMAND) {
        navigator_->resetCamera();
    } else if (identifier == SAVE_CAMERA_COMMAND) {
        navigator_->saveCamera();
    } else if (identifier == LIVE_RELOAD_COMMAND) {
        reloader_.setEnabled(!reloader_.enabled());
        menuAction(LIVE_RELOAD_COMMAND)->setChecked(reloader_.enabled());
    }
}

void MainWindow::shutdown() {
    renderThread_.stopAndJoin();
    repaintTimer_.stop();
}

void MainWindow::setWorkerCount(int workers) {
    workerCount_ = std::max(workers, 1);
}

QAction* MainWindow::menuAction(int identifier) const {
    const auto found = menuActions_.find(identifier);
    return found == menuActions_.end() ? nullptr : found->second;
}

PictureSize MainWindow::clientSizeInPixels() const {
    const qreal ratio = canvas_->devicePixelRatioF();
    return {qRound(canvas_->width() * ratio), qRound(canvas_->height() * ratio)};
}

QString MainWindow::suggestedPicturePath() const {
    return rt::suggestedPicturePath(scenePath(), renderMode_);
}

QString MainWindow::statusText() const {
    return status_.message();
}

bool MainWindow::pictureHasFocus() const {
    const QWidget* focused = focusWidget();
    return focused == nullptr || focused == canvas_ || focused == this;
}

// Keys that act wherever the keyboard is in the window, a docked or floating
// editor included: they are never text.
void MainWindow::addWindowShortcuts() {
    const auto add = [this](QKeySequence keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::Key_Escape), [this] { runCommand(STOP_COMMAND); });
    add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { runCommand(SAVE_SCENE_TEXT_COMMAND); });
    add(QKeySequence(Qt::Key_F6), [this] { canvas_->setFocus(Qt::ShortcutFocusReason); });
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        runCommand(STOP_COMMAND);
        return;
    }
    if (!pictureHasFocus()) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Home) {
        runCommand(RESET_CAMERA_COMMAND);
        return;
    }
    if (navigator_->keyPressed(*event)) {
        return;
    }
    // Letters typed with Ctrl or Alt are not characters the window takes.
    const auto chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    if (text.size() != 1 || (event->modifiers() & chords)) {
        return;
    }
    if (const auto command = commandForCharacter(text.front().unicode())) {
        if (*command == SCENE_TEXT_COMMAND) {
            editing_->editText(); // the key always shows the text; the menu item toggles it
        } else {
            runCommand(*command);
        }
    }
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!navigator_->keyReleased(*event)) {
        QMainWindow::keyReleaseEvent(event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!editing_->settleUnsavedEdits()) {
        event->ignore();
        return;
    }
    shutdown();
    event->accept();
    QCoreApplication::exit(0);
}

// Any local item is taken in, so that a drop of the wrong kind can say why it was refused.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy_ && !droppedLocalItems(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

// Nothing is given up before the dropped item is known to be a readable scene file.
void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList items = droppedLocalItems(event->mimeData());
    if (busy_ || items.isEmpty()) {
        return;
    }
    const DropChoice choice = chooseDroppedScene(items);
    if (!choice.refusal.isEmpty()) {
        status_.showMessage(cannotOpenText(choice.path, choice.refusal));
    } else if (openSceneFile(choice.path)) {
        event->acceptProposedAction();
    }
}

void MainWindow::loadScene() {
    if (busy_) {
        return;
    }
    if (const std::optional<QString> path = chooseSceneFile_(this)) {
        openSceneFile(*path);
    }
}

// Also the end of the Open dialog, which runs an event loop: a reload may have
// started a frame while it was open.
bool MainWindow::openSceneFile(const QString& path) {
    if (busy_) {
        status_.showMessage(QStringLiteral("A frame is being drawn; %1 was not opened")
                                .arg(QFileInfo(path).fileName()));
        return false;
    }
    // The loader empties the scene even for a file it cannot open: look first.
    const SceneFileCheck check = checkSceneFile(path);
    if (!check.readable) {
        status_.showMessage(cannotOpenText(path, check.reason));
        return false;
    }
    if (!editing_->settleUnsavedEdits()) {
        return false;
    }
    renderedSinceOpen_ = false;
    loadSceneFile(path);
    navigator_->sceneOpened();
    reloader_.loaded(path, check.digest);
    return true;
}

// The scene holds what was read before any problem; the problem stays on show
// until a load without one.
void MainWindow::loadSceneFile(const QString& path) {
    if (isModelPath(path)) {
        const ModelOpening opening = openModel(path, scene_);
        status_.showMessage(opening.summary.isEmpty() ? opening.problem : opening.summary);
        if (opening.problem.isEmpty()) {
            status_.clearProblem();
        } else {
            status_.showProblem(opening.problem);
        }
        editing_->sceneLoaded(path, nullptr);
        return;
    }
    const LoadReport report = rt::loadSceneFile(fileSystemPath(path), scene_);
    editing_->sceneLoaded(path, &report);
    status_.showMessage(loadSummaryText(path, scene_));
    if (const QString problem = loadProblemText(path, report); problem.isEmpty()) {
        status_.clearProblem();
    } else {
        status_.showProblem(problem);
    }
}

// The file's content changed: read it anew and, if the user has rendered it,
// render it again in the same mode. A half-written file loads what is there; the
// rest of the write brings another change.
void MainWindow::reloadScene() {
    if (!editing_->takeOutsideChange()) {
        return; // unsaved edits: the dock offers the file's text, the scene stays theirs
    }
    stopRender();
    loadSceneFile(reloader_.path());
    navigator_->sceneReloaded();
    emit sceneReloaded();
    if (renderedSinceOpen_) {
        beginRender(renderMode_);
    }
}

// The scene, its picture and a running render stay; a readable file again reloads.
void MainWindow::keepSceneOfUnreadableFile(const QString& reason) {
    status_.showProblem(unreadableReloadText(reloader_.path(), reason));
}

void MainWindow::savePicture() {
    if (busy_) {
        return;
    }
    const std::optional<QString> path = choosePictureFile_(this);
    if (!path) {
        return;
    }
    const QString name = QFileInfo(*path).fileName();
    // The dialog ran an event loop: a reload may have started a frame meanwhile,
    // and a frame still being drawn is never written.
    if (busy_) {
        status_.showMessage(QStringLiteral("A frame is being drawn; %1 was not saved").arg(name));
        return;
    }
    std::string error;
    if (rt::savePicture(offscreenImage_, fittedSize_, fileSystemPath(*path), error)) {
        status_.showMessage(QStringLiteral("Saved %1 (%2x%3)")
                                .arg(name, QString::number(fittedSize_.width),
                                     QString::number(fittedSize_.height)));
    } else {
        status_.showMessage(
            QStringLiteral("Cannot save %1: %2").arg(name, QString::fromStdString(error)));
    }
}

// The scene as it is open (a model imported, the camera moved) written as scene
// text beside the chosen name and renamed into place.
void MainWindow::saveScene() {
    if (busy_) {
        return;
    }
    const std::optional<QString> path = chooseSceneSaveFile_(this);
    if (!path) {
        return;
    }
    std::string error;
    const QString name = QFileInfo(*path).fileName();
    if (writeSceneFile(scene_, fileSystemPath(*path), error)) {
        status_.showMessage(QStringLiteral("Saved %1").arg(name));
    } else {
        status_.showMessage(
            QStringLiteral("Cannot save %1: %2").arg(name, QString::fromStdString(error)));
    }
}

void MainWindow::beginRender(RenderMode mode) {
    if (busy_ || !makeOffscreenImage(largestPictureWithin(clientSizeInPixels()))) {
        return;
    }
    renderMode_ = mode;
    busy_ = true;
    renderedSinceOpen_ = true;
    updateRenderMenus();
    startRender();
    canvas_->repaint();
}

void MainWindow::drawQuickFrame(int block) {
    if (busy_) {
        return;
    }
    const auto copy = [](const std::atomic<bool>& from, std::atomic<bool>& to) {
        to = from.load();
    };
    copy(options_.specular, quickOptions_.specular);
    copy(options_.ambient, quickOptions_.ambient);
    copy(options_.reflection, quickOptions_.reflection);
    copy(options_.transmission, quickOptions_.transmission);
    copy(options_.attenuation, quickOptions_.attenuation);
    selectShadowMode(quickOptions_,
                     shadowMode(options_) == ShadowMode::Off ? ShadowMode::Off : ShadowMode::Hard);
    selectAntiAliasMode(quickOptions_, AntiAliasMode::Off);
    if (!makeOffscreenImage(largestPictureWithin(clientSizeInPixels()))) {
        return;
    }
    busy_ = true;
    updateRenderMenus();
    // Shown once, when it ends: a half-drawn quick frame would only flicker.
    startFrame(quickOptions_, block);
    repaintTimer_.stop();
}

void MainWindow::showEditedScene(Scene&& scene) {
    navigator_->showEditedScene(std::move(scene));
}

void MainWindow::showStatus(const QString& text) {
    status_.showMessage(text);
}

// The new frame's image, at most the largest picture, is made here rather than on
// the render thread, so that a picture too large for the memory is a message and
// the old picture stays.
bool MainWindow::makeOffscreenImage(PictureSize client) {
    try {
        offscreenImage_.startFrame(client.width, client.height);
    } catch (const std::bad_alloc&) {
        status_.showMessage(
            QStringLiteral("Not enough memory for a %1 x %2 picture; the old picture is kept")
                .arg(QString::number(client.width), QString::number(client.height)));
        return false;
    }
    fittedSize_ = fitPicture(client.width, client.height, scene_.camera.aspectRatio);
    const PictureSize window = clientSizeInPixels();
    sizeNote_.clear();
    if (window.width != client.width || window.height != client.height) {
        sizeNote_ =
            QStringLiteral("the window is larger than the largest picture; rendering %1 x %2")
                .arg(QString::number(fittedSize_.width), QString::number(fittedSize_.height));
    }
    return true;
}

// Draws the rows of the image made by makeOffscreenImage.
void MainWindow::startRender() {
    startFrame(options_, 1);
}

// A quick frame (block above 1) draws block rows, each pixel over its block.
void MainWindow::startFrame(const RenderOptions& options, int block) {
    const PictureSize size = fittedSize_;
    ParallelFrameSettings settings;
    settings.mode = renderMode_;
    settings.threads = workerCount_;
    settings.seed = static_cast<std::uint32_t>(std::time(nullptr));
    settings.block = block;
    rowsDone_ = 0;
    const RowRange rows{0, blocksAcross(size.height, std::max(block, 1))};
    auto frame = [this, &options, settings, size, rows](const std::atomic<bool>& stopRequested) {
        const auto start = std::chrono::steady_clock::now();
        const FrameStatistics statistics =
            renderRowsParallel(scene_, options, stopRequested, settings, size, rows,
                               offscreenImage_, [this](int done, int) { rowsDone_ = done; });
        offscreenImage_.finishFrame(size.width, size.height);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const std::lock_guard lock(frameReportMutex_);
        frameReport_ = {statistics, elapsed.count()};
    };
    // Queued through a connection made on this thread, never waited for: the main
    // thread may be joining this very thread.
    auto endOfFrameHook = [this] { emit renderThreadFinished(); };
    renderClock_.start();
    renderThread_.start(busy_, std::move(frame), std::move(endOfFrameHook));
    repaintTimer_.start();
    showRenderProgress();
    emit renderStarted();
}

void MainWindow::stopRender() {
    if (!busy_) {
        return;
    }
    renderThread_.stopAndJoin();
    busy_ = false;
    updateRenderMenus();
}

void MainWindow::endOfFrame() {
    updateRenderMenus();
    emit frameEnded();
}

void MainWindow::showRenderProgress() {
    if (!busy_) {
        return;
    }
    status_.showMessage(frameProgressText(QString::fromLatin1(renderModeName(renderMode_)),
                                          rowsDone_.load(), fittedSize_.height,
                                          renderClock_.elapsed() / 1000.0, sizeNote_));
}

// The size, the time and the speed of the frame that has just ended.
void MainWindow::showFrameReport() {
    FrameReport report;
    {
        const std::lock_guard lock(frameReportMutex_);
        report = frameReport_;
    }
    status_.showMessage(frameReportText(QString::fromLatin1(renderModeName(renderMode_)),
                                        report.statistics, report.seconds, sizeNote_));
}

void MainWindow::toggleOption(int identifier, std::atomic<bool>& flag) {
    menuAction(identifier)->setChecked(!flag);
    flag = !flag;
}

void MainWindow::showOptionMarks() {
    rt::showOptionMarks(menuActions_, options_);
    menuAction(LIVE_RELOAD_COMMAND)->setChecked(reloader_.enabled());
    menuAction(SCENE_TEXT_COMMAND)->setChecked(!editing_->dock().isHidden());
}

// Both the commands and the end of a frame come here; the state shown is read
// from `busy`, so a late end-of-frame call never undoes a newer render's state.
void MainWindow::updateRenderMenus() {
    const bool busy = busy_;
    for (int identifier : {OPEN_COMMAND, SAVE_PICTURE_COMMAND, SAVE_SCENE_COMMAND, PREVIEW_COMMAND,
                           RENDER_COMMAND, NORMALS_COMMAND, DEPTH_COMMAND}) {
        menuAction(identifier)->setEnabled(!busy);
    }
    menuAction(STOP_COMMAND)->setEnabled(busy);
    if (!busy && repaintTimer_.isActive()) {
        repaintTimer_.stop();
        canvas_->update(); // the finished picture, once more
        showFrameReport();
    }
}

} // namespace rt
