// Writing and reading the files the application's suites hand to the window: scenes,
// models and pictures in a test's own temporary folder.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace rt::test {

// Replaces the file's bytes with `bytes`; a file that cannot be written whole fails the test.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file's bytes, or none when it cannot be opened.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace rt::test
