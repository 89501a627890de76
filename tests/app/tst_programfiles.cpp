/*
 * Checks ProgramFiles::programFolder and ProgramFiles::helperProgram with data-driven rows. Each
 * row builds a small tree of folders or executable stubs under a fresh QTemporaryDir root. It then
 * compares the function's answer with the expected path joined to that root, so results never
 * depend on the real machine.
 */
#include "app/programfiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

namespace {

// Creates any missing parent folders, writes a tiny shell script and gives the owner read, write
// and execute permission, so the file exists and is executable.
void makeProgram(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class ProgramFilesTest : public QObject {
    Q_OBJECT
private slots:
    void programFolder_data();
    void programFolder();
    void helperProgram_data();
    void helperProgram();
};

void ProgramFilesTest::programFolder_data() {
    QTest::addColumn<QStringList>("folders"); // made below the root
    QTest::addColumn<QString>("expected");
    // The first two rows show that a reports or help folder under bin makes bin/ the answer even
    // when share/orbenta/reports also exists.
    QTest::newRow("a build: reports beside the program")
        << QStringList{"bin/reports", "share/orbenta/reports"} << "bin/";
    QTest::newRow("a build holding only the manual")
        << QStringList{"bin/help", "share/orbenta/reports"} << "bin/";
    QTest::newRow("installed") << QStringList{"share/orbenta/reports"} << "share/orbenta/";
    QTest::newRow("installed manual") << QStringList{"share/orbenta/help"} << "share/orbenta/";
    // With no folders at all, the answer falls back to bin/.
    QTest::newRow("nothing anywhere") << QStringList{} << "bin/";
}

void ProgramFilesTest::programFolder() {
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // bin is always created, so the start folder passed below exists in every row.
    QDir().mkpath(root.path() + QStringLiteral("/bin"));
    for (const QString& folder : folders)
        QDir().mkpath(root.path() + QLatin1Char('/') + folder);
    QCOMPARE(ProgramFiles::programFolder(root.path() + QStringLiteral("/bin")),
             root.path() + QLatin1Char('/') + expected);
}

void ProgramFilesTest::helperProgram_data() {
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("expected");
    // Preference order: the program folder, then beside the program in bin, then libexec/orbenta.
    // The nowhere row falls back to the program folder path.
    QTest::newRow("in the program folder")
        << QStringList{"share/orbenta/dbpath", "bin/dbpath", "libexec/orbenta/dbpath"}
        << "share/orbenta/dbpath";
    QTest::newRow("beside the program")
        << QStringList{"bin/dbpath", "libexec/orbenta/dbpath"} << "bin/dbpath";
    QTest::newRow("installed") << QStringList{"libexec/orbenta/dbpath"} << "libexec/orbenta/dbpath";
    QTest::newRow("nowhere") << QStringList{} << "share/orbenta/dbpath";
}

void ProgramFilesTest::helperProgram() {
    QFETCH(QStringList, programs);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QString base = root.path() + QLatin1Char('/');
    for (const QString& program : programs)
        makeProgram(base + program);
    // The program folder is passed with a trailing slash and the bin folder without one.
    QCOMPARE(ProgramFiles::helperProgram(base + QStringLiteral("share/orbenta/"),
                                         base + QStringLiteral("bin"), QStringLiteral("dbpath")),
             base + expected);
}

ORBENTA_TEST_MAIN(ProgramFilesTest)
#include "tst_programfiles.moc"
