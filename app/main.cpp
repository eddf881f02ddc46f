// The desktop ray tracer: one window, its menus, and the scene it renders,
// opened from the command line, the File menu or a drop.
#include <QApplication>
#include <QIcon>

#include <cstring>
#include <iostream>

#include "app/application.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "raytracer_version.h"

namespace {

// Looked at before the QApplication exists, so that it works without a display.
bool asksForVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (asksForVersion(argc, argv)) {
        std::cout << rt::versionLine("raytracer") << '\n';
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(
        QString::fromUtf8(rt::PROJECT_VERSION.data(), rt::PROJECT_VERSION.size()));
    // The installed menu entry and icon: desktops match the window to them by name.
    QGuiApplication::setDesktopFileName(QStringLiteral("raytracer"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("raytracer")));
    const std::optional<rt::AppCommandLine> line =
        rt::parseAppCommandLine(QApplication::arguments());
    if (!line) {
        return 2;
    }
    rt::Scene scene;
    rt::RenderOptions options;
    rt::MainWindow window(scene, options);
    if (line->threads) {
        window.setWorkerCount(*line->threads);
    }
    if (!line->scene.isEmpty()) {
        window.openSceneFile(line->scene);
    }
    return rt::runApplication(window);
}
