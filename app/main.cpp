// The desktop ray tracer: one window, its menus, and the scene it renders,
// opened from the command line, the File menu or a drop.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <cstring>
#include <initializer_list>
#include <iostream>

#include "app/application.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "raytracer_version.h"

namespace {

// Looked at before the QApplication exists, so that these answers need no display.
bool asksFor(int argc, char* argv[], std::initializer_list<const char*> options) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : options) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (asksFor(argc, argv, {"--version"})) {
        std::cout << rt::versionLine("raytracer") << '\n';
        return 0;
    }
    if (asksFor(argc, argv, {"--help", "-h", "-?", "--help-all"})) {
        // The parser prints the usage and ends the program (or reports a usage
        // error); it needs an application object, but not one with a display.
        const QCoreApplication application(argc, argv);
        return rt::parseAppCommandLine(QCoreApplication::arguments()) ? 0 : 2;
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
