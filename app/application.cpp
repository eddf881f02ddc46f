// The event loop, and the shutdown after it that stops and joins a render
// still running when Quit left the loop.
#include "app/application.h"

#include <QApplication>

#include "app/main_window.h"

namespace rt {

int runApplication(MainWindow& window) {
    window.show();
    const int exitCode = QApplication::exec();
    // Quit leaves the loop without closing the window: a render may still run.
    window.shutdown();
    return exitCode;
}

} // namespace rt
