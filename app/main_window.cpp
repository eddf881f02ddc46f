// The main window's commands and keys, the start and stop of renders, the
// check marks that mirror the option flags, the greyed items and the status bar.
#include "app/main_window.h"

#include <chrono>
#include <ctime>
#include <filesystem>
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
#include <QMimeData>
#include <QStatusBar>

#include "app/camera_navigator.h"
#include "app/canvas.h"
#include "app/commands.h"
#include "app/picture_dialog.h"
#include "app/picture_saving.h"
#include "app/scene_dialog.h"
#include "scene/scene_loader.h"

namespace rt {

namespace {

const char* modeName(RenderMode mode) {
    switch (mode) {
    case RenderMode::Preview:
        return "Preview";
    case RenderMode::Render:
        return "Render";
    case RenderMode::Normals:
        return "Normals";
    case RenderMode::Depth:
        return "Depth";
    }
    return "";
}

std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// "glass.txt: 9 objects, 2 lights", or the first place the loader stumbled,
// as "glass.txt:3:17: expected a number; ...".
QString describeLoad(const QString& path, const LoadReport& report, const Scene& scene) {
    const QString name = QFileInfo(path).fileName();
    if (!report.opened) {
        return name + QStringLiteral(": cannot open: ") + QString::fromStdString(report.openError);
    }
    if (report.problem) {
        const LoadProblem& problem = *report.problem;
        QString where = name;
        if (problem.line > 0) {
            where += QStringLiteral(":%1:%2").arg(problem.line).arg(problem.column);
        }
        return where + QStringLiteral(": expected ") + QString::fromStdString(problem.expected) +
               QStringLiteral("; the scene holds what was read before it");
    }
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
    };
    return name + QStringLiteral(": ") + count(scene.shapes.size(), "object", "objects") +
           QStringLiteral(", ") + count(scene.lights.size(), "light", "lights");
}

int defaultWorkerCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// A local scene file among dropped items, if there is one.
std::optional<QString> droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return std::nullopt;
}

} // namespace

MainWindow::MainWindow(Scene& scene, RenderOptions& options, QWidget* parent)
    : QMainWindow(parent), scene_(scene), options_(options), workerCount_(defaultWorkerCount()),
      canvas_(new Canvas(offscreenImage_, this)), chooseSceneFile_(rt::chooseSceneFile),
      choosePictureFile_(rt::choosePictureFile) {
    navigator_ = new CameraNavigator(*this, scene_);
    canvas_->installEventFilter(navigator_);
    setWindowTitle(QStringLiteral("Ray Tracer by Quillmar"));
    setCentralWidget(canvas_);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    menuBar()->setNativeMenuBar(false); // the menus belong to the window, as its size counts them
    menuActions_ = buildMainMenu(*menuBar());
    for (const auto& [identifier, action] : menuActions_) {
        connect(action, &QAction::triggered, this, [this, identifier = identifier] {
            runCommand(identifier);
            showOptionMarks(); // Qt flips a checkable item on its own; the flag decides
        });
    }
    statusBar()->setSizeGripEnabled(false);
    showOptionMarks();
    updateRenderMenus();
    repaintTimer_.setInterval(REPAINT_INTERVAL_MS);
    connect(this, &MainWindow::renderThreadFinished, this, &MainWindow::endOfFrame,
            Qt::QueuedConnection);
    connect(&repaintTimer_, &QTimer::timeout, canvas_, qOverload<>(&QWidget::update));
    connect(&repaintTimer_, &QTimer::timeout, this, &MainWindow::showRenderProgress);
    connect(&sceneWatcher_, &SceneFileWatcher::changed, this, &MainWindow::reloadScene);
    resize(400, 445);
}

MainWindow::~MainWindow() {
    shutdown();
}

void MainWindow::runCommand(int identifier) {
    if (const auto mode = renderModeOf(identifier)) {
        beginRender(*mode);
    } else if (std::atomic<bool>* flag = optionFlag(identifier)) {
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
    } else if (identifier == QUIT_COMMAND) {
        QCoreApplication::exit(0); // the shutdown after the loop stops a running render
    } else if (identifier == STOP_COMMAND) {
        stopRender();
    } else if (identifier == RESET_CAMERA_COMMAND) {
        navigator_->resetCamera();
    } else if (identifier == SAVE_CAMERA_COMMAND) {
        navigator_->saveCamera();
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

QString MainWindow::statusText() const {
    return statusBar()->currentMessage();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        runCommand(STOP_COMMAND);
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
        runCommand(*command);
    }
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!navigator_->keyReleased(*event)) {
        QMainWindow::keyReleaseEvent(event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shutdown();
    event->accept();
    QCoreApplication::exit(0);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy_ && droppedFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (const auto path = droppedFile(event->mimeData()); path && openSceneFile(*path)) {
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

bool MainWindow::openSceneFile(const QString& path) {
    if (busy_) {
        return false;
    }
    renderedSinceOpen_ = false;
    loadSceneFile(path);
    navigator_->sceneOpened();
    sceneWatcher_.watch(path);
    return true;
}

// The scene holds what was read before any problem; the status bar says which.
void MainWindow::loadSceneFile(const QString& path) {
    const LoadReport report = rt::loadSceneFile(fileSystemPath(path), scene_);
    statusBar()->showMessage(describeLoad(path, report, scene_));
}

// The file was saved again: read it anew and, if the user has rendered it, render
// it again in the same mode. A half-written file loads what is there; the rest of
// the write brings another change.
void MainWindow::reloadScene() {
    stopRender();
    loadSceneFile(sceneWatcher_.path());
    navigator_->sceneReloaded();
    emit sceneReloaded();
    if (renderedSinceOpen_) {
        beginRender(renderMode_);
    }
}

void MainWindow::savePicture() {
    if (busy_) {
        return;
    }
    const std::optional<QString> path = choosePictureFile_(this);
    if (!path) {
        return;
    }
    std::string error;
    const QString name = QFileInfo(*path).fileName();
    if (rt::savePicture(offscreenImage_, fittedSize_, fileSystemPath(*path), error)) {
        statusBar()->showMessage(QStringLiteral("Saved %1 (%2x%3)")
                                     .arg(name)
                                     .arg(fittedSize_.width)
                                     .arg(fittedSize_.height));
    } else {
        statusBar()->showMessage(
            QStringLiteral("Cannot save %1: %2").arg(name, QString::fromStdString(error)));
    }
}

void MainWindow::beginRender(RenderMode mode) {
    if (busy_) {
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
    busy_ = true;
    updateRenderMenus();
    // Shown once, when it ends: a half-drawn quick frame would only flicker.
    startFrame(quickOptions_, block);
    repaintTimer_.stop();
}

void MainWindow::showStatus(const QString& text) {
    statusBar()->showMessage(text);
}

void MainWindow::startRender() {
    startFrame(options_, 1);
}

void MainWindow::startFrame(const RenderOptions& options, int block) {
    const PictureSize client = clientSizeInPixels();
    fittedSize_ = fitPicture(client.width, client.height, scene_.camera.aspectRatio);
    ParallelFrameSettings settings;
    settings.mode = renderMode_;
    settings.threads = workerCount_;
    settings.seed = static_cast<std::uint32_t>(std::time(nullptr));
    settings.block = block;
    rowsDone_ = 0;
    auto frame = [this, &options, settings, client](const std::atomic<bool>& stopRequested) {
        const auto start = std::chrono::steady_clock::now();
        const FrameStatistics statistics = renderFrameParallel(
            scene_, options, stopRequested, settings, client.width, client.height, offscreenImage_,
            [this](int done, int) { rowsDone_ = done; });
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
    statusBar()->showMessage(QStringLiteral("%1: %2 of %3 rows, %4 s")
                                 .arg(QString::fromLatin1(modeName(renderMode_)))
                                 .arg(rowsDone_.load())
                                 .arg(fittedSize_.height)
                                 .arg(renderClock_.elapsed() / 1000.0, 0, 'f', 1));
}

// The size, the time and the speed of the frame that has just ended.
void MainWindow::showFrameReport() {
    FrameReport report;
    {
        const std::lock_guard lock(frameReportMutex_);
        report = frameReport_;
    }
    const FrameStatistics& statistics = report.statistics;
    const QString mode = QString::fromLatin1(modeName(renderMode_));
    if (!statistics.complete()) {
        statusBar()->showMessage(QStringLiteral("%1 stopped: %2 of %3 rows in %4 s")
                                     .arg(mode)
                                     .arg(statistics.rowsFinished)
                                     .arg(statistics.size.height)
                                     .arg(report.seconds, 0, 'f', 2));
        return;
    }
    const double raysPerSecond =
        report.seconds > 0.0 ? static_cast<double>(statistics.raysTraced) / report.seconds : 0.0;
    statusBar()->showMessage(QStringLiteral("%1: %2x%3 in %4 s, %5 rays per second")
                                 .arg(mode)
                                 .arg(statistics.size.width)
                                 .arg(statistics.size.height)
                                 .arg(report.seconds, 0, 'f', 2)
                                 .arg(static_cast<qulonglong>(raysPerSecond)));
}

void MainWindow::toggleOption(int identifier, std::atomic<bool>& flag) {
    menuAction(identifier)->setChecked(!flag);
    flag = !flag;
}

void MainWindow::showOptionMarks() {
    for (int identifier : {SPECULAR_COMMAND, AMBIENT_COMMAND, REFLECTION_COMMAND,
                           TRANSMISSION_COMMAND, ATTENUATION_COMMAND}) {
        menuAction(identifier)->setChecked(*optionFlag(identifier));
    }
    const std::pair<int, const std::atomic<bool>&> groups[] = {
        {SHADOWS_OFF_COMMAND, options_.shadowsOff},
        {SHADOWS_HARD_COMMAND, options_.shadowsHard},
        {SHADOWS_SOFT_COMMAND, options_.shadowsSoft},
        {ANTI_ALIAS_OFF_COMMAND, options_.antiAliasOff},
        {ANTI_ALIAS_UNIFORM_COMMAND, options_.antiAliasUniform},
        {ANTI_ALIAS_JITTERED_COMMAND, options_.antiAliasJittered},
    };
    for (const auto& [identifier, flag] : groups) {
        menuAction(identifier)->setChecked(flag);
    }
}

// Both the commands and the end of a frame come here; the state shown is read
// from `busy`, so a late end-of-frame call never undoes a newer render's state.
void MainWindow::updateRenderMenus() {
    const bool busy = busy_;
    for (int identifier : {OPEN_COMMAND, SAVE_PICTURE_COMMAND, PREVIEW_COMMAND, RENDER_COMMAND,
                           NORMALS_COMMAND, DEPTH_COMMAND}) {
        menuAction(identifier)->setEnabled(!busy);
    }
    menuAction(STOP_COMMAND)->setEnabled(busy);
    if (!busy && repaintTimer_.isActive()) {
        repaintTimer_.stop();
        canvas_->update(); // the finished picture, once more
        showFrameReport();
    }
}

std::atomic<bool>* MainWindow::optionFlag(int identifier) {
    switch (identifier) {
    case SPECULAR_COMMAND:
        return &options_.specular;
    case AMBIENT_COMMAND:
        return &options_.ambient;
    case REFLECTION_COMMAND:
        return &options_.reflection;
    case TRANSMISSION_COMMAND:
        return &options_.transmission;
    case ATTENUATION_COMMAND:
        return &options_.attenuation;
    default:
        return nullptr;
    }
}

} // namespace rt
