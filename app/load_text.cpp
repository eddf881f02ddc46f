// The texts of a load, named by the file's name alone: the status bar is narrow.
#include "app/load_text.h"

#include <vector>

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
    const std::vector<LoadMessage> messages = loadMessages(report);
    if (messages.empty()) {
        return {};
    }
    // The first message in the file, and how many more wait behind it.
    const LoadMessage& first = messages.front();
    const QString name = QFileInfo(path).fileName();
    const QString text = QString::fromStdString(first.text);
    QString line;
    if (first.line > 0) {
        // One arg call: a name holding "%2" must not be substituted into.
        line = QStringLiteral("%1:%2:%3: %4")
                   .arg(name, QString::number(first.line), QString::number(first.column), text);
    } else {
        line = QStringLiteral("%1: %2").arg(name, text);
    }
    if (first.stoppedLoading && report.opened) {
        line += QStringLiteral("; the scene holds what was read before it");
    }
    if (messages.size() > 1) {
        line += QStringLiteral(" (%1 more below it)").arg(messages.size() - 1);
    }
    return line;
}

QString unreadableReloadText(const QString& path, const QString& reason) {
    return QFileInfo(path).fileName() + QStringLiteral(": cannot open: ") + reason +
           QStringLiteral("; the scene holds what was loaded before");
}

} // namespace rt
