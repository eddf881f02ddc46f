// The desktop ray tracer: one window, its menus, and the scene it renders.
// It takes no arguments and keeps no settings.
#include <QApplication>

#include "app/application.h"
#include "app/main_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    rt::Scene scene;
    rt::RenderOptions options;
    rt::MainWindow window(scene, options);
    return rt::runApplication(window);
}
