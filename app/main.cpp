// The desktop ray tracer: one window, its menus, and the scene it renders,
// opened from the command line, the File menu or a drop.
#include <QApplication>

#include "app/application.h"
#include "app/command_line.h"
#include "app/main_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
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
