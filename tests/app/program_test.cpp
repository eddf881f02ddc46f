// The built program asked for its usage or its version where there is no
// display at all: it answers on standard output and ends with status 0.
#include <QProcess>
#include <QTest>

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the arguments and a piece of text that standard output must contain. The row
    // with a scene before --help checks that help is still given after a positional argument, by
    // looking for an option's name in the usage text.
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answer");
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: ";
        QTest::newRow("-h") << QStringList{"-h"} << "Usage: ";
        QTest::newRow("--help after a scene") << QStringList{"scene.txt", "--help"} << "--threads";
        QTest::newRow("--version") << QStringList{"--version"} << "raytracer ";
    }

    void answersWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answer);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three variables are removed, so the child finds no X11 or Wayland display and no
        // platform set by the environment; it must answer before it needs one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        // RAYTRACER_PROGRAM is not defined in this file, so the build must supply it as the
        // program's path.
        program.start(QStringLiteral(RAYTRACER_PROGRAM), arguments);
        // A program that hangs fails here after two minutes instead of blocking the test.
        QVERIFY(program.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        // A crash gives CrashExit and fails here, before the exit code is looked at.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // On a nonzero exit, standard error becomes the failure message.
        QVERIFY2(program.exitCode() == 0, qPrintable(errors));
        QVERIFY2(output.contains(answer), qPrintable(output));
    }
};

// The test runner itself runs without a GUI application, so it needs no display either.
QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
