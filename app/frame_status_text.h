// What the status bar says of a frame: its progress while it draws, and its size,
// time and speed (or how far it came) once it has ended.
#pragma once

#include <QString>

#include "render/parallel_frame.h"

namespace rt {

// "Render: 120 of 400 rows, 3.2 s", with the size note after a "; " when there is one.
QString frameProgressText(const QString& mode, int rowsDone, int rows, double seconds,
                          const QString& sizeNote);

// "Render: 400x400 in 2 min 5 s, 8.6 M rays/s", or "Render stopped: 120 of 400 rows
// in 3.21 s" for a frame that did not finish; the size note as above.
QString frameReportText(const QString& mode, const FrameStatistics& statistics, double seconds,
                        const QString& sizeNote);

} // namespace rt
