// Reading the application's options with QCommandLineParser, so that --help and
// further options come with the usual behaviour.
#include "app/command_line.h"

#include <cstdio>

#include <QCommandLineParser>

namespace rt {

std::optional<AppCommandLine> parseAppCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders a scene file in a window, pixel by pixel."));
    parser.addHelpOption();
    const QCommandLineOption threadsOption(
        QStringLiteral("threads"),
        QStringLiteral("Worker threads that draw a frame (default: all "
                       "cores)."),
        QStringLiteral("N"));
    parser.addOption(threadsOption);
    parser.addPositionalArgument(QStringLiteral("scene"),
                                 QStringLiteral("A scene file or a model (.obj, .ply) to open, "
                                                "as File > Open does."),
                                 QStringLiteral("[SCENE.txt]"));
    // Each usage error prints its message and then the full help to standard error, and yields no
    // command line.
    const auto usageError = [&parser](const QString& message) {
        std::fprintf(stderr, "raytracer: %s\n%s", qPrintable(message),
                     qPrintable(parser.helpText()));
        return std::nullopt;
    };
    // `parse` reports a bad option through `usageError` here, where `process` would print and exit
    // on its own.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // `showHelp` prints the help and exits with code 0, so nothing below runs for --help.
        parser.showHelp(0);
    }
    AppCommandLine line;
    if (parser.isSet(threadsOption)) {
        bool isNumber = false;
        // `toInt` fails on text such as "4x" or a value beyond int's range. Zero and negative
        // counts are refused as well, so "--threads 0" is a usage error.
        const int threads = parser.value(threadsOption).toInt(&isNumber);
        if (!isNumber || threads < 1) {
            return usageError(QStringLiteral("--threads: expected a whole number of at least 1, "
                                             "got '%1'")
                                  .arg(parser.value(threadsOption)));
        }
        line.threads = threads;
    }
    const QStringList positional = parser.positionalArguments();
    // No positional argument leaves `scene` unset; more than one is refused rather than ignored.
    if (positional.size() > 1) {
        return usageError(QStringLiteral("one scene file at most, got %1").arg(positional.size()));
    }
    if (!positional.isEmpty()) {
        line.scene = positional.constFirst();
    }
    return line;
}

} // namespace rt
