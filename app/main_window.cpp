// The main window's commands and keys, the start and stop of renders, the
// check marks that mirror the option flags and the greyed render items.
#include "app/main_window.h"

#include <filesystem>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>

#include "app/canvas.h"
#include "app/commands.h"
#include "app/scene_dialog.h"
#include "render/frame_loop.h"
#include "scene/scene_loader.h"
#include "shading/render_context.h"

namespace rt {

MainWindow::MainWindow(Scene& scene, RenderOptions& options, QWidget* parent)
    : QMainWindow(parent), scene_(scene), options_(options),
      canvas_(new Canvas(offscreenImage_, this)), chooseSceneFile_(rt::chooseSceneFile) {
    setWindowTitle(QStringLiteral("Ray Tracer by Quillmar"));
    setCentralWidget(canvas_);
    setFocusPolicy(Qt::StrongFocus);
    menuBar()->setNativeMenuBar(false); // the menus belong to the window, as its size counts them
    menuActions_ = buildMainMenu(*menuBar());
    for (const auto& [identifier, action] : menuActions_) {
        connect(action, &QAction::triggered, this, [this, identifier = identifier] {
            runCommand(identifier);
            showOptionMarks(); // Qt flips a checkable item on its own; the flag decides
        });
    }
    showOptionMarks();
    updateRenderMenus();
    repaintTimer_.setInterval(REPAINT_INTERVAL_MS);
    connect(&repaintTimer_, &QTimer::timeout, canvas_, qOverload<>(&QWidget::update));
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
    } else if (identifier == QUIT_COMMAND) {
        QCoreApplication::exit(0); // the shutdown after the loop stops a running render
    } else if (identifier == STOP_COMMAND) {
        stopRender();
    }
}

void MainWindow::shutdown() {
    renderThread_.stopAndJoin();
    repaintTimer_.stop();
}

QAction* MainWindow::menuAction(int identifier) const {
    const auto found = menuActions_.find(identifier);
    return found == menuActions_.end() ? nullptr : found->second;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        runCommand(STOP_COMMAND);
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

void MainWindow::closeEvent(QCloseEvent* event) {
    shutdown();
    event->accept();
    QCoreApplication::exit(0);
}

void MainWindow::loadScene() {
    if (busy_) {
        return;
    }
    const std::optional<QString> path = chooseSceneFile_(this);
    if (!path) {
        return;
    }
    // What could not be read is not shown: the scene holds what came before it.
    loadSceneFile(std::filesystem::path(QFile::encodeName(*path).toStdString()), scene_);
}

void MainWindow::beginRender(RenderMode mode) {
    if (busy_) {
        return;
    }
    renderMode_ = mode;
    busy_ = true;
    updateRenderMenus();
    startRender();
    canvas_->repaint();
}

void MainWindow::startRender() {
    const RenderMode mode = renderMode_;
    const int clientWidth = canvas_->width();
    const int clientHeight = canvas_->height();
    auto frame = [this, mode, clientWidth, clientHeight](const std::atomic<bool>& stopRequested) {
        const RenderContext context{scene_, options_, stopRequested, random_};
        renderFrame(context, mode, clientWidth, clientHeight, offscreenImage_);
    };
    // Queued, never waited for: the main thread may be joining this very thread.
    auto endOfFrameHook = [this] {
        QMetaObject::invokeMethod(
            this, [this] { endOfFrame(); }, Qt::QueuedConnection);
    };
    renderThread_.start(busy_, std::move(frame), std::move(endOfFrameHook));
    repaintTimer_.start();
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
    for (int identifier :
         {OPEN_COMMAND, PREVIEW_COMMAND, RENDER_COMMAND, NORMALS_COMMAND, DEPTH_COMMAND}) {
        menuAction(identifier)->setEnabled(!busy);
    }
    menuAction(STOP_COMMAND)->setEnabled(busy);
    if (!busy) {
        repaintTimer_.stop();
        canvas_->update(); // the finished picture, once more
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
