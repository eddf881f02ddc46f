// The texts of a load, named by the file's name alone: the status bar is narrow.
#include "app/load_text.h"

#include <QFileInfo>

namespace rt {

QString loadSummaryText(const QString& path, const Scene& scene) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
    };
    return QFileInfo(path).fileName() + QStringLiteral(": ") +
           count(scene.shapes.size(), "object", "objects") + QStringLiteral(", ") +
           count(scene.lights.size(), "light", "lights");
}

QString loadProblemText(const QString& path, const LoadReport& report) {
    const QString name = QFileInfo(path).fileName();
    if (!report.opened) {
        return name + QStringLiteral(": cannot open: ") + QString::fromStdString(report.openError);
    }
    if (!report.problem) {
        return {};
    }
    const LoadProblem& problem = *report.problem;
    QString where = name;
    if (problem.line > 0) {
        where += QStringLiteral(":%1:%2").arg(problem.line).arg(problem.column);
    }
    return where + QStringLiteral(": expected ") + QString::fromStdString(problem.expected) +
           QStringLiteral("; the scene holds what was read before it");
}

QString unreadableReloadText(const QString& path, const QString& reason) {
    return QFileInfo(path).fileName() + QStringLiteral(": cannot open: ") + reason +
           QStringLiteral("; the scene holds what was loaded before");
}

} // namespace rt
