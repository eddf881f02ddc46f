// What the benchmarks of the real window share: the platform, off screen unless
// one is named, and the shown window with the scene and options it draws.
#pragma once

#include <optional>

#include <QByteArray>

#include "app/main_window.h"

namespace rt::bench {

// Before the QApplication is made: off screen unless QT_QPA_PLATFORM names a platform.
inline void preferOffscreenPlatform() {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The window, shown, with a scene and options of its own; with `workers` render
// threads when given, else the window's own count.
struct ShownWindow {
    Scene scene;
    RenderOptions options;
    MainWindow window{scene, options};

    explicit ShownWindow(std::optional<int> workers = std::nullopt) {
        if (workers) {
            window.setWorkerCount(*workers);
        }
        window.show();
    }
};

} // namespace rt::bench
