// Scenes and helpers shared by the application's Qt Test suites: the window fixture,
// a quick scene, a slow one that keeps a render busy, and readers of the window's state.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/application.h"
#include "app/camera_navigator.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "render/pack_pixel.h"

namespace rt::test {

// The scene and options a test's window renders, and the window; a suite derives
// from it and makes a fresh set in init(). The window goes first: it reads the others.
struct WindowFixture {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<RenderOptions> options;
    std::unique_ptr<MainWindow> window;

    // A new scene, options and window, not shown yet, so that choosers and sizes
    // can be set before the first show.
    void createWindow() {
        window.reset();
        scene = std::make_unique<Scene>();
        options = std::make_unique<RenderOptions>();
        window = std::make_unique<MainWindow>(*scene, *options);
    }

    // Shows the window and tells whether it came on screen.
    bool showWindow() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void destroyWindow() { window.reset(); }
};

// One sphere straight ahead of the default camera; renders in a moment.
inline void addFacingSphere(Scene& scene) {
    addObject(scene,
              makeSceneObject(makeSphere({0.1, 0.1, -3.0}, 1.0),
                              makeMaterial({0.8, 0.2, 0.2}, 0.0, 1.0, {1.0, 1.0, 1.0}, 1.0, 1.0)));
}

// Spheres far to the side: never hit, but every ray tests them, which makes each
// pixel slow without changing the picture.
inline void addBallast(Scene& scene, int count) {
    for (int i = 0; i < count; ++i) {
        addObject(scene, makeSceneObject(
                             makeSphere({1000.0 + i, 1000.0, 0.0}, 0.1),
                             makeMaterial({1.0, 1.0, 1.0}, 0.0, 1.0, {1.0, 1.0, 1.0}, 1.0, 1.0)));
    }
}

// A mirror-like wall filling the whole picture, lit from the eye, so that every
// rendered pixel is not black and carries a highlight; with ballast, a full render
// takes many seconds.
inline void makeLitWallScene(Scene& scene, int ballast) {
    resetScene(scene);
    addObject(scene, makeSceneObject(
                         makeBox({-50.0, -50.0, -3.0}, {100.0, 0.0, 0.0}, {0.0, 100.0, 0.0},
                                 {0.0, 0.0, 1.0}),
                         makeMaterial({0.3, 0.3, 0.3}, 0.5, 1.0, {1.0, 1.0, 1.0}, 10000.0, 1.0)));
    addLight(scene, Light{{0.1, 0.1, 2.0}, {0.5, 0.5, 0.5}, 0.0});
    addBallast(scene, ballast);
}

inline constexpr int SLOW_BALLAST = 3000;

// The window's picture as packed pixels.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool exists() const { return width > 0; }
};

inline Picture pictureOf(const MainWindow& window) {
    Picture picture;
    if (const auto size = window.offscreenImage().copyPixels(picture.pixels)) {
        picture.width = size->width;
        picture.height = size->height;
    }
    return picture;
}

// How the window took files dragged over it and dropped.
struct DropTaken {
    bool entered = false;
    bool dropped = false;

    bool both() const { return entered && dropped; }
};

// Drags `paths` over the window as local files and drops them there.
inline DropTaken dropFiles(MainWindow& window, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    return {enter.isAccepted(), dropped.isAccepted()};
}

inline bool actionEnabled(const MainWindow& window, int identifier) {
    return window.menuAction(identifier)->isEnabled();
}

inline bool actionChecked(const MainWindow& window, int identifier) {
    return window.menuAction(identifier)->isChecked();
}

// The option items, by their menu numbers, with the flag each one shows.
inline std::vector<std::pair<int, std::atomic<bool>*>> optionItems(RenderOptions& options) {
    return {{300, &options.specular},         {301, &options.ambient},
            {302, &options.reflection},       {303, &options.transmission},
            {304, &options.attenuation},      {401, &options.shadowsOff},
            {402, &options.shadowsHard},      {403, &options.shadowsSoft},
            {501, &options.antiAliasOff},     {502, &options.antiAliasUniform},
            {503, &options.antiAliasJittered}};
}

// The first option item whose check mark is not its flag, if any.
inline std::optional<int> itemMarkedUnlikeItsFlag(const MainWindow& window,
                                                  RenderOptions& options) {
    for (const auto& [identifier, flag] : optionItems(options)) {
        if (actionChecked(window, identifier) != flag->load()) {
            return identifier;
        }
    }
    return std::nullopt;
}

// Idle: the render commands, Open and Save enabled, Stop greyed; Rendering: the opposite.
inline bool menusShowBusy(const MainWindow& window, bool busy) {
    for (int identifier : {OPEN_COMMAND, SAVE_PICTURE_COMMAND, SAVE_SCENE_COMMAND, PREVIEW_COMMAND,
                           RENDER_COMMAND, NORMALS_COMMAND, DEPTH_COMMAND}) {
        if (actionEnabled(window, identifier) == busy) {
            return false;
        }
    }
    return actionEnabled(window, STOP_COMMAND) == busy && actionEnabled(window, QUIT_COMMAND);
}

// The conventional id of the unprivileged user "nobody".
inline constexpr uid_t UNPRIVILEGED_USER = 65534;
// What runAsUnprivilegedUser gives when no ordinary user could be had.
inline constexpr int NO_UNPRIVILEGED_USER = 125;

// Permissions do not stop root, so as root `check` runs in a forked child as the
// user "nobody" (a copy of this process, window and all); its result, 0..124, is
// the child's exit status. As an ordinary user it just runs here.
inline int runAsUnprivilegedUser(const std::function<int()>& check) {
    if (geteuid() != 0) {
        return check();
    }
    const pid_t child = fork();
    if (child == 0) {
        alarm(60); // a child that hangs ends as a failure
        if (setgid(UNPRIVILEGED_USER) != 0 || setuid(UNPRIVILEGED_USER) != 0) {
            _exit(NO_UNPRIVILEGED_USER);
        }
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Runs the application's event loop with `script` called once it has started;
// gives the loop's exit code, as the program's main would return it.
inline int runWithScript(MainWindow& window, std::function<void()> script) {
    QTimer::singleShot(0, &window, std::move(script));
    return runApplication(window);
}

// Runs `change` (a camera motion, an edit), then waits until the full frame that
// the navigator starts after it has ended.
inline void runAndWaitForFullFrame(MainWindow& window, const std::function<void()>& change) {
    QSignalSpy ended(&window, &MainWindow::frameEnded);
    int endedBeforeFull = -1;
    const QMetaObject::Connection connection =
        QObject::connect(&window.navigator(), &CameraNavigator::fullFrameStarted, &window,
                         [&] { endedBeforeFull = int(ended.count()); });
    change();
    QTRY_VERIFY_WITH_TIMEOUT(endedBeforeFull >= 0 && ended.count() > endedBeforeFull &&
                                 !window.busy() && !window.navigator().moving(),
                             120000);
    QObject::disconnect(connection);
}

} // namespace rt::test
