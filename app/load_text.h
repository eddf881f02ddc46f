// What the status bar says about a scene load: the summary of what was read, and
// the problem text, which the window keeps on show until a load without one.
#pragma once

#include <QString>

#include "scene/scene.h"
#include "scene/scene_loader.h"

namespace rt {

// "glass.txt: 9 objects, 2 lights"
QString loadSummaryText(const QString& path, const Scene& scene);

// Where and why the load of `path` fell short, as "glass.txt:3:17: expected a
// number; ..."; empty for a clean load.
QString loadProblemText(const QString& path, const LoadReport& report);

// A reload that could not read the file at all: the scene stays as it was.
QString unreadableReloadText(const QString& path, const QString& reason);

} // namespace rt
