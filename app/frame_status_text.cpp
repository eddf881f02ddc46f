// The frame's status texts, each made by one QString::arg call so that a mode's
// name is never substituted into.
#include "app/frame_status_text.h"

#include "render/readable_numbers.h"

namespace rt {

namespace {

// Adds the note after "; " only when it is non-empty, so an empty note leaves the message exactly
// as it was.
QString withSizeNote(const QString& message, const QString& sizeNote) {
    return sizeNote.isEmpty() ? message : message + QStringLiteral("; ") + sizeNote;
}

} // namespace

QString frameProgressText(const QString& mode, int rowsDone, int rows, double seconds,
                          const QString& sizeNote) {
    // Seconds are shown with one decimal: mode "Render", 120 of 400 rows after 3.24 s gives
    // "Render: 120 of 400 rows, 3.2 s".
    return withSizeNote(QStringLiteral("%1: %2 of %3 rows, %4 s")
                            .arg(mode, QString::number(rowsDone), QString::number(rows),
                                 QString::number(seconds, 'f', 1)),
                        sizeNote);
}

QString frameReportText(const QString& mode, const FrameStatistics& statistics, double seconds,
                        const QString& sizeNote) {
    // An unfinished frame reports its finished rows against the picture's height, with the time to
    // two decimals.
    if (!statistics.complete()) {
        return withSizeNote(QStringLiteral("%1 stopped: %2 of %3 rows in %4 s")
                                .arg(mode, QString::number(statistics.rowsFinished),
                                     QString::number(statistics.size.height),
                                     QString::number(seconds, 'f', 2)),
                            sizeNote);
    }
    // Zero or negative elapsed time gives a rate of 0 instead of a division by zero.
    const double raysPerSecond =
        seconds > 0.0 ? static_cast<double>(statistics.raysTraced) / seconds : 0.0;
    // The duration and the rate are formatted by the readable-number helpers before they are
    // substituted.
    return withSizeNote(QStringLiteral("%1: %2x%3 in %4, %5")
                            .arg(mode, QString::number(statistics.size.width),
                                 QString::number(statistics.size.height),
                                 QString::fromStdString(readableDuration(seconds)),
                                 QString::fromStdString(readableRate(raysPerSecond, "rays"))),
                        sizeNote);
}

} // namespace rt
