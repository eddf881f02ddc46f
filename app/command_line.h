// The application's command line: raytracer [--threads N] [SCENE.txt].
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace rt {

struct AppCommandLine {
    std::optional<int> threads; // worker threads; all cores when not given
    QString scene;              // empty: start without a scene, as before
};

// Parses the arguments (the program's name first). Handles --help itself (prints
// and exits); on a usage error prints it and gives nothing.
std::optional<AppCommandLine> parseAppCommandLine(const QStringList& arguments);

} // namespace rt
